// The neighbours of the all-or-nothing Apply, in every technique dialog: an Apply that passes
// stores what was typed, draws the frame once, shows the sign and leaves the dialog showing
// exactly what the window now holds (rounded rates, captions, counts); Apply again changes
// nothing; Exit after it keeps what was applied; and RUN with the same typed values applies
// exactly what Apply applies, then closes the dialog. The values typed are the two ends of
// every range of every edit and a value between them, with the lists and boxes that decide
// the range.
#include "Dialog_Ranges.h"
#include "Dialog_Set.h"

#include "support/Scripted_Ui_Services.h"
#include "techniques/run_data.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include <string>
#include <utility>
#include <vector>

using namespace dialog_set;

namespace {

// What a dialog shows: every edit's text, box, list choice and caption, by object name.
using Shown = std::vector<std::pair<QString, QString>>;

Shown shown_by(const QDialog& d) {
    Shown out;
    for (const QLineEdit* e : d.findChildren<QLineEdit*>())
        out.emplace_back(e->objectName(), e->text());
    for (const QCheckBox* b : d.findChildren<QCheckBox*>())
        out.emplace_back(b->objectName(), b->isChecked() ? "checked" : "clear");
    for (const QComboBox* c : d.findChildren<QComboBox*>())
        out.emplace_back(c->objectName(), QString::number(c->currentIndex()));
    for (const QLabel* l : d.findChildren<QLabel*>())
        out.emplace_back(l->objectName(), l->text());
    return out;
}

std::string differences(const Shown& a, const Shown& b) {
    std::string out;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            out += " " + a[i].first.toStdString() + ": \"" + a[i].second.toStdString() + "\" / \"" +
                   b[i].second.toStdString() + "\"";
    if (a.size() != b.size()) out += " (another number of controls)";
    return out;
}

class Dialog_Apply : public Dialog_Set_Fixture {
protected:
    void SetUp() override {
        Dialog_Set_Fixture::SetUp();
        Para_Hooks().Draw_Graph_Frame = [this](Exp_Data&) { ++frames; };
        Para_Hooks().Set_Panel = [this](Exp_Data& on, int panel, const std::string& text) {
            if (&on == &w && panel == 2) sign_panel = text;
        };
        Para_Hooks().Run_In_Hand = [] { return false; };
        // The run start: it applies the dialog's window as the start does.
        Para_Hooks().Run_Stop = [this] {
            ++runs;
            dialog->Apply_Record(w);
        };
    }

    // The row's dialog on a fresh window, its lists and boxes set, `value` typed into its
    // edit; false when the dialog does not let the user type there (an edit that follows
    // another, a limit not ticked).
    bool type(const Range_Row& row, long value) {
        show_on_fresh(row.tech, w);
        QLineEdit* edit = Set_Up_Row(*dialog, row);
        EXPECT_NE(edit, nullptr);
        if (!edit || !edit->isEnabled()) return false;
        edit->setText(QString::number(value));
        ui.clear();
        frames = runs = 0;
        sign_panel.clear();
        return true;
    }

    Exp_Data w;
    int frames = 0, runs = 0;
    std::string sign_panel;
};

} // namespace

TEST_F(Dialog_Apply, WhatPassesIsStoredShownAndRunAlike) {
    std::vector<int> covered;
    int passed = 0;
    for (const Range_Row& row : Rows()) {
        // The ends, and a value between them that a rate's rounding moves.
        for (long value : {row.low, row.high, row.low + (row.high - row.low) / 3}) {
            SCOPED_TRACE("tech " + std::to_string(row.tech) + " " + row.edit + " = " +
                         std::to_string(value));
            if (!type(row, value)) continue;
            dialog->SBApply->click();
            // Some ends are refused by a rule between fields or the file's length: the
            // refusals are another test's.
            if (!G().Para_OK) continue;
            ++passed;
            const Window_State applied = State_Of(w);
            const Shown after_apply = shown_by(*dialog);
            EXPECT_EQ(frames, 1);
            EXPECT_TRUE(dialog->isVisible());
            // The sign panel shows the window's convention.
            Exp_Data derived = w;
            const Run_Data_Result r = Set_All_Para_to_Run_the_Exp(derived);
            EXPECT_EQ(sign_panel, r.Sign_Panel.value_or(""));
            EXPECT_FALSE(w.Apply_Pending);

            // The dialog shows what the window holds: filled again from it, nothing moves.
            dialog->Values_to_Label();
            const Shown refilled = shown_by(*dialog);
            EXPECT_TRUE(refilled == after_apply) << differences(after_apply, refilled);

            // Apply again: the same window, the same dialog, one more frame.
            dialog->SBApply->click();
            EXPECT_TRUE(G().Para_OK) << ui.texts().join(" | ").toStdString();
            EXPECT_TRUE(State_Of(w) == applied) << "a second Apply changed the window";
            EXPECT_TRUE(shown_by(*dialog) == after_apply)
                << differences(after_apply, shown_by(*dialog));
            EXPECT_EQ(frames, 2);

            // Exit keeps what was applied, and the dialog shows it at its next showing.
            dialog->SBExitClick();
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_TRUE(State_Of(w) == applied) << "Exit changed the window";
            EXPECT_TRUE(shown_by(*dialog) == after_apply)
                << differences(after_apply, shown_by(*dialog));

            // RUN with the same values typed applies exactly what Apply applied, then closes.
            ASSERT_TRUE(type(row, value));
            dialog->RunStopBtn->click();
            EXPECT_EQ(runs, 1);
            EXPECT_TRUE(G().Para_OK) << ui.texts().join(" | ").toStdString();
            EXPECT_TRUE(State_Of(w) == applied) << "RUN applied another record than Apply";
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_EQ(frames, 1);
            covered.push_back(row.tech);
        }
    }
    EXPECT_GT(passed, 100);
    for (int tech : Techniques)
        EXPECT_NE(std::find(covered.begin(), covered.end(), tech), covered.end()) << tech;
}
