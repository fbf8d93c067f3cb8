/*
 * Builds the End of Experiment Condition dialog and makes its end-state and cell check boxes
 * behave as two single-choice groups. FormShow turns the command window's EXParameters and its
 * slot's Stand_Params into a cell_condition::Cell_Text and loads the controls from it.
 * SBApplyClick gathers the controls back into a Cell_Text for Apply_Cell_Condition. update_enables
 * asks cell_condition::Enables_of which groups are usable for the current cell, end state, knock
 * box and the instrument's cell stand type. guard_ is raised while a group's boxes are set from
 * code, and a choose call that arrives then returns at once.
 */
#include "techniques/TCell_CondF.h"

#include "instrument/instrument_settings.h"
#include "records/app_globals.h"
#include "techniques/cell_condition.h"
#include "workspace/App_Forms.h"
#include "workspace/Form_Parts.h"
#include "workspace/Qt_Text.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/Ui_Services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace cc = cell_condition;

// May return null when the registry holds no instance.
TCell_CondF* Cell_CondF() {
    return Forms().Cell_CondF;
}

TCell_CondF::TCell_CondF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Cell_CondF"));
    setWindowTitle(QStringLiteral("End of Experiment Condition"));
    auto* column = new QVBoxLayout(this);

    // Creates a named check box under the given group and stores it through the caller's pointer.
    const auto box = [](QCheckBox*& b, QWidget* parent, const char* name, const char* text) {
        b = new QCheckBox(QString::fromLatin1(text), parent);
        b->setObjectName(QString::fromLatin1(name));
    };

    GB_End = new QGroupBox(QStringLiteral("End of Experiment"), this);
    GB_End->setObjectName(QStringLiteral("GB_End"));
    auto* end = new QGridLayout(GB_End);
    box(CB_E_Cell_Off, GB_End, "CB_E_Cell_Off", "Cell &Off");
    box(CB_E_ie, GB_End, "CB_E_ie", "Cell On @ &initial potential");
    box(CB_E_fe, GB_End, "CB_E_fe", "Cell On @ &final potential");
    box(CB_E_any, GB_End, "CB_E_any", "Cell On @ &potential (mV)");
    EdExp_Any = new QLineEdit(GB_End);
    EdExp_Any->setObjectName(QStringLiteral("EdExp_Any"));
    end->addWidget(CB_E_Cell_Off, 0, 0, 1, 2);
    end->addWidget(CB_E_ie, 1, 0, 1, 2);
    end->addWidget(CB_E_fe, 2, 0, 1, 2);
    end->addWidget(CB_E_any, 3, 0);
    end->addWidget(EdExp_Any, 3, 1);
    column->addWidget(GB_End);

    GB_Cell = new QGroupBox(QStringLiteral("Ext / Internal Cell"), this);
    GB_Cell->setObjectName(QStringLiteral("GB_Cell"));
    auto* cell = new QVBoxLayout(GB_Cell);
    // The order is external, 10 MOhm, 10 kOhm. This gives the indices 0, 1 and 2 that Cell_Choice
    // returns and choose_cell takes.
    box(CheckBox3, GB_Cell, "CheckBox3", "&External cell lead");
    box(CheckBox2, GB_Cell, "CheckBox2", "Internal 10 &M - Ohm dummy cell");
    box(CheckBox1, GB_Cell, "CheckBox1", "Internal 10 &K - Ohm dummy cell");
    cell->addWidget(CheckBox3);
    cell->addWidget(CheckBox2);
    cell->addWidget(CheckBox1);
    column->addWidget(GB_Cell);

    GB_QDME_SMDE = new QGroupBox(QStringLiteral("QDME SMDE Mode"), this);
    GB_QDME_SMDE->setObjectName(QStringLiteral("GB_QDME_SMDE"));
    auto* qdme = new QHBoxLayout(GB_QDME_SMDE);
    box(CB_Knock, GB_QDME_SMDE, "CB_Knock", "Kn&ock");
    Label_Drops = new QLabel(QStringLiteral("Pre Run &Drops :"), GB_QDME_SMDE);
    CB_NPRD = new QComboBox(GB_QDME_SMDE);
    CB_NPRD->setObjectName(QStringLiteral("CB_NPRD"));
    // Item i reads "i", so the current index is the drop count; FormShow and SBApplyClick use the
    // index directly.
    for (int i = 0; i <= 9; ++i)
        CB_NPRD->addItem(QString::number(i));
    Label_Drops->setBuddy(CB_NPRD);
    qdme->addWidget(CB_Knock);
    qdme->addWidget(Label_Drops);
    qdme->addWidget(CB_NPRD);
    column->addWidget(GB_QDME_SMDE);

    GB_RDE9 = new QGroupBox(QStringLiteral("RDE9 Rotation"), this);
    GB_RDE9->setObjectName(QStringLiteral("GB_RDE9"));
    auto* rde = new QGridLayout(GB_RDE9);
    ED_RPM = new QLineEdit(GB_RDE9);
    Label_RPM =
        Add_Caption_Row(rde, 0, "ED_RPM", QStringLiteral("&Rate (RPM - 0, 50-10000) "), ED_RPM);
    box(CB_R_QT_and_EXP, GB_RDE9, "CB_R_QT_and_EXP", "During &Quiet Time + Experiment");
    rde->addWidget(CB_R_QT_and_EXP, 1, 0, 1, 2);
    column->addWidget(GB_RDE9);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    SBApply = Add_Button(buttons, this, "SBApply", QStringLiteral("&Apply"));
    SBExit = Add_Button(buttons, this, "SBExit", QStringLiteral("E&xit"));
    column->addLayout(buttons);

    // Each end box passes its position 0..3, the same numbering End_Choice returns.
    const std::array<QCheckBox*, 4> ends{CB_E_Cell_Off, CB_E_ie, CB_E_fe, CB_E_any};
    for (int i = 0; i < 4; ++i)
        connect(ends[static_cast<size_t>(i)], &QCheckBox::clicked, this,
                [this, i] { choose_end(i); });
    // Positions match choose_cell: 0 external (CheckBox3), 1 CheckBox2, 2 CheckBox1.
    const std::array<QCheckBox*, 3> cells{CheckBox3, CheckBox2, CheckBox1};
    for (int i = 0; i < 3; ++i)
        connect(cells[static_cast<size_t>(i)], &QCheckBox::clicked, this,
                [this, i] { choose_cell(i); });
    connect(CB_Knock, &QCheckBox::clicked, this, &TCell_CondF::CB_KnockClick);
    connect(SBApply, &QPushButton::clicked, this, &TCell_CondF::SBApplyClick);
    connect(SBExit, &QPushButton::clicked, this, &QDialog::close);
}

