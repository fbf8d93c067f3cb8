/*
 * Lets the user pick the plot colours, fonts, title and axis labels of the active experiment
 * window, and hands them to that window. The constructor puts two radio groups side by side, each
 * with its button below it, then three captioned line edits and a button row, and it connects
 * every control to a slot. A radio click runs Choice_Click, which reloads Work_Color and Work_Font
 * from the window for the targets now checked. The two Change buttons edit only those two fields,
 * through the Ui() pickers. The window sees nothing until Apply packs the choices, the work values
 * and the three texts into a Plot_Style_Choice and redraws it.
 */
#include "workspace/TCFLF.h"

#include "records/app_globals.h"
#include "workspace/App_Forms.h"
#include "workspace/Form_Parts.h"
#include "workspace/Qt_Text.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/Ui_Services.h"
#include "workspace/display_choices.h"

#include <QColor>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Each handler fetches the window again instead of keeping a pointer to it. A null result makes
// Choice_Click and BT_ApplyClick return at once.
TChild_ExpF* active_window() {
    return Command_Window();
}

// Every button in one group shares the group box as its parent. Qt radio buttons are
// auto-exclusive among siblings, so checking one clears the others in that box.
QRadioButton* radio(QWidget* parent, QVBoxLayout* column, const char* name, const char* text) {
    auto* b = new QRadioButton(QString::fromLatin1(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    column->addWidget(b);
    return b;
}

} // namespace

TCFLF::TCFLF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CFLF"));
    setWindowTitle(QStringLiteral("Orvo Quorvel - EC Colors / Fonts / Labels"));

    // A radio group over its button below it.
    auto* groups = new QHBoxLayout;
    // Stores the new box in the member passed by reference. Returns the column so that the caller
    // can add the group's button under the box.
    auto group = [this, groups](QGroupBox*& box, const char* name, const char* title) {
        auto* column = new QVBoxLayout;
        groups->addLayout(column);
        box = new QGroupBox(QString::fromLatin1(title), this);
        box->setObjectName(QString::fromLatin1(name));
        column->addWidget(box);
        return column;
    };
    QVBoxLayout* color_column = group(RG_Colors, "RG_Colors", "Select colors for");
    // Gives the group box its own layout, so the radio buttons sit inside its frame.
    auto* colors = new QVBoxLayout(RG_Colors);
    RB_Axes = radio(RG_Colors, colors, "RB_Axes", "Axes");
    RB_Graph = radio(RG_Colors, colors, "RB_Graph", "Graph");
    RB_Grid = radio(RG_Colors, colors, "RB_Grid", "Grid");
    RB_AllBlack = radio(RG_Colors, colors, "RB_AllBlack", "All Black");
    // Matches the fallback of color_choice, so the initial state and an unchecked group mean the
    // same target.
    RB_Axes->setChecked(true);
    BT_Colors = Add_Button(color_column, this, "BT_Colors", QStringLiteral("Change Colors"));

    QVBoxLayout* font_column = group(RG_Fonts, "RG_Fonts", "Select font for");
    auto* fonts = new QVBoxLayout(RG_Fonts);
    RB_Title = radio(RG_Fonts, fonts, "RB_Title", "Title");
    RB_Labels = radio(RG_Fonts, fonts, "RB_Labels", "Axes labels");
    RB_Ticks = radio(RG_Fonts, fonts, "RB_Ticks", "Axes tick mark");
    RB_Title->setChecked(true);
    BT_Font = Add_Button(font_column, this, "BT_Font", QStringLiteral("Change Font"));

    auto* edits = new QGridLayout;
    EDTitle = New_Line_Edit(this, "EDTitle", "Test Run for ORV-Mk2");
    EdXlab = New_Line_Edit(this, "EdXlab", "");
    EdYLab = New_Line_Edit(this, "EdYLab", "");
    Add_Caption_Row(edits, 0, "EDTitle", QStringLiteral("&Title"), EDTitle);
    Add_Caption_Row(edits, 1, "EdXlab", QStringLiteral("&X-Label"), EdXlab);
    Add_Caption_Row(edits, 2, "EdYLab", QStringLiteral("&Y-Label"), EdYLab);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BT_Apply = Add_Button(buttons, this, "BT_Apply", QStringLiteral("Apply"));
    BT_Exit = Add_Button(buttons, this, "BT_Exit", QStringLiteral("Exit"));
    BT_Help = Add_Button(buttons, this, "BT_Help", QStringLiteral("Help"));
    BT_Help->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(edits);
    layout->addLayout(buttons);

    // clicked fires on user activation but not on setChecked, so the constructor's defaults do not
    // run Choice_Click here; FormShow does that instead.
    for (QRadioButton* b : {RB_Axes, RB_Graph, RB_Grid, RB_AllBlack, RB_Title, RB_Labels, RB_Ticks})
        connect(b, &QRadioButton::clicked, this, &TCFLF::Choice_Click);
    connect(BT_Colors, &QPushButton::clicked, this, &TCFLF::BT_ColorsClick);
    connect(BT_Font, &QPushButton::clicked, this, &TCFLF::BT_FontClick);
    connect(BT_Apply, &QPushButton::clicked, this, &TCFLF::BT_ApplyClick);
    // Exit closes without applying. The unapplied work values are reloaded by Choice_Click the
    // next time the dialog opens.
    connect(BT_Exit, &QPushButton::clicked, this, &QDialog::close);
}

