// "Manual Zoom": the four plot limits of the active experiment window typed as numbers in
// the units of its axes. The arithmetic is manual_zoom.h; the form moves texts.
#pragma once

#include "workspace/manual_zoom.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TKBDZF : public QDialog {
    Q_OBJECT
public:
    explicit TKBDZF(QWidget* parent = nullptr);

    // ---- controls ----
    QLineEdit *EdXMin = nullptr, *EdXMax = nullptr, *EdYMax = nullptr, *EdYMin = nullptr;
    QPushButton *SBApply = nullptr, *BZoomOut = nullptr, *SBExit = nullptr, *HelpBitBtn = nullptr;

    // ---- state ----
    Zoom_Limits Zoom_Saved; // the window's ranges when shown or last applied
    Zoom_Limits Zoom_Work;  // the limits being entered
    Zoom_Limits Zoom_Shown; // the limits as the edits show them
    double Zoom_Factor = 1.0;

public slots:
    void FormShow();
    void Update_Screen_Val();
    void SBApplyClick();
    void SBExitClick();
    void BZoomOutClick();

protected:
    void showEvent(QShowEvent* event) override;
};
