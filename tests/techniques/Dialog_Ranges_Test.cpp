// Every range of every technique dialog, from the dialogs' descriptions: both ends of each
// edit's range are accepted by its check, and one beyond each end is refused with the
// range's text, the focus on that edit and nothing stored. Where a list decides the range
// (a unit, a type), each choice is a row.
#include "Dialog_Ranges.h"
#include "Dialog_Set.h"

#include "support/Scripted_Ui_Services.h"

#include <QCheckBox>
#include <QCoreApplication>

#include <string>
#include <utility>
#include <vector>

using namespace dialog_set;

namespace {

class Dialog_Ranges : public Dialog_Set_Fixture {
protected:
    QLineEdit* open(const Range_Row& row) {
        show_on_fresh(row.tech, w);
        QLineEdit* edit = Set_Up_Row(*dialog, row);
        ui.clear();
        return edit;
    }
    // Types the value and presses Apply: the messages shown, typing included.
    QStringList apply(const Range_Row& row, long value) {
        QLineEdit* edit = open(row);
        if (!edit) return {"no edit"};
        edit->setText(QString::number(value));
        dialog->SBApplyClick();
        return ui.texts();
    }

    Exp_Data w;
};

} // namespace

TEST_F(Dialog_Ranges, BothEndsAcceptedOneBeyondRefusedWithItsText) {
    std::vector<int> covered;
    for (const Range_Row& row : Rows()) {
        const std::string where = "tech " + std::to_string(row.tech) + " " + row.edit + " " +
                                  std::to_string(row.low) + ".." + std::to_string(row.high);
        SCOPED_TRACE(where);
        for (long end : {row.low, row.high}) {
            const QStringList shown = apply(row, end);
            EXPECT_FALSE(shown.contains(row.below) || shown.contains(row.above))
                << end << ": " << shown.join(" | ").toStdString();
        }
        const long below = row.below_value ? row.below_value : row.low - 1;
        const long above = row.above_value ? row.above_value : row.high + 1;
        for (auto [value, text] : {std::pair{below, row.below}, std::pair{above, row.above}}) {
            const Window_State before = (open(row), State_Of(w));
            const QStringList shown = apply(row, value);
            EXPECT_TRUE(shown.contains(text)) << value << ": " << shown.join(" | ").toStdString();
            EXPECT_FALSE(G().Para_OK) << value;
            EXPECT_TRUE(State_Of(w) == before) << value << ": the window changed";
            QWidget* focus = dialog->focusWidget();
            QLineEdit* edit = Row_Edit(*dialog, row);
            // The segment count is checked (and reset to 1) as it is typed; an edit the
            // dialog disables (a switching potential, a limit not ticked) is checked all the
            // same but cannot take the focus.
            if (std::string(row.edit) != "EDNS" && edit && edit->isEnabled() && edit->isVisible()) {
                EXPECT_EQ(focus, edit) << value;
            }
        }
        covered.push_back(row.tech);
    }
    for (int tech : Techniques)
        EXPECT_NE(std::find(covered.begin(), covered.end(), tech), covered.end()) << tech;
}
