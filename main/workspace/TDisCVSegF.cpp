/*
 * Lets the user choose which segments of the active experiment window are drawn, using two sorted,
 * multi-select lists. When the dialog opens, FormShow sorts the window's segment lines into the
 * right list (bit set in CV_Segments) or the left list. The arrow buttons move lines between the
 * lists through move_lines, and each move re-checks whether Redraw may be pressed. Redraw writes
 * the peak check boxes and the right list's texts back to the window, then redraws it. While the
 * dialog is open, Plot_G().Segment_Dialog_Showing stays true; the show and hide events set and
 * clear it.
 */
#include "workspace/TDisCVSegF.h"

#include "records/app_globals.h"
#include "workspace/App_Forms.h"
#include "workspace/Form_Parts.h"
#include "workspace/Qt_Text.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/display_choices.h"
#include "workspace/graph_geometry.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace {

// Returns whatever Command_Window gives, null included; every caller here tests for null before
// using it.
TChild_ExpF* active_window() {
    return Command_Window();
}

// With sorting on, a line moved by move_lines lands in its sorted place rather than at the end.
// Extended selection lets Shift and Ctrl pick several lines for the single-arrow buttons.
QListWidget* make_list(QWidget* parent, const char* name) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setSortingEnabled(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}

// Only a list that has lines gets a selection, so an empty list is left as it is.
void select_first(QListWidget* list) {
    if (list->count() > 0) list->item(0)->setSelected(true);
}

} // namespace

// Builds the two captioned lists with the four arrow buttons in a column between them, then the
// peak check boxes, then Redraw and Exit. Exit only closes the dialog, which leaves the window's
// settings as the last Redraw left them.
TDisCVSegF::TDisCVSegF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DisCVSegF"));
    setWindowTitle(QStringLiteral("CV - Display Selected Segments"));

    LB_Left = make_list(this, "LB_Left");
    LB_Right = make_list(this, "LB_Right");
    auto* left_label = new QLabel(QStringLiteral("&Segments List"), this);
    left_label->setBuddy(LB_Left);
    auto* right_label = new QLabel(QStringLiteral("&Display List"), this);
    right_label->setBuddy(LB_Right);
    // A list takes no name from its caption label: it is given the caption's words.
    LB_Left->setAccessibleName(Spoken_Caption(left_label->text()));
    LB_Right->setAccessibleName(Spoken_Caption(right_label->text()));

    auto* arrows = new QVBoxLayout;
    arrows->addStretch(1);
    BT_AllRight = Add_Button(arrows, this, "BT_AllRight", QStringLiteral(">>"));
    BT_Right = Add_Button(arrows, this, "BT_Right", QStringLiteral(">"));
    BT_Left = Add_Button(arrows, this, "BT_Left", QStringLiteral("<"));
    BT_AllLeft = Add_Button(arrows, this, "BT_AllLeft", QStringLiteral("<<"));
    arrows->addStretch(1);
    auto* boxes = new QHBoxLayout;
    CB_ShowPeaks = New_Check_Box(this, "CB_ShowPeaks", "Show_Peaks");
    CB_PaintPeaks = New_Check_Box(this, "CB_PaintPeaks", "Paint Peaks");
    boxes->addWidget(CB_ShowPeaks);
    boxes->addWidget(CB_PaintPeaks);
    boxes->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BT_Redraw = Add_Button(buttons, this, "BT_Redraw", QStringLiteral("&Redraw"));
    BT_Exit = Add_Button(buttons, this, "BT_Exit", QStringLiteral("E&xit"));

    auto* lists = new QGridLayout;
    lists->addWidget(left_label, 0, 0);
    lists->addWidget(right_label, 0, 2);
    lists->addWidget(LB_Left, 1, 0);
    lists->addLayout(arrows, 1, 1);
    lists->addWidget(LB_Right, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addLayout(boxes);
    layout->addLayout(buttons);

    connect(BT_AllRight, &QPushButton::clicked, this, &TDisCVSegF::BT_AllRightClick);
    connect(BT_Right, &QPushButton::clicked, this, &TDisCVSegF::BT_RightClick);
    connect(BT_Left, &QPushButton::clicked, this, &TDisCVSegF::BT_LeftClick);
    connect(BT_AllLeft, &QPushButton::clicked, this, &TDisCVSegF::BT_AllLeftClick);
    connect(BT_Redraw, &QPushButton::clicked, this, &TDisCVSegF::BT_RedrawClick);
    connect(BT_Exit, &QPushButton::clicked, this, &QDialog::close);
    connect(CB_ShowPeaks, &QCheckBox::clicked, this, &TDisCVSegF::CB_ShowPeaksClick);
}

