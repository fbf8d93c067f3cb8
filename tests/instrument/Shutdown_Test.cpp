// What the main window's shutdown leaves on the instrument: the real forms against the
// simulated instrument, which reads purge and stir in the sense of each record.
#include "api.h"
#include "instrument/TLX_LinkF.h"
#include "instrument/instrument_settings.h"
#include "records/app_globals.h"
#include "records/platform_paths.h"
#include "sim_instrument.h"
#include "support/Scripted_Ui_Services.h"
#include "transport.h"
#include "workspace/App_Forms.h"
#include "workspace/TMainForm.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <unistd.h>

using instrument::Instr;

namespace {

class Shutdown : public testing::Test {
protected:
    void SetUp() override {
        Reset_Globals();
        instrument::Reset_Instrument_Settings();
        tunvex::reset_library();
        start_folder_ = platform::Current_Folder();
        sim_ = std::make_shared<sim::Instrument>(sim::ClockMode::Manual);
        sim::install(sim_);
        Create_App_Forms();
        main_ = Forms().MainForm;
        main_->Main_Timer->stop();
    }
    void TearDown() override {
        Destroy_App_Forms();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (::chdir(start_folder_.c_str()) != 0) ADD_FAILURE() << "cannot go back";
        sim::uninstall();
        tunvex::reset_library();
        instrument::Reset_Instrument_Settings();
        Reset_Globals();
    }

    void connect_instrument() {
        TLX_LinkF& link = *Forms().LX_LinkF;
        link.Register_Client();
        link.Open_Device();
        ASSERT_TRUE(main_->Instrument_Open());
    }

    Scripted_Ui_Services ui_;
    std::shared_ptr<sim::Instrument> sim_;
    TMainForm* main_ = nullptr;
    std::string start_folder_;
};

} // namespace

// Purge and stir switched on between runs ("Set_Purge_and_Stir", 0 for on) are switched off
// by the shutdown ("Set_Purge" and "Set_Stir", 1 for on).
TEST_F(Shutdown, LeavesPurgeAndStirOff) {
    connect_instrument();
    Instr().Purge_On = true;
    Instr().Stir_On = true;
    ASSERT_TRUE(Forms().LX_LinkF->Send_File("Set_Purge_and_Stir", false));
    ASSERT_TRUE(sim_->state().purge);
    ASSERT_TRUE(sim_->state().stir);

    bool can_close = false;
    main_->FormCloseQuery(can_close);
    EXPECT_TRUE(can_close);
    EXPECT_FALSE(sim_->state().purge);
    EXPECT_FALSE(sim_->state().stir);
    EXPECT_FALSE(main_->Instrument_Open());
    EXPECT_TRUE(sim_->protocol_errors().empty());
}
