// A double potential step run on the simulated instrument, whose cell is planar diffusion of
// a reversible couple, seen through the CA transforms: the charge grows as the square root of
// time and the current falls as its reciprocal, in both steps, so every fit is a straight
// line, and the charge's slope is twice the current's (Q = 2k·sqrt(t) for I = k/sqrt(t)).
#include "datafiles/export_path.h"
#include "records/golb_var.h"
#include "sim_instrument.h"
#include "sim_run_fixture.h"
#include "techniques/TCA_ParaF.h"
#include "techniques/ca_transform.h"
#include "workspace/App_Forms.h"
#include "workspace/Main_Widgets.h"
#include "workspace/TCA_RegF.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/TMainForm.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>

namespace {

class CA_Transform_Run : public e2e::Sim_Run_Fixture {
public:
    void SetUp() override { Start_Program(nullptr); }

    // A 500 ms / 500 ms double step sampled every 1 ms, run to its end.
    TChild_ExpF* Run_Double_Step() {
        TChild_ExpF* window = nullptr;
        run_double_step(window);
        return window;
    }

private:
    void run_double_step(TChild_ExpF*& window) {
        connect_instrument();
        TMainForm* main = Forms().MainForm;
        ASSERT_TRUE(main->Create_New(golb::Tech_CA, false, ""));
        TChild_ExpF* w = Exp_Window(G().Active_Slot);
        window = w;
        ASSERT_NE(w, nullptr);
        TCA_ParaF& d = *Forms().CA_ParaF;
        d.Values_to_Label();
        d.EdCAE0->setText("0");
        d.EdCAE1->setText("600");
        d.EdCAE2->setText("0");
        d.EdCAT1->setText("500");
        d.EdCAT2->setText("500");
        d.QuiteTime->setText("0");
        d.CB_MdataPoints->setCurrentIndex(0); // 1 ms
        d.CB_CR->setCurrentIndex(2);          // 1 mA
        d.SBApplyClick();
        ASSERT_TRUE(G().Para_OK) << ui_.texts().join(" | ").toStdString();
        ASSERT_EQ(w->EXParameters.Points_Expected, 1000);
        main->RunStopBtn->click();
        ASSERT_TRUE(G().Run_Active) << ui_.texts().join(" | ").toStdString();
        sequencer();
        ASSERT_TRUE(run_until([] { return !G().Run_Active; }, 60 * sim::k_second));
        for (int i = 0; i < 8; ++i)
            step();
        ASSERT_TRUE(w->Has_Data);
    }
};

TEST_F(CA_Transform_Run, BothStepsOfARealRunAreStraightLines) {
    TChild_ExpF* w = Run_Double_Step();
    ASSERT_TRUE(w && w->Has_Data);

    w->Convert_CA_Data(ca_transform::View_Q_vs_Sqrt_T);
    const auto q = w->CAParameters.Reg_Results;
    const double q_factor = w->CA_Y_Factor / w->CA_X_Factor;
    w->Convert_CA_Data(ca_transform::View_I_vs_Inv_Sqrt_T);
    const auto& i = w->CAParameters.Reg_Results;
    const double i_factor = w->CA_Y_Factor / w->CA_X_Factor;
    EXPECT_GT(q[2], 0.995); // Q vs sqrt(T), step 1
    EXPECT_GT(q[5], 0.995); // step 2
    EXPECT_GT(i[8], 0.995); // I vs 1/sqrt(T), step 1
    EXPECT_GT(i[11], 0.995);
    const double charge_slope = q[0] * q_factor, current_slope = i[6] * i_factor;
    EXPECT_NEAR(std::fabs(charge_slope / current_slope), 2.0, 0.1)
        << charge_slope << " " << current_slope;
    // The dialog lists the last view's fits.
    const QStringList memo = Forms().CA_RegF->Memo1->toPlainText().split('\n');
    ASSERT_GE(memo.size(), 8);
    EXPECT_TRUE(memo[memo.size() - 8].startsWith("I_vs_1/sqrt(T) Slope 1 = "));
}

// The popup reaches the views, the regression dialog and the export of a real run; the
// processed view brings the data back on their own axis.
TEST_F(CA_Transform_Run, ThePopupDrivesTheViewsTheDialogAndTheExport) {
    QTemporaryDir folder;
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    TChild_ExpF* w = Run_Double_Step();
    ASSERT_TRUE(w && w->Has_Data);
    const int32_t n = w->EXParameters.Points_Expected;

    w->QvssqrtT1->trigger();
    EXPECT_EQ(w->CAParameters.Reg_On, 2);
    EXPECT_EQ(w->X_Label.rfind("Sqrt(Time [Sec])", 0), 0u) << w->X_Label;
    EXPECT_GT(w->CAParameters.Reg_Results[2], 0.995);

    std::vector<QDialog*> shown;
    ui_.on_modal = [&](QDialog& d) {
        shown.push_back(&d);
        return 0;
    };
    w->CalculateCASIR1->trigger();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], static_cast<QDialog*>(Forms().CA_RegF));

    w->Reverse1->trigger(); // "Save to a file"
    const std::string expected = ecfiles::Export_Path(*w, "_CA_Q_vs_sqT.dat");
    EXPECT_EQ(expected.rfind(QFile::encodeName(folder.path()).toStdString(), 0), 0u) << expected;
    QFile file(QFile::decodeName(QByteArray::fromStdString(expected)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << expected;
    EXPECT_EQ(file.readAll().count('\n'), n + 1);

    w->Original1->trigger();
    EXPECT_EQ(w->CAParameters.Reg_On, 0);
    EXPECT_EQ(w->X_Min, 0);
    EXPECT_EQ(w->X_Max, n);
    EXPECT_EQ(w->X_Label.rfind("Time", 0), 0u) << w->X_Label;
}

} // namespace
