// One experiment window: an MDI child of the main window that owns one experiment's records,
// notes, data arrays and plot state (Exp_Data), with the plot image, the run log on the
// right and a status bar of four panels.
#pragma once

#include "records/exp_data.h"
#include "workspace/mouse_tools.h"

#include <QImage>
#include <QMdiSubWindow>
#include <QWidget>

class QAction;
class QMenu;
class QPainter;
class QPlainTextEdit;
class Panel_Bar;
enum class Manual_Peak_Tool;

// The plot area: paints the window's plot image stretched over itself and reports its
// resizing and the mouse (the mouse tools hook into these signals).
class Image_Frame : public QWidget {
    Q_OBJECT
public:
    explicit Image_Frame(QWidget* parent = nullptr);
    void set_image(const QImage* image);

signals:
    void resized();
    void mouse_down(QMouseEvent* event);
    void mouse_move(QMouseEvent* event);
    void mouse_up(QMouseEvent* event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const QImage* image_ = nullptr;
};

class TChild_ExpF : public QMdiSubWindow, public Exp_Data {
    Q_OBJECT
public:
    // What FormClose decides: the close is refused (None) or the window is freed.
    enum class Close_Action { None, Free };

    // Makes the window and runs FormCreate (technique from the program's New_Tech).
    explicit TChild_ExpF(QWidget* parent = nullptr);
    ~TChild_ExpF() override;

    // ---- controls ----
    Image_Frame* IMGFrame = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    Panel_Bar* StatusBar1 = nullptr;
    QMenu* Ch_PopMenu = nullptr;
    QAction* Run1 = nullptr;
    QMenu* SelectGraph1 = nullptr;
    QAction *RawData1 = nullptr, *Original1 = nullptr, *QvsT1 = nullptr, *QvssqrtT1 = nullptr,
            *Ivs1sqrtT1 = nullptr, *Forward1 = nullptr, *Reverse1 = nullptr;
    QAction *ChangeParameters1 = nullptr, *AutoZoom1 = nullptr, *TextInfoRightColumn1 = nullptr;
    QMenu* Data1 = nullptr;
    QAction *ChangeCVPP1 = nullptr, *CalculateCASIR1 = nullptr;

    // The off-screen image of the plot, shown stretched in IMGFrame.
    QImage Plot_Bitmap;

    // Status panels: 0 and 1 run progress, 2 the sign convention, 3 the cell.
    void Set_Panel(int index, const QString& text);
    QString Panel(int index) const;
    // The window's caption as 8-bit text.
    std::string Caption() const;

public slots:
    void FormCreate();
    void FormActivate();
    void FormClose(TChild_ExpF::Close_Action& Action);
    void FormShow();
    void SetScreenVar();
    void Set_Data_Range();
    void Auto_Scale_Y();
    void Apply_Display_Convention();
    void Set_Graph_Menu();
    void Show_Cell_Type();
    void Toggle_Log();
    void Open_Peak_Dialog();
    // Draws the whole plot into Plot_Bitmap by technique.
    void Draw_Whole_Plot();
    // After anything changed the window's data (subtraction, smoothing, Raw Data): what the
    // view shows is rebuilt from them, the peaks of every channel are searched again and
    // listed, a CA window's fits are made again (derived_data's Derive_From_Data), then the
    // whole plot is drawn. The save, the PDF report and printing read what it leaves.
    void Data_Changed();
    // The plot rectangle and the scales for a page (printed or PDF), device units.
    void SetPrinterVar(const Page_Geometry& page);
    // The plot rectangle set to these bounds and the scales computed from it.
    void Set_Plot_Rect(int left, int top, int right, int bottom);
    // Draws the current view, as Draw_Whole_Plot does, on a page (printer or PDF) laid out
    // by the page's geometry; the plot rectangle is the page's (SetPrinterVar).
    void Draw_On_Page(QPainter& painter, const Page_Geometry& page);

    // ---- graph drawing, smoothing and peaks (TChild_ExpF_Graph.cpp) ----
    // Each paints on Plot_Bitmap; the print job paints with a Graph_Painter of its own.
    void Draw_Graph_Frame();
    void Draw_Graph();
    void Draw_CA_Graph();
    void Draw_CV_Graph();
    void Draw_Data_Curve();
    void Draw_CV_Segment(bool background);
    void Draw_Alt_Curve();
    void Draw_Q_SqrtT_Curve();
    void Draw_I_InvSqrtT_Curve();
    void Draw_Peaks();
    // The live plot of the points received since the last call (the receiver's, per packet).
    void Plot_New_Points();
    void Toggle_Show_Points();
    // Moving-point average over 2n + 1 points, then Data_Changed.
    void Smooth_MPA(int n);
    // Searches the peaks of every channel over points 0..count (the end of a run, an
    // import) and lists them (mode 3).
    void Find_Peaks(int32_t count);
    // Lists peaks offset + 1 .. offset + count: 1 the log, 2 the peak dialog's list, 3 both.
    void Peak_List(int16_t mode, int offset, int count);

