// "Orvo Quorvel - EC - Experimental Conditions & Notes": edits the active experiment
// window's conditions (Notes_Info) and free notes (Notes_Lines) on a copy of its own, which
// Apply gives back to the window.
#pragma once

#include "records/exp_records.h"

#include <QDialog>
#include <array>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TCommentF : public QDialog {
    Q_OBJECT
public:
    explicit TCommentF(QWidget* parent = nullptr);

    // Edit1..Edit15: Notes_Info entries 1..15 (index 0 unused).
    std::array<QLineEdit*, NotesArray::Count + 1> Edits{};
    QPlainTextEdit* Notes = nullptr;
    QPushButton *BtClear = nullptr, *Bt_Print = nullptr, *SBApply = nullptr, *SBExit = nullptr,
                *HelpBitBtn4 = nullptr;

    // The dialog's own copy while it is open.
    NotesArray Info_Copy, Lines_Copy;

public slots:
    void FormCreate();
    void FormShow();
    void Para_to_DialogText();
    void DialogText_to_Para();
    void SBApplyClick();
    void Bt_PrintClick();
    void BtClearClick();
    void SBExitClick();
    void HelpBitBtn4Click();

protected:
    void showEvent(QShowEvent* event) override;
};
