// "CA Reg": the straight-line fits of a CA or MCCA window shown as Q vs sqrt(T) or
// I vs 1/sqrt(T). The fits themselves are the core's (ca_transform.h); the dialog keeps the
// fit window ("R - Window", the share of each step fitted) and the weighting, lists the
// results, and zooms the window's plot by whole values of its axes.
#pragma once

#include "datafiles/report_texts.h"
#include "techniques/ca_transform.h"

#include <QDialog>
#include <QPointer>
#include <array>
#include <cstdint>
#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class TChild_ExpF;

class TCA_RegF : public QDialog {
    Q_OBJECT
public:
    explicit TCA_RegF(QWidget* parent = nullptr);

    // ---- controls ----
    QPlainTextEdit* Memo1 = nullptr;
    QSpinBox* SpE_RW = nullptr; // "R - Window": 10..90 % in steps of 5
    QComboBox* CB_W = nullptr;  // "W": "1", "1/x", "1/(x^2)"
    QPushButton *CAL_SIR_Btn = nullptr, *Bt_Clear = nullptr, *Bt_Print = nullptr,
                *BiBt_SavetoPDF = nullptr, *Button1 = nullptr, *Bt_Zoom = nullptr,
                *Bt_UnZoom = nullptr;
    QLineEdit *ED_x1 = nullptr, *ED_x2 = nullptr, *ED_y1 = nullptr, *ED_y2 = nullptr;

    // The fit's work arrays (64001 entries each).
    ca_transform::Reg_Arrays Arrays;
    // The window's X_Min, X_Max, Y_Min, Y_Max at the last calculation (Un Zoom).
    std::array<int32_t, 4> Reg_Saved{};
    // The last zoom refused an edit.
    bool Coord_Error = false;

    // Shows the dialog modally for window w (a CA or MCCA window in view 2 or 3).
    void Open_For(TChild_ExpF& w);
    // The window the dialog works on; null when it has none (or it has closed).
    TChild_ExpF* Window() const { return window_; }

    // The fits of window w in its view, their lines added to Memo1, the range edits and
    // Reg_Saved from the window; with redraw the window's plot is drawn again.
    void Calc_Reg(TChild_ExpF& w, bool redraw);
    // The current fit settings of the controls.
    ca_transform::Reg_Settings Settings() const;

    // The regression part of window w's results text: the window percentage, the weighting
    // and the result lines. The lines are the memo's while it lists w's view; for any other
    // window or view they are made from w's own results, so that no report shows the fits
    // of another window.
    reports::Regression_Text Report_Text(const TChild_ExpF& w) const;
    // Window w's data changed and its fits were made again: the memo's lines of w's earlier
    // fits no longer name them, so the report makes its lines from w's new results.
    void Data_Changed(const TChild_ExpF& w);

    // Checks the edit's text: an integer from -1000 to 1000. On failure the message is
    // shown, the edit gets the focus and Coord_Error is set; returns the value otherwise.
    std::optional<int32_t> Check_Coord(QLineEdit* edit);

public slots:
    void FormCreate();
    void FormShow();
    void CAL_SIR_BtnClick();
    void Bt_ClearClick();
    void Bt_PrintClick();
    void BiBt_SavetoPDFClick();
    void Button1Click();
    void Bt_ZoomClick();
    void Bt_UnZoomClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void show_ranges(const std::array<int32_t, 4>& ranges);

    QPointer<TChild_ExpF> window_;
    // Whose fits the memo lists: the window and its view at the last calculation.
    QPointer<TChild_ExpF> memo_window_;
    int16_t memo_view_ = -1;
};
