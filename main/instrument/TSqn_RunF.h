// "Sequential Techniques": up to six open experiment windows run one after another as the
// steps of a sequence, with their saves, accessories and delays between the runs, repeated as
// numbered sets with the scan rate or potential stepped from set to set; the set-up saved to
// and loaded from a ".seq" file. The list and the runner are in sequence_runner.h, the file
// in sequence_file.h; the form moves values between its controls and them.
#pragma once

#include "instrument/sequence_runner.h"

#include <QDialog>
#include <QString>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QWidget;

class TSqn_RunF : public QDialog {
    Q_OBJECT
public:
    explicit TSqn_RunF(QWidget* parent = nullptr);
    ~TSqn_RunF() override;

    // ---- controls ----
    QWidget* Panel_Step = nullptr; // the step panel (disabled while a sequence runs)
    QListWidget* ListBox1 = nullptr;
    QPushButton* Bt_Up = nullptr;   // "Rearrange the Expriments": up
    QPushButton* Bt_Down = nullptr; // and down
    QLabel* Label4 = nullptr;       // the selected step, "Empty" at first
    QComboBox* CB_Tec_Type = nullptr;
    QPushButton* Bt_Add = nullptr;
    QPushButton* Bt_Para = nullptr;
    QPushButton* Bt_Delete = nullptr;
    QLineEdit* ED_FN = nullptr;
    QLabel* Lb_Path = nullptr;
    QPushButton* DirectoryListBox1 = nullptr; // chooses the folder
    QPushButton* Bt_Change_Save = nullptr;
    QGroupBox* RG_Event1 = nullptr;
    QRadioButton* RB_Event[3] = {};
    QPushButton* Bt_Event = nullptr;
    QLineEdit* Ed_Delay = nullptr;
    QPushButton* Bt_Delay = nullptr;
    QCheckBox* CB_Stir = nullptr;
    QCheckBox* CB_Purge = nullptr;
    QCheckBox* CB_CRunning = nullptr;
    QWidget* Panel2 = nullptr;
    QLabel* Label_Runs = nullptr;
    QLineEdit* Ed_Runs = nullptr;
    QLabel* Label_Inc = nullptr;
    QCheckBox* CB_SR125 = nullptr;
    QCheckBox* CB_SRmv = nullptr;
    QLineEdit* ED_SRmv = nullptr;
    QCheckBox* CB_EInc = nullptr;
    QLineEdit* ED_EInc = nullptr;
    QPushButton* Bt_Apply = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* RunStopBtn = nullptr;
    QPushButton* Bt_Save = nullptr;
    QPushButton* Bt_Load = nullptr;
    QPushButton* Bt_Exit = nullptr;
    QTimer* Ti_Delay = nullptr; // 1000 ms
    QTimer* Timer2 = nullptr;   // 500 ms

    sequence::State Seq;
    std::string Folder; // the step files' and set-up files' folder

    // ---- operations ----
    // 1 when at least one experiment window is open; otherwise the form closes with a message.
    int Fill_Step_List();
    void Set_Step_Text(int index);
    void Set_Step_Enab();
    // A new set-up: every step value back to its start, refilled from the open windows, shown
    // modally unless showing.
    void New_Setup();
    // A line in the log.
    void Add_Log(const QString& text);
    // The main window's stop of an aborted run: the sequence ends.
    void Reset_After_Abort();
    // Stop or Exit while a step's start waits (its trigger, its open-circuit value): the
    // start is given up as Abort Run gives it up, and the sequence ends.
    void Abort_Pending_Step();
    // The end of a step's run: Timer2 counts to the step's end.
    void Run_Ended();
    // The set-up written to / read from a file (the buttons ask for the name first); false
    // with a message shown when it fails.
    bool Save_Setup(const QString& path);
    bool Load_Setup(const QString& path);

public slots:
    void FormShow();
    void FormClose();
    void ListBox1Click();
    void Bt_AddClick();
    void Bt_ParaClick();
    void Bt_DeleteClick();
    void Bt_UpClick();
    void Bt_DownClick();
    void Bt_Change_SaveClick();
    void Bt_EventClick();
    void Bt_DelayClick();
    void CB_SR125Click();
    void CB_SRmvClick();
    void CB_EIncClick();
    void CB_CRunningClick();
    void Bt_ApplyClick();
    void RunStopBtnClick();
    void Timer2Timer();
    void Ti_DelayTimer();
    void Bt_SaveClick();
    void Bt_LoadClick();
    void Bt_ExitClick();
    void DirectoryListBox1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    sequence::Runner_Context context() const;
    int16_t tech_of(int index) const;
    void set_folder(const std::string& folder);
    void show_idle();
    // The lines and the selection after a step moved from `from` (done: it did move).
    void moved(int from, bool done);
    bool guard_ = false; // the increment boxes' re-entry guard
};

// The one instance of the program (the form registry's), or null.
TSqn_RunF* Sqn_RunF();
