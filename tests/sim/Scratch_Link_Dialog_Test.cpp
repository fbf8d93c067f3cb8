/*
 * Runs the link dialog's connection sequence against a simulated instrument on a manual clock.
 * Recording_Link keeps the panel, caption and firmware text it is given instead of showing them.
 * The test steps the dialog's timers by hand, checks that the link opened over USB and reported
 * firmware 2.15, and prints every record the simulator received along with its cell and relay
 * state.
 */
#include "api.h"
#include "instrument/TLX_LinkF.h"
#include "instrument/instrument_settings.h"
#include "sim_instrument.h"
#include "support/Scripted_Ui_Services.h"
#include "tunvex.h"
#include "workspace/App_Forms.h"
#include "workspace/app_globals.h"
#include "workspace/golb_var.h"
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>
using instrument::Instr;
namespace {
// Overrides the dialog's display hooks so their results can be checked: panel text by index,
// caption, firmware text, and a count of Q5 stand selections.
class Recording_Link : public TLX_LinkF {
public:
    std::map<int, QString> panels;
    QString caption;
    QString firmware;
    int q5 = 0;

protected:
    void Set_Main_Panel(int index, const QString& text) override { panels[index] = text; }
    void Set_Main_Caption(const QString& text) override { caption = text; }
    void Animate(bool) override {}
    void Set_About_Firmware(const QString& text) override { firmware = text; }
    void Select_Q5_Stand() override { ++q5; }
    void Show_Eng_Window() override {}
};
} // namespace
TEST(Scratch, ConnectionSequenceAgainstTheSimulator) {
    Scripted_Ui_Services ui;
    Reset_Globals();
    instrument::Reset_Instrument_Settings();
    tunvex::reset_library();
    auto inst = std::make_shared<sim::Instrument>(sim::ClockMode::Manual);
    sim::install(inst);
    auto link = std::make_unique<Recording_Link>();
    bool closed = false;
    link->Start_Connection([&] { closed = true; });
    // Calls Timer1Timer by hand, at most 50 times, while Timer1 stays active, so the connection
    // steps run without an event loop.
    for (int i = 0; i < 50 && link->Timer1->isActive(); ++i)
        link->Timer1Timer();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(link->Instrument_Open());
    EXPECT_EQ(link->panels[2], "USB");
    // The reader delivers in the background, so this waits up to 400 × 5 ms = 2 s for a message
    // for the client before Timer2Timer runs.
    for (int i = 0; i < 400 && LX_inQuery(Instr().Client_ID) <= 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    link->Timer2Timer();
    EXPECT_EQ(link->firmware, "Firmware Ver. 2.15");
    for (const auto& r : inst->received()) {
        std::string s;
        for (auto b : r.bytes)
            s += std::to_string(b) + " ";
        printf("rec code %d kind %s: %s\n", r.code, sim::kind_name(r.kind), s.c_str());
    }
    EXPECT_TRUE(inst->protocol_errors().empty());
    auto st = inst->state();
    printf("cell_on %d relays %d\n", st.channel[0].cell_on, st.relays);
    link.reset();
    tunvex::reset_library();
    sim::uninstall();
}
