// "Peak Parameters": the non-modal, always-on-top peak dialog of an experiment window. In
// automatic mode it sets the search's minimum width and height and the peak shape and searches
// again; in manual mode it lists the peaks, steps through them and their segments, deletes
// them and arms the manual peak tools. The search, the tables and the lines are the core's
// (peak_search.h); the plot is painted by Graph_Painter.
#pragma once

#include "records/exp_data.h"

#include <QDialog>
#include <QString>
#include <functional>

class QCheckBox;
class QGroupBox;
class QImage;
class QLabel;
class QLineEdit;
class QListWidget;
class QMainWindow;
class QPushButton;
class QRadioButton;
class QToolButton;
struct Peak_Listing;

// What the manual peak tools of the window are to do next.
enum class Manual_Peak_Tool { None, Update, Insert };

// The experiment window the dialog works on, and what that window does for it.
struct Peak_Host {
    Exp_Data* window = nullptr;
    QObject* owner = nullptr;                       // the window as a Qt object: its end
                                                    // detaches the dialog
    QImage* image = nullptr;                        // the window's plot image
    std::function<void()> image_changed;            // the image is to be shown again
    std::function<void(const QString&)> log;        // one line into the window's log
    std::function<void()> auto_zoom;                // the window's auto zoom
    std::function<void(Manual_Peak_Tool)> arm_tool; // arms or disarms the manual tools
    QMainWindow* main_window = nullptr;             // its first five menus and tool bar are
                                                    // disabled while the dialog is open
};

// An up/down pair of arrow buttons beside an edit.
class Spin_Button : public QWidget {
    Q_OBJECT
public:
    explicit Spin_Button(const QString& name, QWidget* parent = nullptr);
    QToolButton* Up = nullptr;
    QToolButton* Down = nullptr;
signals:
    void up_clicked();
    void down_clicked();
};

class TPeakF : public QDialog {
    Q_OBJECT
public:
    explicit TPeakF(QWidget* parent = nullptr);
    ~TPeakF() override;

    // ---- controls ----
    QCheckBox* CB_AutoPeak = nullptr;   // "Auto Peak"
    QCheckBox* CB_ManualPeak = nullptr; // "Manual Peak"
    QGroupBox* GB_Auto = nullptr;
    QLabel* LB_MinWidth = nullptr;
    QLineEdit* ED_MinWidth = nullptr;
    QLabel* LB_MinHeight = nullptr;
    QLineEdit* ED_MinHeight = nullptr;
    QGroupBox* RG_PeakShape = nullptr; // "Peak Shape"
    QRadioButton *RB_Tailing = nullptr, *RB_Symmetrical = nullptr, *RB_Sigmoidal = nullptr;
    QPushButton* BT_Apply = nullptr;
    QPushButton* BT_ApplyDefault = nullptr;
    QGroupBox* GB_Manual = nullptr;
    QLabel* LB_ListHeader = nullptr;
    QListWidget* PVList = nullptr;
    QLabel* LB_PNum = nullptr;
    QLineEdit* ED_PNum = nullptr;
    Spin_Button* UD_PNum = nullptr;
    QLabel* LB_SGNum = nullptr;
    QLineEdit* ED_SGNum = nullptr;
    Spin_Button* UD_SGNum = nullptr;
    QPushButton *BT_Update = nullptr, *BT_Delete = nullptr, *BT_Insert = nullptr;
    QLabel* LB_Total = nullptr;
    QCheckBox* CB_ShowPeaks = nullptr;  // "Show_Peaks"
    QCheckBox* CB_PaintPeaks = nullptr; // "Paint Peaks"
    QPushButton* BT_Redraw = nullptr;
    QPushButton* BT_Close = nullptr;

    // ---- state ----
    int Peak_Current = 0; // the selected peak of the shown channel (0 none)
    int List_Index = -1;  // the window sets it to −1 before it shows the dialog

    // Opens the dialog on the host's window: the main window's first five menus and its tool
    // bar are disabled and the dialog shown without blocking.
    void Open_For(const Peak_Host& host);
    const Peak_Host& host() const { return host_; }
    // The window is going away: the dialog lets go of it without touching it and hides.
    void Detach(const Exp_Data* window);
    // The main window is being destroyed: the dialog stops listening for its window's end
    // and lets go of both without touching either (the main window's menus and the window go
    // before the main window's own end is signalled). Called first in the main window's
    // destructor.
    void Main_Window_Closing(const QMainWindow* main);

    // Lists the window's peaks offset + 1 .. offset + count: mode 1 into the window's log
    // (with its header), 2 into PVList (cleared first), 3 both.
    void Peak_List(int mode, int offset, int count);
    // The same for lines the search already made.
    void Show_Listing(int mode, const Peak_Listing& listing);
    // A manual edit of the window's tables is done: the total shows the channel's count and
    // peak_current is selected (the inserted peak after an insert). The list was refilled by
    // the window.
    void Manual_Edit_Done(int peak_current);

public slots:
    // The host's owner was destroyed: Detach from its window.
    void Owner_Destroyed(QObject* owner);
    void FormShow();
    void CB_AutoPeakClick();
    void CB_ManualPeakClick();
    void RG_PeakShapeClick();
    void ED_MinHeightChange();
    void BT_ApplyClick();
    void BT_ApplyDefaultClick();
    void PVListClick();
    void UD_PNumUpClick();   // upper arrow: the previous peak
    void UD_PNumDownClick(); // lower arrow: the next peak
    void UD_SGNumUpClick();
    void UD_SGNumDownClick();
    void ED_PNumChange();
    void ED_SGNumChange();
    void BT_RedrawClick();
    void CB_PaintPeaksClick();
    void CB_ShowPeaksClick();
    void BT_DeleteClick();
    void BT_UpdateClick();
    void BT_InsertClick();
    void BT_CloseClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void create_controls();
    void set_mode(bool automatic);
    void select_peak(int n);
    void segment_changed();
    void segment_view();
    void update_header_and_total();
    void set_main_window_enabled(bool enabled);
    int shape_index() const;
    void set_shape(int shape);

    Peak_Host host_;
    bool loading_ = false; // the controls are being filled from the window
};

// The dialog, once made (null before).
TPeakF* PeakF();
