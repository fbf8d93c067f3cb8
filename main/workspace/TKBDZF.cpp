/*
 * Edits the active window's four plot limits in a modal dialog. On opening, FormShow copies the
 * window's ranges into Zoom_Saved and Zoom_Work. Update_Screen_Val then fills the edits from
 * Shown_Limits, computed from Zoom_Saved and the window's current zoom factor. Apply recomputes
 * those limits, hands them and the four edit texts to Manual_Zoom_Apply, and on success sets the
 * window's ranges and makes them the new Zoom_Saved. Exit puts Zoom_Saved back on the window and
 * redraws it before closing.
 */
#include "workspace/TKBDZF.h"

#include "records/app_globals.h"
#include "workspace/App_Forms.h"
#include "workspace/Form_Parts.h"
#include "workspace/Qt_Text.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/Ui_Services.h"
#include "workspace/main_hooks.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

TChild_ExpF* active_window() {
    return Command_Window();
}

} // namespace

TKBDZF::TKBDZF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("KBDZF"));
    setWindowTitle(QStringLiteral("Manual Zoom"));

    auto* grid = new QGridLayout;
    // Places each label at the given column and its edit in the next one. Y Upper and Y Lower sit
    // in the middle columns, with X Left to their left and X Right to their right, so the edits
    // form a cross.
    auto add_edit = [this, grid](QLineEdit*& edit, const char* name, const char* caption, int row,
                                 int column) {
        auto* label = new QLabel(QString::fromLatin1(caption), this);
        edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        label->setBuddy(edit);
        grid->addWidget(label, row, column);
        grid->addWidget(edit, row, column + 1);
    };
    add_edit(EdYMax, "EdYMax", "Y &Upper :", 0, 2);
    add_edit(EdXMin, "EdXMin", "X &Left :", 1, 0);
    add_edit(EdXMax, "EdXMax", "X &Right :", 1, 4);
    add_edit(EdYMin, "EdYMin", "Y L&ower:", 2, 2);

    // With auto-default off, Enter in an edit does not press whichever button was last focused.
    auto button = [this](QPushButton*& b, const char* name, const char* text) {
        b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
    };
    button(SBApply, "SBApply", "&Apply");
    button(BZoomOut, "BZoomOut", "&Zoom Out");
    button(SBExit, "SBExit", "E&xit");
    button(HelpBitBtn, "HelpBitBtn", "&Help");
    // The Help button is laid out but never shown and has no connection.
    HelpBitBtn->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {SBApply, BZoomOut, SBExit, HelpBitBtn})
        buttons->addWidget(b);

    auto* top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(buttons);

    // The keyboard walks the limits left, right, upper, lower, then the buttons.
    setTabOrder(EdXMin, EdXMax);
    setTabOrder(EdXMax, EdYMax);
    setTabOrder(EdYMax, EdYMin);
    setTabOrder(EdYMin, SBApply);

    connect(SBApply, &QPushButton::clicked, this, &TKBDZF::SBApplyClick);
    connect(BZoomOut, &QPushButton::clicked, this, &TKBDZF::BZoomOutClick);
    connect(SBExit, &QPushButton::clicked, this, &TKBDZF::SBExitClick);
}

// The form is refilled only when Opens reports a real opening, not on every show event.
void TKBDZF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (Opens(event)) FormShow();
}

// With no window, the caption names none and the edits keep whatever text they had.
void TKBDZF::FormShow() {
    TChild_ExpF* w = active_window();
    Name_Window_In_Caption(this, w ? w->Slot : -1);
    if (!w) return;
    Zoom_Saved = Window_Ranges(*w);
    Zoom_Work = Zoom_Saved;
    Update_Screen_Val();
}

void TKBDZF::Update_Screen_Val() {
    TChild_ExpF* w = active_window();
    if (!w) return;
    // The zoom factor is read again each time, so the texts follow any zoom the window has had
    // since the dialog opened.
    Zoom_Factor = Zoom_Factor_Of(*w);
    Zoom_Shown = Shown_Limits(*w, Zoom_Saved, Zoom_Factor);
    const auto texts = Shown_Texts(Zoom_Shown);
    EdXMin->setText(To_Q(texts[0]));
    EdXMax->setText(To_Q(texts[1]));
    EdYMin->setText(To_Q(texts[2]));
    EdYMax->setText(To_Q(texts[3]));
}

void TKBDZF::SBApplyClick() {
    TChild_ExpF* w = active_window();
    if (!w) return;
    // The limits are recomputed from Zoom_Saved just as Update_Screen_Val does, so the comparison
    // inside Manual_Zoom_Apply uses the same base as the edits were filled from.
    Zoom_Factor = Zoom_Factor_Of(*w);
    Zoom_Shown = Shown_Limits(*w, Zoom_Saved, Zoom_Factor);
    // The texts are passed in the order X left, X right, Y lower, Y upper.
    const Manual_Zoom_Result r = Manual_Zoom_Apply(
        *w, Zoom_Shown,
        {To_S(EdXMin->text()), To_S(EdXMax->text()), To_S(EdYMin->text()), To_S(EdYMax->text())});
    // An unreadable number gets a beep and a message and changes nothing, neither the edits nor
    // the window.
    if (r.outcome == Manual_Zoom_Result::Outcome::Not_A_Number) {
        Ui().beep();
        Ui().message(Msg_Kind::Error, QStringLiteral("Errors in the Limits"));
        return;
    }
    auto exchange = [](QLineEdit* a, QLineEdit* b) {
        const QString text = a->text();
        a->setText(b->text());
        b->setText(text);
    };
    // Each swap is shown in the edits even when the limits are not applied. Example: X Left 5 and
    // X Right 2 come back as X Left 2 and X Right 5.
    if (r.swap_x) exchange(EdXMin, EdXMax);
    if (r.swap_y) exchange(EdYMin, EdYMax);
    // Any outcome other than Applied ends with just a beep, leaving the window's ranges alone.
    if (r.outcome != Manual_Zoom_Result::Outcome::Applied) {
        Ui().beep();
        return;
    }
    // Zoom_Saved takes the applied ranges, so a later Exit keeps them rather than restoring the
    // ones from opening.
    Set_Window_Ranges(*w, r.range);
    Zoom_Saved = Window_Ranges(*w);
    Zoom_Work = Zoom_Saved;
    w->FormShow();
}

// Restores the ranges from opening or from the last Apply, whichever is later, so limits typed but
// never applied are dropped.
void TKBDZF::SBExitClick() {
    if (TChild_ExpF* w = active_window()) {
        Set_Window_Ranges(*w, Zoom_Saved);
        w->Draw_Graph();
    }
    close();
}

// After the main window's zoom-out, FormShow re-reads the window's ranges, so Zoom_Saved follows
// the zoomed-out view.
void TKBDZF::BZoomOutClick() {
    main_hooks().zoom_out();
    FormShow();
}