// Base handling runs first; the flag is set and the lists refilled only when Opens reports a real
// opening, so a show that is not an opening keeps the lines the user has moved.
void TDisCVSegF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!Opens(event)) return;
    Plot_G().Segment_Dialog_Showing = true;
    FormShow();
}

// The flag is cleared only for a hide that Closes counts as closing, and before the base class
// handles the event.
void TDisCVSegF::hideEvent(QHideEvent* event) {
    if (Closes(event)) Plot_G().Segment_Dialog_Showing = false;
    QDialog::hideEvent(event);
}

// Both lists are emptied first, so reopening never shows a segment twice.
void TDisCVSegF::FormShow() {
    LB_Left->clear();
    LB_Right->clear();
    // With no window, the caption gets -1, both lists stay empty and Redraw ends up disabled.
    const TChild_ExpF* w = active_window();
    Name_Window_In_Caption(this, w ? w->Slot : -1);
    if (!w) {
        enable_redraw();
        return;
    }
    CB_ShowPeaks->setChecked(w->Show_Peaks);
    CB_PaintPeaks->setChecked(w->EXParameters.Paint_Peaks);
    // Paint Peaks can only be changed while peaks are shown.
    CB_PaintPeaks->setEnabled(w->Show_Peaks);
    const int count = Listed_Segment_Count(*w);
    // Segments are numbered from 1, and bit 0 is never looked at. A segment counts as shown only
    // if its number lies inside the bitset and its bit is set. Example: count 4, CV_Segments of
    // size 3 with bit 2 set: segment 2 goes right, and 1, 3 and 4 go left (3 and 4 because they
    // lie outside the bitset).
    for (int s = 1; s <= count; ++s) {
        const bool shown = s < static_cast<int>(w->CV_Segments.size()) &&
                           w->CV_Segments.test(static_cast<size_t>(s));
        (shown ? LB_Right : LB_Left)->addItem(To_Q(Segment_Line(s)));
    }
    // The first line of each list is selected, so a single arrow press moves something without a
    // click first.
    select_first(LB_Left);
    select_first(LB_Right);
    enable_redraw();
}

// Walks from the last line to the first because takeItem removes line i and shifts every later
// line up. A forward walk would skip the line after each one it moved.
void TDisCVSegF::move_lines(QListWidget* from, QListWidget* to, bool all) {
    for (int i = from->count() - 1; i >= 0; --i)
        if (all || from->item(i)->isSelected()) to->addItem(from->takeItem(i));
    // The target list ends with nothing selected, so the next arrow press does not send the lines
    // straight back.
    to->clearSelection();
    enable_redraw();
}

// Redraw is enabled exactly while the Display List has at least one line.
void TDisCVSegF::enable_redraw() {
    BT_Redraw->setEnabled(LB_Right->count() > 0);
}

void TDisCVSegF::BT_AllRightClick() {
    move_lines(LB_Left, LB_Right, true);
}
void TDisCVSegF::BT_RightClick() {
    move_lines(LB_Left, LB_Right, false);
}
void TDisCVSegF::BT_LeftClick() {
    move_lines(LB_Right, LB_Left, false);
}
void TDisCVSegF::BT_AllLeftClick() {
    move_lines(LB_Right, LB_Left, true);
}

void TDisCVSegF::BT_RedrawClick() {
    TChild_ExpF* w = active_window();
    // Without a window or with nothing to show, nothing is written to the window.
    if (!w || LB_Right->count() == 0) return;
    // The check boxes reach the window only here, so changing them without pressing Redraw has no
    // effect.
    w->EXParameters.Paint_Peaks = CB_PaintPeaks->isChecked();
    w->Show_Peaks = CB_ShowPeaks->isChecked();
    std::vector<std::string> lines;
    for (int i = 0; i < LB_Right->count(); ++i)
        lines.push_back(To_S(LB_Right->item(i)->text()));
    Set_Shown_Segments(*w, lines);
    // The plot's current segment is reset to -1 before the frame, curve and peaks are redrawn, in
    // that order.
    Plot_G().Current_Segment = -1;
    w->Draw_Graph_Frame();
    w->Draw_Data_Curve();
    w->Draw_Peaks();
}

// Paint Peaks is enabled to match the Show Peaks box at once. It is unchecked only when the
// window's stored Show_Peaks is false; that stored value changes only on Redraw.
void TDisCVSegF::CB_ShowPeaksClick() {
    CB_PaintPeaks->setEnabled(CB_ShowPeaks->isChecked());
    if (const TChild_ExpF* w = active_window(); w && !w->Show_Peaks)
        CB_PaintPeaks->setChecked(false);
}
