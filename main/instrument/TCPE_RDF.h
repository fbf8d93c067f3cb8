// "CPE - Runtime Data": elapsed time, initial and present current, their ratio and the charge
// during a controlled-potential electrolysis. Shown without a modal loop by the run start of
// a CPE run; the receiver hands it every sample's figures (Add_Line); at the end of the run
// (or its stop) it closes and writes the run's summary into the running window's log. The
// arithmetic is in cpe_runtime.h.
#pragma once

#include "instrument/cpe_runtime.h"

#include <QDialog>

class QLabel;

class TCPE_RDF : public QDialog {
    Q_OBJECT
public:
    explicit TCPE_RDF(QWidget* parent = nullptr);

    // ---- controls: the value labels ----
    QLabel *CPE_Time = nullptr, *CPE_ICurent = nullptr, *CPE_CCurrent = nullptr,
           *CPE_Ratio = nullptr, *CPE_Charge = nullptr;

    // Shows the window for the running window's run (FormShow works out the factors).
    void Show_Runtime();
    // The receiver's figures of one sample.
    void Add_Line(int kind, double x);
    // The end of the run: the summary is written (once per run) and the window closes.
    void Close_Runtime();

    const instrument::CPE_Runtime& Runtime() const { return runtime_; }

public slots:
    void FormShow();
    void FormClose();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    instrument::CPE_Runtime runtime_;
    bool running_ = false; // figures of a run are shown; the summary is still to be written
};

// The one instance of the program (the form registry's), or null.
TCPE_RDF* CPE_RDF();