// The checks run in order, and Axes is the fallback when none of the others is checked.
Color_Choice TCFLF::color_choice() const {
    if (RB_Graph->isChecked()) return Color_Choice::Graph;
    if (RB_Grid->isChecked()) return Color_Choice::Grid;
    if (RB_AllBlack->isChecked()) return Color_Choice::All_Black;
    return Color_Choice::Axes;
}

Font_Choice TCFLF::font_choice() const {
    if (RB_Labels->isChecked()) return Font_Choice::Labels;
    if (RB_Ticks->isChecked()) return Font_Choice::Ticks;
    return Font_Choice::Title;
}

void TCFLF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // FormShow runs only when Opens accepts the event; other show events leave the edits as they
    // are.
    if (Opens(event)) FormShow();
}

// When no window is active, the caption gets slot −1 and the three edits keep whatever text they
// held.
void TCFLF::FormShow() {
    Choice_Click();
    const TChild_ExpF* w = active_window();
    Name_Window_In_Caption(this, w ? w->Slot : -1);
    if (w) {
        EDTitle->setText(To_Q(w->EXParameters.Title));
        EdXlab->setText(To_Q(w->X_Label));
        EdYLab->setText(To_Q(w->Y_Label));
    }
}

void TCFLF::Choice_Click() {
    const TChild_ExpF* w = active_window();
    if (!w) return;
    Work_Color = Work_Color_Of(*w, color_choice());
    Work_Font = Work_Font_Of(*w, font_choice());
}

void TCFLF::BT_ColorsClick() {
    // QColor built from a QRgb ignores the alpha byte and is opaque.
    QColor color(static_cast<QRgb>(Work_Color));
    if (!Ui().choose_color(color)) return;
    // Keeps only the low 24 bits, so the alpha byte is dropped: 0xFF336699 becomes 0x336699. A
    // cancelled picker leaves Work_Color unchanged.
    Work_Color = static_cast<Color_Value>(color.rgb() & 0xFFFFFF);
}

void TCFLF::BT_FontClick() {
    // The dialog starts at Arial in the work font's size and style.
    QFont font(QStringLiteral("Arial"));
    // setPointSize needs a positive size, so a work size of 0 starts the dialog at 1 point.
    font.setPointSize(std::max<int>(1, Work_Font.Size));
    font.setBold(Work_Font.Style & Font_Bold);
    font.setItalic(Work_Font.Style & Font_Italic);
    font.setUnderline(Work_Font.Style & Font_Underline);
    font.setStrikeOut(Work_Font.Style & Font_StrikeOut);
    if (!Ui().choose_font(font)) return;
    // Rebuilds the style bits from the dialog's result; a cancelled dialog returned above and left
    // Work_Font as it was.
    uint8_t style = 0;
    if (font.bold()) style |= Font_Bold;
    if (font.italic()) style |= Font_Italic;
    if (font.underline()) style |= Font_Underline;
    if (font.strikeOut()) style |= Font_StrikeOut;
    // The font dialog offers no colour: the font keeps the one it has.
    Work_Font = Font_From_Dialog(To_S(font.family()), font.pointSize(), style, Work_Font.Color);
}

// Sends both groups' current targets in one call, together with the work values and all three
// texts.
void TCFLF::BT_ApplyClick() {
    TChild_ExpF* w = active_window();
    if (!w) return;
    Plot_Style_Choice choice;
    choice.color = color_choice();
    choice.work_color = Work_Color;
    choice.font = font_choice();
    choice.work_font = Work_Font;
    choice.title = To_S(EDTitle->text());
    choice.x_label = To_S(EdXlab->text());
    choice.y_label = To_S(EdYLab->text());
    // Work_Color is replaced by the value Apply_Plot_Style returns instead of being kept as
    // edited. The window then redraws its graph.
    Work_Color = Apply_Plot_Style(*w, choice);
    w->Draw_Graph();
}
