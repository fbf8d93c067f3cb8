// "Setup / Manual Settings (I/O)": the cell on at a potential or off, timed purge and stir (or
// rotation), the external input and output, the back-panel relays, the line frequency and
// the default sign convention, the cell stand and the high-current accessory. The rules are
// in manual_io.h; the dialog moves values between its controls and them.
#pragma once

#include "instrument/manual_io.h"

#include <QDialog>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class TManual_IOF : public QDialog {
    Q_OBJECT
public:
    explicit TManual_IOF(QWidget* parent = nullptr);

    // ---- controls ----
    QGroupBox *GB_Cell = nullptr, *GB_Purge = nullptr, *GB_Ext = nullptr, *GB_Line = nullptr,
              *GB_Relays = nullptr, *GB_Stand = nullptr;
    QCheckBox* CB_Cell_On = nullptr;
    QLabel* Label_Potential = nullptr;
    QLineEdit* EdExpCP = nullptr;
    QPushButton* SBApply1 = nullptr;
    QCheckBox* CB_Purge = nullptr;
    QLineEdit* EDMPT = nullptr;
    QCheckBox* CB_Stir = nullptr;
    QLineEdit* EDMST = nullptr;
    QLabel* Label_RPM = nullptr;
    QLineEdit* ED_R_Speed = nullptr;
    QPushButton* Stop1 = nullptr;
    QPushButton* SBApply2 = nullptr;
    QCheckBox* CB_ExtEIn = nullptr;
    QCheckBox* CB_ExtIOut = nullptr;
    QPushButton* SBApply4 = nullptr;
    QCheckBox* CB_50_Hz = nullptr;
    QCheckBox* CB_60_Hz = nullptr;
    QComboBox* CB_Display = nullptr;
    QPushButton* SBApply5 = nullptr;
    QCheckBox *Relay1 = nullptr, *Relay2 = nullptr, *Relay3 = nullptr, *Relay4 = nullptr;
    QPushButton* SBApply3 = nullptr;
    QCheckBox* CB_Q5 = nullptr;
    QCheckBox* CB_QDME_SMDE = nullptr;
    QCheckBox* CB_RED_9 = nullptr;
    QCheckBox* CB_HCB_9 = nullptr;
    QPushButton* SBApply = nullptr;
    QPushButton* SBExit = nullptr;
    QPushButton* SBHelp = nullptr; // hidden
    QTimer* Timer1 = nullptr;      // 1 s, off

    // The stand chosen in the dialog, not yet applied (0, 1, 2).
    int16_t Stand_Choice = 0;
    manual_io::Countdowns Counts;

    // The stir box and the rotation rate, and the other dialogs' stir captions, for the
    // rotating electrode or not.
    void Set_Stir_Captions(bool rde);
    // The link text of the main status bar (the flag is not used).
    void Show_Link_Status(bool flag = false);
    // The settings that would change a running experiment enabled exactly while no run is
    // active (FormShow, and the run's start and end).
    void Show_Run_State();

public slots:
    void FormShow();
    void CB_Cell_OnClick();
    void CB_PurgeClick();
    void CB_StirClick();
    void SBApply1Click();
    void SBApply2Click();
    void Timer1Timer();
    void Stop1Click();
    void SBApply3Click();
    void SBApply4Click();
    void SBApply5Click();
    void CB_50_HzClick();
    void CB_60_HzClick();
    void CB_Q5Click();
    void CB_QDME_SMDEClick();
    void CB_RED_9Click();
    void SBApplyClick();
    void SBExitClick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The window the dialog was opened on holds an internal dummy cell: taken at the show,
    // since a series run makes its own window the active one while the dialog shows.
    bool dummy_cell_ = false;

    void choose_stand(int16_t stand);
    void show_counts();
    void failed(const manual_io::Apply_Failure& f);
};

// The one instance of the program (the form registry's), or null.
TManual_IOF* Manual_IOF();
