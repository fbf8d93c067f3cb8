// The IR-compensation settings and test ("Orvo Quorvel - EC - IR  Compensation Test"),
// opened by the technique dialogs' "IR-COMP" button while an instrument is open. It edits its
// own copy of the active window's IR block and copies it back on Apply; "Measure" runs the
// instrument's IR test, whose result the receiver brings back (Show_Result). The checks and
// the texts are in ir_compensation.h.
#pragma once

#include "records/exp_records.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Panel_Bar;

class TIRC_NewF : public QDialog {
    Q_OBJECT
public:
    explicit TIRC_NewF(QWidget* parent = nullptr);

    // ---- controls ----
    QComboBox* CB_IRC_Type = nullptr; // "System will calculate", "User assign value"
    QLineEdit* Ed_TP = nullptr;       // "Test Potential (mV):"
    QLineEdit* Ed_PO = nullptr;       // "Percentage Overshoot:"
    QLineEdit* Ed_PC = nullptr;       // "Percentage Compensation:"
    QLabel* Label_R = nullptr;        // "R (Ohm) :"
    QLineEdit* ED_IRC_R = nullptr;
    QLabel* Label_Cap = nullptr;     // "Stabilization Cap"
    QComboBox* CB_IRCap = nullptr;   // "NO Cap", "Small Cap", "Large Cap"
    QCheckBox* CB_IRC_App = nullptr; // "Run Experiment with  IR-COMP"
    QLabel *Tx_R = nullptr, *Tx_RC = nullptr, *Tx_UCR = nullptr, *Tx_2bC = nullptr;
    QPushButton* SBApply = nullptr;
    QPushButton* RunStopBtn = nullptr; // "Measure"
    QPushButton* SBExit = nullptr;
    Panel_Bar* StatusBar1 = nullptr;

    // The dialog's own IR block while it shows.
    IRCParameters IRC_Block;

    // The test's result (the receiver, after it stored the values in the active window):
    // the result fields and the capacitor list, the six values into the dialog's block and
    // that block into the active window, "DONE - IR  Compensation Test".
    void Show_Result(const IRCParameters& result);

public slots:
    void FormShow();
    void CB_IRC_TypeChange();
    void SBApplyClick();
    void RunStopBtnClick();
    void SBExitClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void val_to_text();
};

// The one instance of the program (the form registry's), or null.
TIRC_NewF* IRC_NewF();
