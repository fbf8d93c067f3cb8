// The scheme's parts that no single dialog shows whole: ranges read from other controls,
// further tests, the load and store orders, and the one registration.
#include "techniques/TPara_Dialog.h"

#include "Para_Dialog_Fixture.h"
#include "records/golb_var.h"
#include "workspace/App_Forms.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>

#include <string>
#include <vector>

namespace {

// A dialog in the shape of the pulse dialogs: a type list decides the period's lower limit,
// the width must divide the period, and its steps record their order.
class Probe_Dialog : public TPara_Dialog {
public:
    // The constructor fills table_ completely before calling Register(), so the registered dialog
    // already has its edits, ranges and store order.
    Probe_Dialog() {
        auto* grid = new QGridLayout(this);
        Period = Add_Edit(grid, 0, "EdPeriod", "Pulse Period (ms)");
        Width = Add_Edit(grid, 1, "EdWidth", "Pulse Width (ms)");
        Type = new QComboBox(this);
        Type->addItems({"Voltammetry", "Polarography"});
        grid->addWidget(Type, 2, 1);
        Add_Quiet_Time(grid, 3, "QuiteTime");
        grid->addLayout(Add_Buttons(true, true, true, true), 4, 0, 1, 2);
        table_.Tech = golb::Tech_NP;
        // Kind id 5 marks the period and id 4 the width. Width uses the fixed range in Kinds, and
        // period uses the function in Current_Kinds.
        table_.Edits = {
            {Period, nullptr, Field(&Exp_Data::NPParameters, &NPParameters::Pulse_Period), 5},
            {Width, nullptr, Field(&Exp_Data::NPParameters, &NPParameters::Pulse_Width), 4},
        };
        // Period is checked before Width, so a bad period is reported first.
        table_.Check_Order = {Period, Width};
        table_.Kinds[4] = {3, 2000, "Error: Pulse Width range: 3 to 2000 mSec", "", ""};
        // The range is built at each check from Type's current index: Voltammetry gives 40 to 6550
        // and Polarography gives 100 to 6550. A value above 6550 gets the upper-limit message, and
        // one below the low end gets the range message.
        table_.Current_Kinds[5] = [this] {
            const bool polarography = Type->currentIndex() == 1;
            const int32_t low = polarography ? 100 : 40;
            return para_check::Range_Kind{
                low, 6550, "Error: Pulse Period Upper Limit is 6550 mSec",
                "Error: Pulse Period range: " + std::to_string(low) + " to 6550 mSec", ""};
        };
        // This runs only after the width passed its range. The width > 0 guard keeps the modulo
        // from dividing by zero. For example, 50 % 10 == 0 passes, and 100 % 30 == 10 is refused.
        table_.Further_Tests[4] = [this](QLineEdit&, long width) -> std::optional<std::string> {
            const long period = Period->text().toLong();
            if (width > 0 && period % width == 0) return std::nullopt;
            return std::string("Error: Width must divide the period");
        };
        table_.Quiet_Blank_Is_Zero = true;
        // Extra runs first, so Label_to_Values_Extra still sees the old Pulse_Width, and the quiet
        // time is stored before the edits.
        table_.Store_Order = {Step::Extra, Step::Quiet_Time, Step::Edits};
        Register();
    }
    QLineEdit *Period, *Width;
    QComboBox* Type;
    std::vector<std::string> order;

protected:
    // Records the width as it is when the step runs, which is how the test sees the store order.
    void Label_to_Values_Extra(Exp_Data& w) override {
        order.push_back("extra:" + std::to_string(w.NPParameters.Pulse_Width));
    }
};

using Scheme = Para_Dialog_Fixture<Probe_Dialog, golb::Tech_NP>;

} // namespace

// Width 10 divides period 50 and 50 ≥ 40, so the first Apply passes. Switching the type to
// Polarography raises the low end to 100, so the same 50 is refused without retyping it.
TEST_F(Scheme, RangeReadFromAnotherControlAtTheCheck) {
    type(dialog->Width, "10");
    type(dialog->Period, "50");
    dialog->SBApplyClick();
    EXPECT_TRUE(ui.shown.empty()) << ui.texts().join(" | ").toStdString();
    dialog->Type->setCurrentIndex(1);
    dialog->SBApplyClick();
    EXPECT_EQ(ui.texts(), QStringList{"Error: Pulse Period range: 100 to 6550 mSec"});
    EXPECT_FALSE(G().Para_OK);
    ui.clear();
    type(dialog->Period, "7000");
    dialog->SBApplyClick();
    EXPECT_EQ(ui.texts(), QStringList{"Error: Pulse Period Upper Limit is 6550 mSec"});
}

TEST_F(Scheme, FurtherTestAfterTheRangePassed) {
    type(dialog->Period, "100");
    type(dialog->Width, "30");
    dialog->SBApplyClick();
    EXPECT_EQ(ui.texts(), QStringList{"Error: Width must divide the period"});
    EXPECT_FALSE(G().Para_OK);
    ui.clear();
    // A width of 3000 fails its range, so the divide test never runs and only one message appears.
    type(dialog->Width, "3000"); // the range fails first: its message alone
    dialog->SBApplyClick();
    EXPECT_EQ(ui.texts(), QStringList{"Error: Pulse Width range: 3 to 2000 mSec"});
}

TEST_F(Scheme, StoreStepsRunInTheTablesOrder) {
    w.NPParameters.Pulse_Width = 7;
    type(dialog->Period, "100");
    type(dialog->Width, "50");
    // The text "+" is stored as a quiet time of 0.
    type(dialog->QuiteTime, "+");
    dialog->SBApplyClick();
    ASSERT_EQ(dialog->order.size(), 1u);
    EXPECT_EQ(dialog->order[0], "extra:7"); // before the edits were stored
    EXPECT_EQ(w.NPParameters.Pulse_Width, 50);
    EXPECT_EQ(w.EXParameters.Quiet_Time, 0);
}

// The technique entry points at this dialog and forwards Values_to_Label and SBApplyClick to it.
// Destroying the dialog clears both lookups.
TEST_F(Scheme, OneRegistrationForTheWholeProgram) {
    const Technique_Dialog* entry = Technique_Dialog_Of(golb::Tech_NP);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Form, dialog.get());
    EXPECT_EQ(TPara_Dialog::Of(golb::Tech_NP), dialog.get());
    w.NPParameters.Pulse_Period = 420;
    entry->Values_to_Label();
    EXPECT_EQ(dialog->Period->text(), "420");
    type(dialog->Width, "42");
    entry->SBApplyClick();
    EXPECT_EQ(w.NPParameters.Pulse_Width, 42);
    dialog.reset();
    EXPECT_EQ(Technique_Dialog_Of(golb::Tech_NP), nullptr);
    EXPECT_EQ(TPara_Dialog::Of(golb::Tech_NP), nullptr);
}
