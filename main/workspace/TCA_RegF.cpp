/*
 * Runs the core's CA regression for one experiment window and keeps the dialog's text and the
 * window's plot limits in step with it. Open_For stores the window and shows the dialog modally.
 * Showing the dialog clears the memo and calculates. The calculation records the fit settings on
 * the window, lists the result lines, remembers which window and view the memo describes, and
 * saves the limits for Un Zoom. Zoom checks all four edits before changing any limit. Report_Text
 * reuses the memo only while it still describes the window asked for, and Data_Changed breaks that
 * match.
 */
#include "workspace/TCA_RegF.h"

#include "techniques/para_check.h"
#include "workspace/Form_Parts.h"
#include "workspace/Qt_Text.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/Ui_Services.h"
#include "workspace/main_hooks.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const char* const Coord_Message = "Error: in window corrdinate range: -1000 to 1000";

} // namespace

TCA_RegF::TCA_RegF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CA_RegF"));
    setWindowTitle(QStringLiteral("CA Reg"));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    // Without wrapping, the result columns stay aligned and long lines scroll sideways instead.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setAccessibleName(QStringLiteral("Results"));
    Memo1->setMinimumSize(420, 200);

    auto* settings = new QGridLayout;
    SpE_RW = new QSpinBox(this);
    // 10 to 90 percent in steps of 5, starting at 80.
    SpE_RW->setRange(10, 90);
    SpE_RW->setSingleStep(5);
    SpE_RW->setValue(80);
    SpE_RW->setSuffix(QStringLiteral(" %"));
    Add_Caption_Row(settings, 0, "SpE_RW", QStringLiteral("R - &Window"), SpE_RW);
    CB_W = new QComboBox(this);
    // The items come from the core's weight list, so the combo's index is the weight_kind passed
    // to the fit.
    for (const char* text : ca_transform::Weight_Texts)
        CB_W->addItem(QString::fromLatin1(text));
    CB_W->setCurrentIndex(0);
    Add_Caption_Row(settings, 1, "CB_W", QStringLiteral("&W"), CB_W);

    auto* buttons = new QVBoxLayout;
    CAL_SIR_Btn = Add_Button(buttons, this, "CAL_SIR_Btn", QStringLiteral("CAL_SIR"));
    Bt_Clear = Add_Button(buttons, this, "Bt_Clear", QStringLiteral("Clear"));
    Bt_Print = Add_Button(buttons, this, "Bt_Print", QStringLiteral("Print"));
    BiBt_SavetoPDF = Add_Button(buttons, this, "BiBt_SavetoPDF", QStringLiteral("Save to PDF"));
    Button1 = Add_Button(buttons, this, "Button1", QStringLiteral("Exit"));
    buttons->addStretch(1);

    auto* zoom = new QGroupBox(QStringLiteral("Window"), this);
    auto* zoom_grid = new QGridLayout(zoom);
    // Makes the four narrow limit edits.
    auto edit = [this] {
        auto* e = new QLineEdit(this);
        e->setMaximumWidth(90);
        return e;
    };
    ED_x1 = edit();
    ED_x2 = edit();
    ED_y1 = edit();
    ED_y2 = edit();
    Add_Caption_Row(zoom_grid, 0, "ED_x1", QStringLiteral("x&1"), ED_x1);
    Add_Caption_Row(zoom_grid, 1, "ED_x2", QStringLiteral("x&2"), ED_x2);
    Add_Caption_Row(zoom_grid, 2, "ED_y1", QStringLiteral("y1"), ED_y1);
    Add_Caption_Row(zoom_grid, 3, "ED_y2", QStringLiteral("y2"), ED_y2);
    auto* zoom_buttons = new QHBoxLayout;
    Bt_Zoom = Add_Button(zoom_buttons, this, "Bt_Zoom", QStringLiteral("Zoom"));
    Bt_UnZoom = Add_Button(zoom_buttons, this, "Bt_UnZoom", QStringLiteral("Un Zoom"));
    // The Zoom buttons span both grid columns below the four limit rows.
    zoom_grid->addLayout(zoom_buttons, 4, 0, 1, 2);

    auto* side = new QVBoxLayout;
    side->addLayout(settings);
    side->addWidget(zoom);
    side->addStretch(1);
    auto* top = new QHBoxLayout(this);
    top->addWidget(Memo1, 1);
    top->addLayout(side);
    top->addLayout(buttons);

    connect(CAL_SIR_Btn, &QPushButton::clicked, this, &TCA_RegF::CAL_SIR_BtnClick);
    connect(Bt_Clear, &QPushButton::clicked, this, &TCA_RegF::Bt_ClearClick);
    connect(Bt_Print, &QPushButton::clicked, this, &TCA_RegF::Bt_PrintClick);
    connect(BiBt_SavetoPDF, &QPushButton::clicked, this, &TCA_RegF::BiBt_SavetoPDFClick);
    connect(Button1, &QPushButton::clicked, this, &TCA_RegF::Button1Click);
    connect(Bt_Zoom, &QPushButton::clicked, this, &TCA_RegF::Bt_ZoomClick);
    connect(Bt_UnZoom, &QPushButton::clicked, this, &TCA_RegF::Bt_UnZoomClick);
    FormCreate();
}

