// "Please Wait": the small dialog over the main window during the waits of a run (the quiet
// and deposition countdowns, which the receiver writes into Label1, and the wait for the
// external trigger), with "Abort Run".
//
// It is never shown with exec(): the run start shows it without a modal loop of its own and
// waits in a local event loop, the receiver shows it from its timer tick with open(), so
// the sequencer's and the receiver's ticks go on while it shows. It has no close box and
// Escape does not close it: a wait ends only by the instrument (the time line starts, the
// trigger comes), by Abort Run, or by the run's stop.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TAbort_QT_DPTF : public QDialog {
    Q_OBJECT
public:
    explicit TAbort_QT_DPTF(QWidget* parent = nullptr);
    ~TAbort_QT_DPTF() override;

    // ---- controls ----
    QLabel* Label1 = nullptr;       // the countdown or trigger text, purple, centred
    QPushButton* Button1 = nullptr; // "Abort Run"

    // Shows the dialog centred on the main window without a modal loop; modal asks for
    // open() (the main window blocked), else show(). Nothing when it is showing already.
    void Show_Wait(bool modal);
    // Closes the dialog when it is showing (the instrument ended the wait, or the run
    // stopped).
    void Close_Wait();

public slots:
    // The label for the running window: "Waiting for Ext-Trigger" for a run that waits for
    // the external trigger, otherwise empty until the receiver's countdown writes it. Abort
    // Run is enabled whenever the dialog shows.
    void FormShow();
    // While the trigger is still awaited, only Trigger_State := 2 (the run start then
    // cancels itself); otherwise the run is stopped through TMainForm::RunStopBtnClick and
    // a showing sequence window is reset. Then the dialog closes.
    void Button1Click();

    // Escape and the window system's close request do nothing.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
};

// The one instance of the program (the form registry's), or null.
TAbort_QT_DPTF* Abort_QT_DPTF();
