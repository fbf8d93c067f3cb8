#include "datafiles/Mk7_Commands.h"

#include "datafiles/File_Commands.h"
#include "datafiles/mk7_import.h"
#include "records/app_globals.h"
#include "records/golb_var.h"
#include "records/record_rules.h"
#include "workspace/App_Forms.h"
#include "workspace/Qt_Text.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/Ui_Services.h"
#include "workspace/main_hooks.h"

#include <QFileInfo>
#include <QPlainTextEdit>

#include <algorithm>

using namespace golb;

namespace mk7_commands {

namespace {

void Log(TChild_ExpF& w, const QString& line) {
    if (w.Memo1) w.Memo1->appendPlainText(line);
}

// The window's records from the file, as the technique's dialog will show and apply them.
void Set_Records(TChild_ExpF& w, const mk7::Mk7_Experiment& e, bool as_iupac) {
    auto& ex = w.EXParameters;
    ex.Points_Expected = 0;
    ex.Sign = as_iupac ? -1 : 1;
    ex.Quiet_Time = e.Quiet_Time;
    if (e.Tech == Tech_CV) {
        auto& r = w.CVParameters;
        r.E_Initial = e.E_Initial;
        r.E_Switch1 = e.E_Switch1;
        r.E_Switch2 = e.E_Switch2;
        r.E_Final = e.E_Final;
        r.Segments = e.Segments;
        r.Scan_Rate = e.Scan_Rate;
        r.Gain_Filter.FS_Index = e.FS_Index;
    } else {
        auto& r = w.LSVParameters;
        r.E_Initial = e.E_Initial;
        r.E_Final = e.E_Final;
        r.Scan_Rate = e.Scan_Rate;
        r.Gain_Filter.FS_Index = e.FS_Index;
    }
}

} // namespace

void Read_Mk7File(bool as_iupac) {
    if (!main_hooks().can_have_new_window()) return;
    File_Dialog_Request request;
    request.title = QStringLiteral("Read Orvo Mk7/Mk3 data TEXT file");
    request.folder = file_commands::Path_Text(Folders().WorkingDir);
    // Linux names are case-sensitive: the analyzers' ".TXT" and ".Txt" are listed too.
    request.filters = {QStringLiteral("Data files (*.txt *.Txt *.TXT)")};
    request.file_name = QStringLiteral("*.txt");
    request.default_suffix = QStringLiteral("txt");
    if (!Ui().open_file(request)) return;
    Read_Mk7_Text_File(file_commands::Path_Of(request.file_name), as_iupac);
}

void Read_Mk7_Text_File(const std::string& path, bool as_iupac) {
    const QString shown = file_commands::Path_Text(path);
    Folders().WorkingDir = file_commands::Path_Of(QFileInfo(shown).absolutePath());

    const mk7::Mk7_Result r = mk7::Read_Mk7_Text_File(path);
    if (!r.ok()) {
        Ui().message(r.refusal == mk7::Refusal::Unknown_Format ? Msg_Kind::Warning
                                                               : Msg_Kind::Information,
                     file_commands::Path_Text(r.error));
        return;
    }
    const mk7::Mk7_Experiment& e = r.exp;
    const Technique_Dialog* dialog = Technique_Dialog_Of(e.Tech);
    if (!main_hooks().create_new(e.Tech, false, std::string())) return;
    App_Globals& g = G();
    TChild_ExpF* w = Exp_Window(g.Active_Slot);
    if (!w) return;
    Log(*w, QStringLiteral("Load from Mk7/3 file :"));
    Log(*w, shown);

    // The dialog validates and applies the file's parameters, which builds the x array; a
    // file whose parameters it refuses (its message said why) leaves no window.
    Set_Records(*w, e, as_iupac);
    g.Para_OK = true;
    if (dialog && dialog->Values_to_Label) dialog->Values_to_Label();
    // A value the dialog refuses as it shows it (a segment count beyond its range) has said
    // so and was reset there: the import is refused rather than applied with the reset.
    if (g.Para_OK && dialog && dialog->SBApplyClick) dialog->SBApplyClick();
    if (!dialog || !dialog->SBApplyClick || !g.Para_OK) {
        w->close();
        return;
    }
    // What the dialog accepted must also hold as a record from outside (its own message,
    // with the dialog's ranges, comes first where both refuse).
    if (const std::string refused = record_rules::Records_Error(*w, e.Tech); !refused.empty()) {
        Ui().message(Msg_Kind::Information, file_commands::Path_Text(refused));
        w->close();
        return;
    }

    w->Set_Data_Range();
    auto& ex = w->EXParameters;
    ex.Unsaved = true;
    w->Has_Data = true;
    // Each segment's points go onto its own part of the sweep the parameters describe, so
    // that they stand at their potentials; points a segment holds beyond it have none and are
    // dropped from that segment, with a word saying which.
    const int segments = e.Tech == Tech_CV ? e.Segments : 1;
    const mk7::Placement placed = mk7::Place_On_Sweep(
        e, mk7::Sweep_Segment_Points(w->Seg_Ends.data(), segments, ex.Points_Expected));
    const int32_t n = std::min(static_cast<int32_t>(placed.Counts.size()),
                               std::max<int32_t>(ex.Points_Expected, 0));
    // The data file keeps the received counts, whose sign the window's convention turns into
    // the plotted current: the analyzer's currents are what is plotted. What the analyzer
    // measured is what this window received, so Raw Data shows the imported curve (and
    // brings it back after a smoothing or subtraction) and a save keeps it as received.
    for (int32_t j = 1; j <= n; ++j) {
        const auto k = static_cast<size_t>(j);
        w->Raw_Data[k] = placed.Counts[k - 1] * ex.Sign;
        w->Recv_Data[k] = w->Raw_Data[k];
        w->Y_Data[k] = placed.Counts[k - 1];
    }
    if (const std::string dropped = mk7::Dropped_Text(placed.Dropped); !dropped.empty()) {
        const QString note = To_Q(dropped);
        Log(*w, note);
        Ui().message(Msg_Kind::Warning, note);
    }
    ex.Points_Received = n;
    if (e.Ended_In_Segment > 0) {
        const QString note = QStringLiteral("Warning: the file ends in segment %1 of %2; "
                                            "%3 points were read")
                                 .arg(e.Ended_In_Segment)
                                 .arg(e.Tech == Tech_CV ? e.Segments : 1)
                                 .arg(n);
        Log(*w, note);
        Ui().message(Msg_Kind::Warning, note);
    }
    w->Auto_Scale_Y();
    w->Find_Peaks(n);
    w->FormShow();
}

} // namespace mk7_commands
