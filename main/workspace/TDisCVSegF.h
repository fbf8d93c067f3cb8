// "CV - Display Selected Segments": which segments of the active CV (or MCCV, one channel
// shown) window are drawn. Two sorted lists, the segments left out and the ones shown, with
// buttons that move lines between them; Redraw gives the shown ones to the window.
#pragma once

#include <QDialog>

class QCheckBox;
class QListWidget;
class QPushButton;

class TDisCVSegF : public QDialog {
    Q_OBJECT
public:
    explicit TDisCVSegF(QWidget* parent = nullptr);

    // ---- controls ----
    QListWidget* LB_Left = nullptr;  // "Segments List": not shown
    QListWidget* LB_Right = nullptr; // "Display List": shown
    QPushButton *BT_AllRight = nullptr, *BT_Right = nullptr, *BT_Left = nullptr,
                *BT_AllLeft = nullptr;
    QPushButton *BT_Redraw = nullptr, *BT_Exit = nullptr;
    QCheckBox *CB_ShowPeaks = nullptr, *CB_PaintPeaks = nullptr;

public slots:
    void FormShow();
    void BT_AllRightClick(); // ">>"
    void BT_RightClick();    // ">"
    void BT_LeftClick();     // "<"
    void BT_AllLeftClick();  // "<<"
    void BT_RedrawClick();
    void CB_ShowPeaksClick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Moves the lines (all, or the selected ones) from one list to the other.
    void move_lines(QListWidget* from, QListWidget* to, bool all);
    void enable_redraw();
};
