// The three stripping dialogs (LSSV, SWSV, DPSV) and their deposition potential: while
// "Use  Initial E as Deposition E" is ticked the deposition edit shows the initial potential
// and Apply stores it as E_Dep, whenever the controls are filled (a new window, a file or a
// sequence step loaded); with the box clear the record's own deposition potential shows.
#include "techniques/TDPSV_ParaF.h"
#include "techniques/TLSSV_ParaF.h"
#include "techniques/TSWSV_ParaF.h"

#include "Para_Dialog_Fixture.h"
#include "instrument/instrument_settings.h"
#include "records/golb_var.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <functional>
#include <memory>

namespace {

struct Stripping_Case {
    const char* name;
    int16_t tech;
    std::function<TPara_Dialog*()> make;
    const char* initial;    // the initial-potential edit
    const char* deposition; // the deposition edit
    std::function<int16_t&(Exp_Data&)> e_initial;
    std::function<int16_t&(Exp_Data&)> e_dep;
};

const Stripping_Case k_cases[] = {
    {"LSSV", golb::Tech_LSSV, [] { return new TLSSV_ParaF; }, "EdLSSVE1", "EdLSSVE0",
     [](Exp_Data& w) -> int16_t& { return w.LSSVParameters.E_Initial; },
     [](Exp_Data& w) -> int16_t& { return w.LSSVParameters.E_Dep; }},
    {"SWSV", golb::Tech_SWSV, [] { return new TSWSV_ParaF; }, "EdSWEi", "EdSWSVde",
     [](Exp_Data& w) -> int16_t& { return w.SWSVParameters.E_Initial; },
     [](Exp_Data& w) -> int16_t& { return w.SWSVParameters.E_Dep; }},
    {"DPSV", golb::Tech_DPSV, [] { return new TDPSV_ParaF; }, "EdDPEi", "EdDPSVde",
     [](Exp_Data& w) -> int16_t& { return w.DPSVParameters.E_Initial; },
     [](Exp_Data& w) -> int16_t& { return w.DPSVParameters.E_Dep; }},
};

class Stripping_Dialog : public ::testing::TestWithParam<Stripping_Case> {
protected:
    void SetUp() override {
        Reset_Globals();
        instrument::Reset_Instrument_Settings();
        Para_Hooks() = Para_Dialog_Hooks{};
        G().Active_Slot = 0;
        Para_Hooks().Active_Window = [this] { return active; };
        dialog.reset(GetParam().make());
    }
    void TearDown() override {
        dialog.reset();
        Para_Hooks() = Para_Dialog_Hooks{};
    }
    // A window as the main window makes it for the technique.
    std::unique_ptr<Exp_Data> new_window() {
        auto w = std::make_unique<Exp_Data>();
        Init_New_Window(*w, G(), GetParam().tech);
        return w;
    }
    QLineEdit* edit(const char* name) const {
        auto* e = dialog->findChild<QLineEdit*>(name);
        EXPECT_NE(e, nullptr) << name;
        return e;
    }
    QLabel* label_of(const char* name) const {
        return dialog->findChild<QLabel*>(QString("Label_") + name);
    }

    Scripted_Ui_Services ui;
    Exp_Data* active = nullptr;
    std::unique_ptr<TPara_Dialog> dialog;
};

void PrintTo(const Stripping_Case& c, std::ostream* os) {
    *os << c.name;
}

} // namespace

// A new window ticks the box: the deposition is at the initial potential, not at the
// record's deposition potential of 0 mV.
TEST_P(Stripping_Dialog, ANewWindowDepositsAtTheInitialPotential) {
    const Stripping_Case& c = GetParam();
    auto w = new_window();
    active = w.get();
    ASSERT_TRUE(w->EXParameters.Ei_As_Dep_E);
    const int16_t initial = c.e_initial(*w);
    ASSERT_NE(initial, c.e_dep(*w)); // the record's own deposition potential differs
    // As the main window makes a window from the technique tree: the controls filled, Apply.
    dialog->FormShow();
    EXPECT_TRUE(dialog->CB_IPDE->isChecked());
    EXPECT_EQ(edit(c.deposition)->text(), QString::number(initial));
    EXPECT_FALSE(edit(c.deposition)->isEnabled());
    EXPECT_FALSE(label_of(c.deposition)->isEnabled());
    dialog->SBApplyClick();
    EXPECT_TRUE(G().Para_OK) << ui.texts().join(" | ").toStdString();
    EXPECT_EQ(c.e_dep(*w), initial);
    EXPECT_TRUE(w->EXParameters.Ei_As_Dep_E);
}

// A file or a sequence step fills the controls of the dialog as it stands (no showing): each
// record follows its own box, whatever the dialog showed for the record before.
TEST_P(Stripping_Dialog, ALoadedRecordFollowsItsOwnBox) {
    const Stripping_Case& c = GetParam();
    auto ticked = new_window();
    c.e_initial(*ticked) = -500;
    c.e_dep(*ticked) = -300;
    ticked->EXParameters.Ei_As_Dep_E = true;
    auto clear = new_window();
    c.e_initial(*clear) = -450;
    c.e_dep(*clear) = -250;
    clear->EXParameters.Ei_As_Dep_E = false;

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        active = ticked.get();
        dialog->Values_to_Label();
        EXPECT_EQ(edit(c.deposition)->text(), "-500");
        EXPECT_FALSE(edit(c.deposition)->isEnabled());
        dialog->SBApplyClick();
        EXPECT_TRUE(G().Para_OK) << ui.texts().join(" | ").toStdString();
        EXPECT_EQ(c.e_dep(*ticked), -500);

        active = clear.get();
        dialog->Values_to_Label();
        EXPECT_FALSE(dialog->CB_IPDE->isChecked());
        EXPECT_EQ(edit(c.deposition)->text(), "-250");
        EXPECT_TRUE(edit(c.deposition)->isEnabled());
        dialog->SBApplyClick();
        EXPECT_EQ(c.e_dep(*clear), -250);
        c.e_dep(*ticked) = -300; // as the file held it
    }
}

// Typing into the initial potential moves the deposition while the box is ticked, and
// ticking the box again takes the initial potential as it stands.
TEST_P(Stripping_Dialog, TypingMovesTheDepositionWhileTicked) {
    const Stripping_Case& c = GetParam();
    auto w = new_window();
    active = w.get();
    dialog->FormShow();
    edit(c.initial)->setText("250");
    EXPECT_EQ(edit(c.deposition)->text(), "250");
    dialog->SBApplyClick();
    EXPECT_EQ(c.e_dep(*w), 250);

    dialog->CB_IPDE->setChecked(false);
    EXPECT_TRUE(edit(c.deposition)->isEnabled());
    edit(c.initial)->setText("300");
    EXPECT_EQ(edit(c.deposition)->text(), "250");
    dialog->CB_IPDE->setChecked(true);
    EXPECT_EQ(edit(c.deposition)->text(), "300");
    dialog->SBApplyClick();
    EXPECT_EQ(c.e_dep(*w), 300);
    EXPECT_TRUE(w->EXParameters.Ei_As_Dep_E);
}

INSTANTIATE_TEST_SUITE_P(Techniques, Stripping_Dialog, testing::ValuesIn(k_cases),
                         [](const testing::TestParamInfo<Stripping_Case>& info) {
                             return std::string(info.param.name);
                         });
