// "Run Options": repeated runs of the active experiment window (delay between runs, stir
// and purge between them, automatic saving under numbered names in a chosen folder), opened
// by the technique dialogs' "MR" button. The checks and the stored values are in
// run_options.h; the dialog moves them between its controls and the window.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct Exp_Data;

class TMulRunF : public QDialog {
    Q_OBJECT
public:
    explicit TMulRunF(QWidget* parent = nullptr);

    // ---- controls ----
    QGroupBox* GroupBox1 = nullptr; // "Between Experiment"
    QLineEdit* Ed_DelayT = nullptr;
    QLineEdit* ED_NRuns = nullptr;
    QLineEdit* ED_SRNum = nullptr;
    QLineEdit* ED_FileName = nullptr;
    QCheckBox* CB_Stir = nullptr;
    QCheckBox* CB_Purge = nullptr;
    QCheckBox* CB_AutoSave = nullptr;
    QLabel* Label5 = nullptr;                 // the folder for the saved runs
    QPushButton* DirectoryListBox1 = nullptr; // chooses that folder
    QPushButton* SBApply = nullptr;
    QPushButton* SBExit = nullptr;

    // The folder the next Apply makes the working folder.
    std::string Folder() const { return folder_; }
    void Set_Folder(const std::string& folder);

    // After a series' run: the controls filled again from the window (Para_OK untouched),
    // and the start-number and run-count edits. Each acts only when the dialog holds the
    // running window; a dialog open on another window keeps what it shows.
    void Refresh();
    void Show_Numbers(int16_t start_run_number, int16_t runs);
    void Show_Run_Count(int16_t runs);

public slots:
    // Para_OK := 1; the dialog takes the command's window (Command_Window) as its own for as
    // long as it shows; caption, folder and controls from that window.
    void FormShow();
    // The Apply button: a fresh check of every edit (Para_OK := 1 first), then the store
    // into the dialog's own window.
    void SBApplyClick();
    // Exit (and Escape, the close box): what was typed is abandoned.
    void SBExitClick();
    void reject() override;
    void DirectoryListBox1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The checks and the store; Para_OK cleared and the focus in the bad edit on failure.
    void apply_checked();
    // The dialog's window; null once it has closed.
    Exp_Data* window() const;
    // Caption, folder and controls from the dialog's window.
    void fill();
    bool shows_run_window() const;

    std::string folder_;
    Exp_Data* held_ = nullptr; // the window the dialog was opened on
    int16_t held_slot_ = -1;
};

// The one instance of the program (the form registry's), or null.
TMulRunF* MulRunF();