void TCA_RegF::FormCreate() {
    CB_W->setCurrentIndex(0);
}

void TCA_RegF::Open_For(TChild_ExpF& w) {
    window_ = &w;
    // window_ is set before the dialog is shown because showing it calculates on that window.
    Ui().show_modal(*this);
}

void TCA_RegF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (Opens(event)) FormShow();
}

void TCA_RegF::FormShow() {
    Memo1->clear();
    // The memo is cleared first, so it lists only this calculation's lines.
    CAL_SIR_BtnClick();
}

ca_transform::Reg_Settings TCA_RegF::Settings() const {
    ca_transform::Reg_Settings s;
    s.window_percent = SpE_RW->value();
    // currentIndex() is -1 for an empty combo; that is clamped to weight 0.
    s.weight_kind = std::max(0, CB_W->currentIndex());
    return s;
}

void TCA_RegF::Calc_Reg(TChild_ExpF& w, bool redraw) {
    ca_transform::Factors f;
    f.y = w.CA_Y_Factor;
    f.x = w.CA_X_Factor;
    const ca_transform::Reg_Settings settings = Settings();
    // Arrays serves as the fit's reusable work space.
    const ca_transform::Reg_Output out = ca_transform::Calc_Reg(w, f, settings, Arrays);
    // The settings stay with the fit they made, whatever the controls show later.
    w.Reg_Fit_Percent = settings.window_percent;
    w.Reg_Fit_Weight = settings.weight_kind;
    for (const std::string& line : out.lines)
        Memo1->appendPlainText(To_Q(line));
    memo_window_ = &w;
    // The view is recorded with the window, so Report_Text can tell when the window has switched
    // views since this fit.
    memo_view_ = ca_transform::View_Of(w);
    // The limits saved here are the ones the window has after the calculation, and Un Zoom returns
    // to them.
    Reg_Saved = {w.X_Min, w.X_Max, w.Y_Min, w.Y_Max};
    show_ranges(Reg_Saved);
    // With redraw false, the fit and the memo are updated without repainting the plot.
    if (redraw) w.Draw_CA_Graph();
}

void TCA_RegF::show_ranges(const std::array<int32_t, 4>& r) {
    ED_x1->setText(QString::number(r[0]));
    ED_x2->setText(QString::number(r[1]));
    ED_y1->setText(QString::number(r[2]));
    ED_y2->setText(QString::number(r[3]));
}

reports::Regression_Text TCA_RegF::Report_Text(const TChild_ExpF& w) const {
    reports::Regression_Text text;
    // The settings of the window's fit; the controls' only for a window not fitted here.
    const bool fitted = w.Reg_Fit_Percent >= 0;
    // A negative Reg_Fit_Percent is taken to mean the window was not fitted here, so the controls'
    // values are used instead.
    const int percent = fitted ? w.Reg_Fit_Percent : SpE_RW->value();
    const int weight = fitted ? w.Reg_Fit_Weight : CB_W->currentIndex();
    text.window_percent = std::to_string(percent);
    text.weight = ca_transform::Weight_Texts[static_cast<size_t>(
        std::clamp(weight, 0, static_cast<int>(ca_transform::Weight_Texts.size()) - 1))];
    // The memo is used only if it describes the same window in the same view. memo_window_ is a
    // QPointer, so it is null once its window is destroyed.
    if (memo_window_ == &w && memo_view_ == ca_transform::View_Of(w)) {
        const QString memo = Memo1->toPlainText();
        // An empty memo (after Clear) gives no lines; splitting an empty string would give one
        // empty line instead.
        if (!memo.isEmpty())
            for (const QString& line : memo.split(QLatin1Char('\n')))
                text.result_lines.push_back(To_S(line));
    } else {
        ca_transform::Factors f;
        f.y = w.CA_Y_Factor;
        f.x = w.CA_X_Factor;
        // Otherwise the lines are built again from the window's own stored results.
        text.result_lines = ca_transform::Result_Lines(w, f);
    }
    return text;
}

