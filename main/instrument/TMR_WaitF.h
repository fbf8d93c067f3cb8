// "Between Experiment": counts down the delay between the runs of a series, shown by the
// receiver after a run that has runs left, and lets the user abort the series. The
// instrument's between-runs time line ends the wait (End_Wait) and starts the next run. The
// decisions are in between_runs.h.
//
// Shown with open(): the receiver shows it from its timer tick, which must not block.
#pragma once

#include "instrument/between_runs.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

class TMR_WaitF : public QDialog {
    Q_OBJECT
public:
    explicit TMR_WaitF(QWidget* parent = nullptr);

    // ---- controls ----
    QLabel *L_Delay = nullptr, *L_Runs = nullptr, *L_Start = nullptr, *L_Next = nullptr;
    QLabel* L9 = nullptr; // the seconds left
    QPushButton* Bt_Abort = nullptr;
    QTimer* Timer1 = nullptr; // 1 s, only while the window shows

    // Shows the wait for the running window's series; next_number is the next run's.
    void Show_Wait(int next_number);
    // The instrument's between-runs time is over: the next tick closes the window.
    void End_Wait();

    const instrument::Between_Runs_Wait& Wait() const { return wait_; }

public slots:
    void FormShow();
    void Timer1Timer();
    void Bt_AbortClick();
    // Escape and the close request do nothing: the wait ends by its time or by Abort Run.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    instrument::Between_Runs_Wait wait_;
    int next_number_ = 0;
};

// The one instance of the program (the form registry's), or null.
TMR_WaitF* MR_WaitF();
