// The run-in-hand refusal as every command that sends to the instrument shows it: one
// question (instrument::run_in_hand), one text, so no command asks or words it its own way.
#pragma once

#include "instrument/run_gate.h"
#include "records/app_globals.h"
#include "workspace/Ui_Services.h"

#include <QString>

// True (and the user told why) while a run is in hand; false otherwise.
inline bool Refused_While_Run_In_Hand(Msg_Kind kind = Msg_Kind::Information) {
    if (!instrument::run_in_hand(G())) return false;
    Ui().message(kind, QString::fromLatin1(instrument::text_run_in_hand));
    return true;
}