    // ---- mouse tools and zoom (TChild_ExpF_Mouse.cpp) ----
    // Zoom out to the run's full range, and auto zoom to the data (menu, popup, dialogs).
    void Zoom_Out();
    void Auto_Zoom();
    // The status-bar readout of the data under pixel (x, y) of the image (panel 0).
    void ShowMouseLocation(int x, int y);
    // IMGFrame's mouse: the readout, the rectangle zoom and the manual peak tool.
    void IMGFrameMouseDown(QMouseEvent* event);
    void IMGFrameMouseMove(QMouseEvent* event);
    void IMGFrameMouseUp(QMouseEvent* event);
    // The band from start to end on the image in the global Band_Mode (1 a line, 2 a
    // rectangle): black, inverting what lies under it (drawn twice it leaves the image as it
    // was) or, with invert false, plainly.
    void DrawRubberBand(Pixel start, Pixel end, bool invert);

public:
    // The peak dialog's Update and Insert arm the manual tool for one drag; None disarms it.
    static void Arm_Manual_Tool(Manual_Peak_Tool tool);
    // The manual tool's point indices.
    Manual_Points Manual;

public slots:

    // ---- CA and MCCA transforms (TChild_ExpF_CA.cpp) ----
    // Computes the transformed view 0..3 (Alt_X, Alt_Y, ranges, labels; the fit for 2 and 3).
    void Convert_CA_Data(int16_t view);
    // Writes the shown transformed curve (view 1..3) as a text file beside the data file.
    void Save_CA_Converted_Data(int16_t view);
    // Shows the regression dialog modally for this window.
    void Show_CA_Regression();

public:
    // The rescaling of the shown transformed view: true value = shown value × factor. Kept
    // per window, so that the fits of one window are never scaled by another's view.
    double CA_Y_Factor = 1.0, CA_X_Factor = 1.0;
    // The regression window's settings the window's last fit was made with: the window
    // percentage (−1 before any fit) and the weighting's index.
    int Reg_Fit_Percent = -1, Reg_Fit_Weight = 0;

public slots:

    // ---- popup views (TChild_ExpF_Views.cpp) ----
    // The view items; each does nothing on a window without run data.
    void Run1Click();
    void N2Original1Click(); // "&Raw Data"
    void Original1Click();   // "&Processed Data "
    void QvsT1Click();       // "Q vs T", "SemiInt", "Channel 1"
    void QvssqrtT1Click();   // "Q vs sqrt(T)", "SemiDiff", "Channel 2"
    void Ivs1sqrtT1Click();  // "I vs 1/sqrt(T)", "Both Channels"
    void Forward1Click();    // "&Forward", "Both Channels", "Selected Segments"
    void Reverse1Click();    // "R&everse", "Save to a file"
    void AutoZoom1Click();
    void CalculateCASIR1Click();
    // SW/SWSV: 0 the difference of each pair, 1 its second, 2 its first sample.
    void Set_SW_View(int16_t view);
    // MCCV/MCCA: 0 channel 1, 1 channel 2, 2 both.
    void Set_Channel_View(int16_t view);
    // The popup opens: the window is activated and the items enabled for the moment.
    void Ch_PopMenuPopup();
    // A click on the window: it (or, during a series, the running window) becomes active.
    void FormClick();
    // Writes the CV/MCCV semi-integral or semi-derivative beside the data file; false, with
    // the system's error text shown, when it cannot be written (no partial file is left).
    bool Save_Semi_Data();

    // ---- popup menu ----
    void ChangeParameters1Click();
    void TextInfoRightColumn1Click();
    void ChangeCVPP1Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void create_controls();
    // The log column as wide as the window's width lets it be beside the plot, shown while
    // Show_Log is set and the window has room for it.
    void fit_log_column();
    void show_convention(const std::optional<std::string>& text);
    // Puts the captions a state gives on the view items (those without one stay).
    void set_captions(const Graph_Menu_State& m);
    // The technique whose captions the view items show (−1 before the first).
    int16_t captions_tech_ = -1;
};