void TCA_RegF::Data_Changed(const TChild_ExpF& w) {
    // Only a memo that describes w is detached; Report_Text then builds w's lines from its
    // results.
    if (memo_window_ == &w) memo_window_ = nullptr;
}

void TCA_RegF::CAL_SIR_BtnClick() {
    // Print and Clear are enabled again after Clear disabled them.
    Bt_Print->setEnabled(true);
    Bt_Clear->setEnabled(true);
    // window_ is null once its window has closed, and then nothing is calculated.
    if (window_) Calc_Reg(*window_, true);
}

void TCA_RegF::Bt_ClearClick() {
    Memo1->clear();
    // Print and Clear stay disabled until the next calculation.
    Bt_Print->setEnabled(false);
    Bt_Clear->setEnabled(false);
}

void TCA_RegF::Bt_PrintClick() {
    main_hooks().print_graph();
}

void TCA_RegF::BiBt_SavetoPDFClick() {
    main_hooks().save_pdf();
}

void TCA_RegF::Button1Click() {
    close();
}

std::optional<int32_t> TCA_RegF::Check_Coord(QLineEdit* edit) {
    long value = 0;
    const para_check::Range_Kind kind{-1000, 1000, Coord_Message, {}, {}};
    // Check_Int returns a message on failure; on success it returns none and fills value.
    if (const auto message = para_check::Check_Int(To_S(edit->text()), kind, value)) {
        Ui().message(Msg_Kind::Error, To_Q(*message));
        edit->setFocus();
        // Coord_Error is cleared only at the start of each zoom, so it reports the last zoom's
        // outcome.
        Coord_Error = true;
        return std::nullopt;
    }
    // The value is within ±1000, so it fits in int32_t.
    return static_cast<int32_t>(value);
}

void TCA_RegF::Bt_ZoomClick() {
    TChild_ExpF* w = window_;
    if (!w) return;
    // Cleared before the checks, so a failure in an earlier zoom does not carry over.
    Coord_Error = false;
    std::array<int32_t, 4> ranges{};
    const std::array<QLineEdit*, 4> edits = {ED_x1, ED_x2, ED_y1, ED_y2};
    for (size_t i = 0; i < edits.size(); ++i) {
        const auto value = Check_Coord(edits[i]);
        // The first bad edit stops the zoom: the limits are unchanged and all four edits show the
        // window's current limits again.
        if (!value) {
            show_ranges({w->X_Min, w->X_Max, w->Y_Min, w->Y_Max});
            return;
        }
        ranges[i] = *value;
    }
    // Each axis needs a range that runs from its first limit up to its second.
    if (ranges[0] >= ranges[1] || ranges[2] >= ranges[3]) {
        Ui().beep();
        Ui().message(Msg_Kind::Error, QStringLiteral("Errors in the Limits"));
        show_ranges({w->X_Min, w->X_Max, w->Y_Min, w->Y_Max});
        return;
    }
    // The limits are written only after all four edits have passed.
    w->X_Min = ranges[0];
    w->X_Max = ranges[1];
    w->Y_Min = ranges[2];
    w->Y_Max = ranges[3];
    w->Draw_CA_Graph();
}

void TCA_RegF::Bt_UnZoomClick() {
    TChild_ExpF* w = window_;
    if (!w) return;
    // Returns to the limits saved at the last calculation and shows them in the edits before
    // redrawing.
    w->X_Min = Reg_Saved[0];
    w->X_Max = Reg_Saved[1];
    w->Y_Min = Reg_Saved[2];
    w->Y_Max = Reg_Saved[3];
    show_ranges(Reg_Saved);
    w->Draw_CA_Graph();
}
