/*
 * Shows a controlled-potential electrolysis's runtime figures in five labels and writes the run's
 * summary into the running window's log. Show_Runtime runs FormShow, which starts a CPE_Runtime
 * from the run slot's window and the HCB9 setting and clears the labels. Each Add_Line passes one
 * sample through CPE_Add_Line and writes every text it returns into the label that text names.
 * Close_Runtime runs FormClose, which turns the runtime and the ratio label's text into summary
 * lines. running_ gates both steps: samples count only after FormShow found a window, and the
 * summary comes at most once per FormShow.
 */
#include "instrument/TCPE_RDF.h"

#include "records/app_globals.h"
#include "workspace/App_Forms.h"
#include "workspace/Form_Parts.h"
#include "workspace/Qt_Text.h"
#include "workspace/TChild_ExpF.h"

#include <QCloseEvent>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>

TCPE_RDF* CPE_RDF() {
    return Forms().CPE_RDF;
}

TCPE_RDF::TCPE_RDF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CPE_RDF"));
    setWindowTitle(QStringLiteral("CPE - Runtime Data"));
    auto* grid = new QGridLayout(this);
    int row = 0;
    // Each call adds the next grid row (row++), so the labels stand in the order of the calls
    // below.
    const auto line = [&](QLabel*& value, const char* name, const char* caption) {
        value = New_Value_Label(this, name);
        value->setMinimumWidth(180);
        Add_Caption_Row(grid, row++, name, QString::fromLatin1(caption), value);
    };
    line(CPE_Time, "CPE_Time", "Time Elapsed :");
    line(CPE_ICurent, "CPE_ICurent", "Initial Current  (A) :");
    line(CPE_CCurrent, "CPE_CCurrent", "Current (A) :");
    line(CPE_Ratio, "CPE_Ratio", "Current Ratio (PPT) :");
    line(CPE_Charge, "CPE_Charge", "Charge (C) :");
}

void TCPE_RDF::Show_Runtime() {
    FormShow();
    show();
}

void TCPE_RDF::FormShow() {
    TChild_ExpF* w = Exp_Window(G().Run_Slot);
    // With no window in the run slot, running_ stays false, so Add_Line and FormClose do nothing
    // until the next FormShow.
    running_ = w != nullptr;
    runtime_ = w ? instrument::Begin_CPE_Runtime(*w, G().HCB9_Setting) : instrument::CPE_Runtime{};
    for (QLabel* label : {CPE_Time, CPE_ICurent, CPE_CCurrent, CPE_Ratio, CPE_Charge})
        label->clear();
}

void TCPE_RDF::Add_Line(int kind, double x) {
    TChild_ExpF* w = Exp_Window(G().Run_Slot);
    if (!w || !running_) return;
    // Only the labels named in the returned list change; the others keep their last text.
    for (const instrument::CPE_Shown& shown : instrument::CPE_Add_Line(runtime_, *w, kind, x)) {
        QLabel* label = nullptr;
        switch (shown.Label) {
        case instrument::CPE_Label::Time:
            label = CPE_Time;
            break;
        case instrument::CPE_Label::Initial_Current:
            label = CPE_ICurent;
            break;
        case instrument::CPE_Label::Current:
            label = CPE_CCurrent;
            break;
        case instrument::CPE_Label::Ratio:
            label = CPE_Ratio;
            break;
        case instrument::CPE_Label::Charge:
            label = CPE_Charge;
            break;
        }
        label->setText(To_Q(shown.Text));
    }
}

void TCPE_RDF::Close_Runtime() {
    FormClose();
    hide();
}

void TCPE_RDF::closeEvent(QCloseEvent* event) {
    // Closed by the user during a run, the window only hides: its figures (the charge that
    // a charge limit ends the run on) go on, and the summary still comes at the run's end.
    event->accept();
}

void TCPE_RDF::FormClose() {
    // Cleared before anything is written, so a second FormClose of the same run writes no second
    // summary.
    if (!running_) return;
    running_ = false;
    TChild_ExpF* w = Exp_Window(G().Run_Slot);
    if (!w) return;
    // The ratio is the text the label shows now, i.e. the last one shown, or empty when no sample
    // arrived; a window without a log gets nothing.
    for (const std::string& text : instrument::CPE_Summary(runtime_, *w, To_S(CPE_Ratio->text())))
        if (w->Memo1) w->Memo1->appendPlainText(To_Q(text));
}
