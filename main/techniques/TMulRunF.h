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

    // The run start's Apply (after the technique's): stops at once, with nothing stored,
    // when an earlier check failed (Para_OK clear). Controls that were filled for another
    // window are filled from the active one first, so a run never takes another window's
    // options.
    void Apply_For_Run();
    // The controls filled again from the active window (after a series, Para_OK untouched).
    void Refresh();
    // The start-number and run-count edits.
    void Show_Numbers(int16_t start_run_number, int16_t runs);
    void Show_Run_Count(int16_t runs);

public slots:
    // Para_OK := 1; caption, folder and controls from the active window.
    void FormShow();
    // The Apply button: a fresh check of every edit (Para_OK := 1 first), then the store.
    void SBApplyClick();
    void SBExitClick();
    void DirectoryListBox1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The checks and the store; Para_OK cleared and the focus in the bad edit on failure.
    void apply_checked();
    Exp_Data* window() const;

    std::string folder_;
    const Exp_Data* filled_for_ = nullptr; // the window the controls were filled from
};

// The one instance of the program (the form registry's), or null.
TMulRunF* MulRunF();