void TCell_CondF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The controls are reloaded only when Opens reports this show event.
    if (Opens(event)) FormShow();
}

int TCell_CondF::End_Choice() const {
    const std::array<QCheckBox*, 4> ends{CB_E_Cell_Off, CB_E_ie, CB_E_fe, CB_E_any};
    for (int i = 0; i < 4; ++i)
        if (ends[static_cast<size_t>(i)]->isChecked()) return i;
    // With no box checked the choice is 0, the same as Cell Off.
    return 0;
}

int TCell_CondF::Cell_Choice() const {
    // CheckBox3 is not tested: external is the fallback whenever neither dummy box is checked.
    if (CheckBox2->isChecked()) return 1;
    if (CheckBox1->isChecked()) return 2;
    return 0;
}

// The boxes of a group act as one choice: the clicked one is checked, the others cleared.
void TCell_CondF::choose_end(int choice) {
    if (guard_) return;
    guard_ = true;
    const std::array<QCheckBox*, 4> ends{CB_E_Cell_Off, CB_E_ie, CB_E_fe, CB_E_any};
    for (int i = 0; i < 4; ++i)
        ends[static_cast<size_t>(i)]->setChecked(i == choice);
    guard_ = false;
    update_enables();
}

void TCell_CondF::choose_cell(int choice) {
    if (guard_) return;
    guard_ = true;
    CheckBox3->setChecked(choice == 0);
    CheckBox2->setChecked(choice == 1);
    CheckBox1->setChecked(choice == 2);
    guard_ = false;
    // A dummy cell is switched off at the end.
    if (choice != 0) choose_end(0);
    update_enables();
}

