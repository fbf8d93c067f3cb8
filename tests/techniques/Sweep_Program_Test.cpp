// The LSV, LSSV and MCCV dialogs inside the program: created with the application's forms in
// their order, each reached from the main window by its technique, with no other
// registration than its own.
#include "instrument/TAbort_QT_DPTF.h"
#include "techniques/TFiFsF.h"
#include "techniques/TLSSV_ParaF.h"
#include "techniques/TLSV_ParaF.h"
#include "techniques/TMCCV_ParaF.h"
#include "workspace/Main_Test_Support.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

class SweepsInProgram : public Program_Fixture {};

} // namespace

TEST_F(SweepsInProgram, EachTechniqueShowsItsOwnDialog) {
    const std::pair<int16_t, QDialog*> dialogs[] = {
        {golb::Tech_LSV, Forms().LSV_ParaF},
        {golb::Tech_LSSV, Forms().LSSV_ParaF},
        {golb::Tech_MCCV, Forms().MCCV_ParaF},
    };
    for (const auto& [tech, dialog] : dialogs) {
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Technique_Dialog_Of(tech)->Form, dialog);
        modal.clear();
        ASSERT_TRUE(main->Create_New(tech, true, ""));
        ASSERT_EQ(modal.size(), 1u) << tech;
        EXPECT_EQ(modal[0], dialog);
        TChild_ExpF* w = window(G().Active_Slot);
        EXPECT_FALSE(w->Apply_Pending);
        EXPECT_GT(w->EXParameters.Points_Expected, 0);
        main->ChangeParameters1Click();
        ASSERT_EQ(modal.size(), 2u);
        EXPECT_EQ(modal[1], dialog);
    }
    // The creation order: the two linear sweeps after the gain dialog, MCCV after "Please
    // Wait".
    const QObjectList children = main->children();
    const auto at = [&](QObject* o) { return children.indexOf(o); };
    EXPECT_LT(at(Forms().FiFsF), at(Forms().LSSV_ParaF));
    EXPECT_LT(at(Forms().LSSV_ParaF), at(Forms().LSV_ParaF));
    EXPECT_LT(at(Forms().Abort_QT_DPTF), at(Forms().MCCV_ParaF));
}

TEST_F(SweepsInProgram, TheGainDialogShowsMccvsSecondChannel) {
    ASSERT_TRUE(main->Create_New(golb::Tech_MCCV, false, ""));
    TChild_ExpF* w = window(0);
    w->MCCVParameters.Gain_Filter2.Auto_FS = false;
    w->MCCVParameters.Gain_Filter2.Gain1_Index = 3;
    w->EXParameters.Channel_View = 1;
    TFiFsF* gains = Forms().FiFsF;
    gains->FormShow();
    EXPECT_TRUE(gains->RG_Channel->isEnabled());
    EXPECT_TRUE(gains->RB_Channel2->isChecked());
    EXPECT_EQ(gains->CB_FS1->currentIndex(), 3);
    EXPECT_TRUE(gains->CB_FS1->isEnabled());
}
