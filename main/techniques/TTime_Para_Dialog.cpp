/*
 * Builds the controls the CPE and DCPA dialogs share: the applied potential, the sample-interval
 * list, the time limit and its unit box. It also registers the potential kind and a time kind,
 * whose range and whole-multiple test read the unit box and the interval list at each check.
 * `Record_Current_Checks` runs the same two tests on the values stored in the CPE or DCPA record,
 * with unit and interval brought into the lists' ranges, so the run start and the dialog refuse
 * the same times. `Add_Time_Controls` must run before the choice and load methods, which use the
 * boxes unchecked.
 */
#include "techniques/TTime_Para_Dialog.h"

#include "records/golb_var.h"
#include "techniques/time_run_data.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

TTime_Para_Dialog::TTime_Para_Dialog(QWidget* parent) : TPara_Dialog(parent) {}

void TTime_Para_Dialog::Add_Time_Controls(QGridLayout* grid, int row, const char* time_caption) {
    EdBEE1 = Add_Edit(grid, row, "EdBEE1", "Applied Potential (mV)", &Label_EdBEE1);
    // Makes a captioned combo box with its label named "Label_" + `name` and set as the label's
    // buddy, placed in row `at`.
    const auto list = [&](QComboBox*& box, QLabel*& label, const char* name, const char* caption,
                          int at, QStringList items) {
        label = new QLabel(caption, this);
        label->setObjectName(QString("Label_") + name);
        box = new QComboBox(this);
        box->setObjectName(name);
        box->addItems(items);
        label->setBuddy(box);
        grid->addWidget(label, at, 0);
        grid->addWidget(box, at, 1);
    };
    list(CbDR, Label_CbDR, "CbDR", "Sample Interval", row + 1,
         {"60 sec", "30 sec", "10 sec", "5 sec", "2 sec", "1 sec", "0.5 sec", "0.2 sec", "0.1 sec",
          "0.05 sec"});
    EdTL = Add_Edit(grid, row + 2, "EdTL", time_caption, &Label_EdTL);
    list(CB_TU, Label_CB_TU, "CB_TU", "T-Units", row + 3, {"Min", "Sec"});
    // The unit box starts on Sec.
    CB_TU->setCurrentIndex(1);
}

int16_t TTime_Para_Dialog::Unit_Choice() const {
    // Only index 0 is minutes; anything else, including -1, is seconds.
    return static_cast<int16_t>(CB_TU->currentIndex() == 0 ? 0 : 1);
}

int16_t TTime_Para_Dialog::Interval_Choice() const {
    // With nothing selected (-1) the first interval, "60 sec", is used.
    return static_cast<int16_t>(std::max(CbDR->currentIndex(), 0));
}

namespace {

// A time of 0 gives a run without an axis: refused like any time out of range.
para_check::Range_Kind Time_Range(int16_t unit) {
    // The unit only picks the word in the message: 0 gives "Min", any other value "Sec".
    return {CPE_Time_Low, CPE_Time_High,
            std::string("Error: Step Time range: 1 to 32000 ") + (unit == 0 ? "Min" : "Sec"), "",
            ""};
}

std::optional<std::string> Whole_Multiple_Test(long time, int16_t unit, int16_t interval) {
    if (Whole_Multiple_OK(static_cast<int32_t>(time), unit, interval)) return std::nullopt;
    return std::string("Error: Time must be integer multiple of Sample Interval");
}

} // namespace

void TTime_Para_Dialog::Set_Time_Kinds(int time_kind) {
    table_.Kinds[Potential] = para_check::Potential_Range();
    // The time kind's number comes from the caller, so CPE and DCPA can register the same rules
    // under their own kinds.
    table_.Current_Kinds[time_kind] = [this] { return Time_Range(Unit_Choice()); };
    table_.Further_Tests[time_kind] = [this](QLineEdit&, long value) {
        return Whole_Multiple_Test(value, Unit_Choice(), Interval_Choice());
    };
}

std::optional<TPara_Dialog::Refusal> TTime_Para_Dialog::Record_Current_Checks(const Exp_Data& w) {
    // Any technique other than CPE reads the DCPA fields.
    const bool cpe = table_.Tech == golb::Tech_CPE;
    const long time = cpe ? w.CPEParameters.Time_Limit : w.DCPAParameters.Time_Limit;
    // The unit is normalized as `Unit_Choice` reads the box: 0 is minutes, any other value
    // seconds.
    const int16_t unit =
        (cpe ? w.CPEParameters.Time_Unit : w.DCPAParameters.Time_Unit) == 0 ? 0 : 1;
    // The stored interval is clamped as `Load_Time_Lists` would show it, so an index beyond the
    // list is tested as its last item.
    const int16_t interval = static_cast<int16_t>(std::clamp<int>(
        cpe ? w.CPEParameters.Sample_Index : w.DCPAParameters.Sample_Index, 0, CbDR->count() - 1));
    // The range is tested first; the whole-multiple test runs only on a time in range. Both
    // refusals focus `EdTL`.
    if (auto message = para_check::Range_Message(Time_Range(unit), time))
        return Refusal{*message, EdTL};
    if (auto message = Whole_Multiple_Test(time, unit, interval)) return Refusal{*message, EdTL};
    return std::nullopt;
}

void TTime_Para_Dialog::Load_Time_Lists(int16_t time_unit, int16_t sample_index) {
    CB_TU->setCurrentIndex(time_unit == 0 ? 0 : 1);
    CbDR->setCurrentIndex(std::clamp<int>(sample_index, 0, CbDR->count() - 1));
}