void TCell_CondF::update_enables() {
    cc::Cell_Text t;
    t.Cell = Cell_Choice();
    t.End_State = End_Choice();
    t.Knock = CB_Knock->isChecked();
    // The stand type is read from the instrument settings on every call, not kept by the dialog.
    const cc::Enables e = cc::Enables_of(t, instrument::Instr().Cell_Stand_Type);
    GB_End->setEnabled(e.End_Group);
    EdExp_Any->setEnabled(e.End_E_Edit);
    GB_RDE9->setEnabled(e.Rotation);
    Label_RPM->setEnabled(e.Rotation);
    ED_RPM->setEnabled(e.Rotation);
    CB_R_QT_and_EXP->setEnabled(e.Rotation);
    CB_Knock->setEnabled(e.Knock);
    Label_Drops->setEnabled(e.Drops);
    CB_NPRD->setEnabled(e.Drops);
}

void TCell_CondF::CB_KnockClick() {
    update_enables();
}

void TCell_CondF::FormShow() {
    const TChild_ExpF* w = Command_Window();
    // With no command window the slot is -1. The caption is still named before the return below.
    const int slot = w ? w->Slot : -1;
    Name_Window_In_Caption(this, slot);
    // Stops when there is no window or the slot is outside the Stand_Params entries indexed below.
    if (!w || slot < 0 || slot >= App_Globals::Spare_Slot) return;
    const cc::Cell_Text t =
        cc::Cell_Text_of(w->EXParameters, G().Stand_Params[static_cast<size_t>(slot)]);
    // Cleared so the choose calls below are never skipped.
    guard_ = false;
    // The cell is chosen before the end state. A dummy cell forces end choice 0 inside
    // choose_cell, and the stored end state then overrides it.
    choose_cell(t.Cell);
    EdExp_Any->setText(To_Q(t.End_E));
    choose_end(t.End_State);
    ED_RPM->setText(To_Q(t.RPM));
    CB_R_QT_and_EXP->setChecked(t.Rotate_QT_Exp);
    CB_NPRD->setCurrentIndex(t.Drops);
    CB_Knock->setChecked(t.Knock);
    // Recomputes the enables from the loaded knock state and choices.
    CB_KnockClick();
}

void TCell_CondF::SBApplyClick() {
    // Para_OK is set even when no window applies. It is cleared only when a field fails.
    G().Para_OK = true;
    TChild_ExpF* w = Command_Window();
    const int slot = w ? w->Slot : -1;
    if (!w || slot < 0 || slot >= App_Globals::Spare_Slot) return;
    cc::Cell_Text t;
    t.End_E = To_S(EdExp_Any->text());
    t.RPM = To_S(ED_RPM->text());
    t.End_State = End_Choice();
    t.Cell = Cell_Choice();
    t.Drops = CB_NPRD->currentIndex();
    t.Knock = CB_Knock->isChecked();
    t.Rotate_QT_Exp = CB_R_QT_and_EXP->isChecked();
    const cc::Apply_Outcome out =
        cc::Apply_Cell_Condition(t, w->EXParameters, G().Stand_Params[static_cast<size_t>(slot)]);
    // On a failed field the message is shown and nothing else is done, including Show_Cell_Type.
    if (out.Failed != cc::Field::None) {
        Ui().message(Msg_Kind::Information, To_Q(out.Message));
        G().Para_OK = false;
        (out.Failed == cc::Field::End_E ? EdExp_Any : ED_RPM)->setFocus();
        return;
    }
    w->Show_Cell_Type();
}
