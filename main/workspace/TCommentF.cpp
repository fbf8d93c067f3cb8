/*
 * Edits an experiment window's condition fields and free notes through copies of its Notes_Info
 * and Notes_Lines. When the dialog opens, FormShow copies the command window's values into
 * Info_Copy and Lines_Copy and fills the widgets from them. Apply reads the widgets back into the
 * copies, writes them to the command window and marks its parameters unsaved. Print applies first
 * and then asks the main hooks for a PDF, while Clear and Exit change only the dialog.
 */
#include "workspace/TCommentF.h"

#include "records/app_globals.h"
#include "workspace/App_Forms.h"
#include "workspace/Form_Parts.h"
#include "workspace/Qt_Text.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/main_hooks.h"
#include "workspace/notes_text.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The caption of each edit, by Notes_Info index.
const std::array<const char*, NotesArray::Count + 1> Captions = {"",
                                                                 "Analyst:",
                                                                 "Solvent",
                                                                 "Analyte",
                                                                 "Analyte Conc.",
                                                                 "Supporting Electrolyte",
                                                                 "S.E. Conc.",
                                                                 "pH",
                                                                 "Temperature",
                                                                 "Working Electrode material: ",
                                                                 "W. E. area: ",
                                                                 "W. E. geometry: ",
                                                                 "W. E. radius: ",
                                                                 "W. E. conditioning: ",
                                                                 "Reference electrode: ",
                                                                 "Auxiliary electrode: "};

} // namespace

TCommentF::TCommentF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CommentF"));
    setWindowTitle(QStringLiteral("Orvo Quorvel - EC - Experimental Conditions & Notes"));
    // A fixed dialog without border icons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    // Each edit is stored at Edits[index], so its slot matches its Captions entry and its
    // Notes_Info index. Edits[0] is never set, and every reader loops from 1 to NotesArray::Count.
    auto add_edit = [this](QGridLayout* grid, int index, int row) {
        auto* label = new QLabel(QString::fromLatin1(Captions[static_cast<size_t>(index)]), this);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("Edit%1").arg(index));
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        Edits[static_cast<size_t>(index)] = edit;
    };

    auto* top = new QGridLayout;
    add_edit(top, 1, 0);

    auto* solution = new QGroupBox(QStringLiteral("Solution:"), this);
    auto* solution_grid = new QGridLayout(solution);
    // Rows start at 0 in each group's grid, so field i sits at row i - 2 here and at row i - 9 in
    // the electrodes grid below.
    for (int i = 2; i <= 8; ++i)
        add_edit(solution_grid, i, i - 2);

    auto* electrodes = new QGroupBox(QStringLiteral("Electrodes:"), this);
    auto* electrodes_grid = new QGridLayout(electrodes);
    for (int i = 9; i <= 15; ++i)
        add_edit(electrodes_grid, i, i - 9);

    auto* notes_label = new QLabel(QStringLiteral("Notes:"), this);
    Notes = new QPlainTextEdit(this);
    Notes->setObjectName(QStringLiteral("Notes"));
    Notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Notes->setTabChangesFocus(true);
    notes_label->setBuddy(Notes);

    // With auto-default off, no button becomes the default that Enter in a line edit would press.
    auto button = [this](QPushButton*& b, const char* name, const QString& text) {
        b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
    };
    button(BtClear, "BtClear", QStringLiteral("Clear All"));
    button(Bt_Print, "Bt_Print", QStringLiteral("Print"));
    button(SBApply, "SBApply", QStringLiteral("Apply"));
    button(SBExit, "SBExit", QStringLiteral("Exit"));
    button(HelpBitBtn4, "HelpBitBtn4", QStringLiteral("Help"));
    connect(BtClear, &QPushButton::clicked, this, &TCommentF::BtClearClick);
    connect(Bt_Print, &QPushButton::clicked, this, &TCommentF::Bt_PrintClick);
    connect(SBApply, &QPushButton::clicked, this, &TCommentF::SBApplyClick);
    connect(SBExit, &QPushButton::clicked, this, &TCommentF::SBExitClick);
    connect(HelpBitBtn4, &QPushButton::clicked, this, &TCommentF::HelpBitBtn4Click);

    auto* panels = new QHBoxLayout;
    panels->addWidget(solution);
    panels->addWidget(electrodes);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {BtClear, Bt_Print, SBApply, SBExit, HelpBitBtn4})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(panels);
    layout->addWidget(notes_label);
    layout->addWidget(Notes);
    layout->addLayout(buttons);
    // A fixed size constraint holds the dialog at its layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // FormCreate runs only after every widget exists, because it hides the help button and clears
    // the edits and the notes box.
    FormCreate();
}

void TCommentF::FormCreate() {
    HelpBitBtn4->hide();
    BtClearClick();
}

// FormShow reloads from the command window only when Opens accepts the event. The base handler
// runs in every case.
void TCommentF::showEvent(QShowEvent* event) {
    if (Opens(event)) FormShow();
    QDialog::showEvent(event);
}

// With no command window, the caption is given slot -1 and the widgets show the copies left from
// the last load or Apply.
void TCommentF::FormShow() {
    const TChild_ExpF* w = Command_Window();
    Name_Window_In_Caption(this, w ? w->Slot : -1);
    if (w) {
        Info_Copy = w->Notes_Info;
        Lines_Copy = w->Notes_Lines;
    }
    Para_to_DialogText();
}

void TCommentF::Para_to_DialogText() {
    for (int i = 1; i <= NotesArray::Count; ++i)
        Edits[static_cast<size_t>(i)]->setText(To_Q(Info_Copy[i]));
    Notes->clear();
    for (const std::string& line : Notes_Box_Lines(Lines_Copy))
        Notes->appendPlainText(To_Q(line));
}

// An empty notes box gives an empty list. Splitting an empty string would give one empty line
// instead.
void TCommentF::DialogText_to_Para() {
    for (int i = 1; i <= NotesArray::Count; ++i)
        Info_Copy[i] = To_S(Edits[static_cast<size_t>(i)]->text());
    std::vector<std::string> box;
    const QString text = Notes->toPlainText();
    if (!text.isEmpty())
        for (const QString& line : text.split(QLatin1Char('\n')))
            box.push_back(To_S(line));
    Lines_Copy = Notes_From_Box(box);
}

// The copies are updated even when there is no command window. When there is one, it is marked
// unsaved on every Apply, whether or not anything changed.
void TCommentF::SBApplyClick() {
    DialogText_to_Para();
    TChild_ExpF* w = Command_Window();
    if (!w) return;
    w->Notes_Info = Info_Copy;
    w->Notes_Lines = Lines_Copy;
    w->EXParameters.Unsaved = true;
}

// Applying first makes the PDF show the dialog's current text.
void TCommentF::Bt_PrintClick() {
    SBApplyClick();
    main_hooks().save_pdf();
}

// Only the widgets are cleared, so the copies and the window keep their values until Apply.
void TCommentF::BtClearClick() {
    for (int i = 1; i <= NotesArray::Count; ++i)
        Edits[static_cast<size_t>(i)]->clear();
    Notes->clear();
}

// Rejecting discards any edits that were not applied, and the next open loads the window's values
// again.
void TCommentF::SBExitClick() {
    reject();
}

void TCommentF::HelpBitBtn4Click() {
    // Help of this kind starts nothing.
}
