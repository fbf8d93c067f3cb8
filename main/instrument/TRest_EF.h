// "Open Circuit Potential": shows the cell's open-circuit potential while the instrument
// measures it, from the main menu or before a run that starts from it. The receiver writes
// each value into Label1; Exit ends the measurement (sequencer state 510). A measurement from
// which no value comes is ended by the window itself after OCP_No_Data_Limit_s.
//
// Shown with open() (window-modal without a loop of its own), so the receiver's and the
// sequencer's ticks go on while it shows.
#pragma once

#include "instrument/open_circuit.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class TChild_ExpF;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class TRest_EF : public QDialog {
    Q_OBJECT
public:
    explicit TRest_EF(QWidget* parent = nullptr);

    // ---- controls ----
    QLabel* Label1 = nullptr; // "Please Wait", then the potential; large, purple
    QPushButton* SBExit = nullptr;
    // The automatic exit, hidden for good: the timer only writes the seconds back.
    QCheckBox* CheckBox1 = nullptr; // "Auto exit after"
    QLineEdit* Edit1 = nullptr;     // "10"
    QLabel* Label2 = nullptr;       // "Second(s)"
    QTimer* Timer1 = nullptr;       // 1 s

    // Shows the window (open(), centred over the main window). Nothing when it shows already.
    void Show_Measuring();
    // A value from the receiver.
    void Show_Value(int16_t mv);

public slots:
    void FormShow();
    void SBExitClick();
    void Timer1Timer();
    // Escape ends the measurement as Exit does.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    instrument::Saved_Y_Range saved_;
    // The window whose range was kept: the command's (the run start's window, or the active
    // one from the menu), whichever window is active by the time the measurement ends.
    QPointer<TChild_ExpF> kept_window_;
    instrument::OCP_Watch watch_;
    bool value_seen_ = false;
};

// The one instance of the program (the form registry's), or null.
TRest_EF* Rest_EF();
