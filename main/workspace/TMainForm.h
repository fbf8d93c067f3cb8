// The multi-document main window: menus, tool bar and status bar, the per-user settings and
// the recent files, the window slots in which experiment windows live, the main timer whose
// first tick starts the connection to the instrument, and the orderly shutdown.
#pragma once

#include "workspace/main_settings.h"

#include <QMainWindow>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPrinter;
class QPushButton;
class QStatusBar;
class QTimer;
class QUrl;
class QToolBar;
class QToolButton;
class Help_Viewer;
struct Exp_Data;
class Led_Lamp;
class Panel_Bar;
class RunStartDriver;
class Run_Animation;
class TChild_ExpF;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // ---- controls ----
    QToolBar* SpeedBar = nullptr;
    QToolButton *SBtn_New = nullptr, *SBtn_Open = nullptr, *SBtn_Save = nullptr,
                *SB_Print = nullptr, *SBGrid = nullptr, *SB_Tile_H = nullptr, *SB_Tile_V = nullptr,
                *SB_Cascade = nullptr, *SBPara = nullptr;
    Led_Lamp* COL_LED = nullptr;
    QToolButton* RunStopBtn = nullptr;
    Run_Animation* ORV_Animate_E = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QPushButton* AButton1 = nullptr;
    QTimer* Main_Timer = nullptr;

    // ---- main menu ----
    QMenu *File1 = nullptr, *ReadORVMk7File1 = nullptr, *Print1 = nullptr;
    QAction *New1 = nullptr, *Open1 = nullptr, *Save1 = nullptr, *asIUPAC1 = nullptr,
            *asPOLAROGRAPHIC1 = nullptr, *TextOut1 = nullptr, *All1 = nullptr, *Graph1 = nullptr,
            *Notes2 = nullptr, *PrintSetup1 = nullptr, *Exit1 = nullptr;
    QMenu* Experiment1 = nullptr;
    QAction *Run1 = nullptr, *CellOff = nullptr, *SelectNEWExperiment1 = nullptr,
            *ChangeParameters1 = nullptr, *FileSubtraction1 = nullptr, *Notes1 = nullptr,
            *ManualSettings1 = nullptr, *MeasureEquilibriumPotential1 = nullptr, *DLECEC1 = nullptr,
            *ReconnectQuorvel1 = nullptr, *ShowSendFiles1 = nullptr;
    QMenu *GraphDisplay1 = nullptr, *SmoothData1 = nullptr, *ChangeDisplayType1 = nullptr,
          *Grid1 = nullptr;
    QAction *AutoZoom1 = nullptr, *ZoomOut1 = nullptr, *ManualZoom1 = nullptr,
            *FileOverlay1 = nullptr, *N5ptsMPA1 = nullptr, *N9ptsMPA1 = nullptr, *IUPAC1 = nullptr,
            *POLAROGRAPHIC1 = nullptr, *ZeroLine1 = nullptr, *FullGrid1 = nullptr,
            *NoGrid1 = nullptr, *ShowDataPoints1 = nullptr, *CopytoClipBoard1 = nullptr,
            *TextInfoRightColoum1 = nullptr, *SelectColorsandFonts1 = nullptr;
    QMenu* Window1 = nullptr;
    QAction *TileHorizontal1 = nullptr, *TileVertical1 = nullptr, *Cascade1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction *About1 = nullptr, *HelpOnFiles1 = nullptr, *HelpOnLine1 = nullptr;

    // ---- state ----
    // The Window-menu item of each slot 0..5 (null when the slot is free).
    std::array<QAction*, 6> Window_Items{};
    // Work_Files and Work_File_Types: the recent data files, newest first.
    main_settings::Recent_Files Recent;
    bool Link_Started = false;
    bool Settings_Saving = false;
    bool Can_Close_Update = false;
    // What the next print job prints.
    bool Print_Graph = false, Print_Notes = false;

    QMdiArea* mdi_area() const { return mdi_area_; }
    // Status panels 0 (time), 1 (cell state), 2 (connection).
    void Set_Panel(int index, const QString& text);
    QString Panel(int index) const;

    // The guards of the commands on the active window.
    static bool Refused_While_Running(); // the active window is the one whose run goes on
    // A run is in hand (instrument::run_in_hand): the refusal is said; true then. Every
    // command that sends to the instrument asks it.
    static bool Refused_While_In_Hand();
    // The active window's own run is in hand (running, starting, between the runs of its
    // series): the refusal is said in the words of Refused_While_In_Hand; true then. A series
    // armed on one window never blocks the commands of another.
    static bool Refused_Own_Run_In_Hand();
    // Refused_While_Running, said in the same words (the editing commands: Notes, Manual I/O).
    static bool Refused_While_Running_Said();
    static bool Needs_A_Window(); // no active window

public slots:
    // ---- creation and settings ----
    void FormCreate();
    void Load_Settings_from_Registry();
    void Save_Settings_to_Registry();
    void Add_Work_Files(const std::string& path, int16_t tech);

    // ---- windows ----
    bool Create_New(int16_t tech, bool show_parameters, const std::string& name);
    bool Can_we_have_a_New_Window();
    // Makes the spare window (slot 6) with the caption "Overlay ..", "Convert .." or
    // "Subtract...", keeping the active slot in kept_slot; false when it could not be made
    // (it is in use already).
    bool Make_Spare_Window(const QString& caption, int16_t& kept_slot);
    // Makes the slot's window the active MDI child and runs its FormActivate once.
    void Activate_Window(int slot);
    // Brings the slot's window to the front as the active MDI child, without FormActivate.
    void Show_Window(int slot);
    // Deletes the Window-menu item whose caption's fourth character is the digit slot + 1;
    // false when there is none.
    bool Remove_Window_Item(int slot);
    // The Window menu lists every open window with its Data_Path: the items after "Tile
    // &Horizontal", "Tile &Vertical", "&Cascade" and the separator are made anew.
    void Rebuild_Window_Menu();

    // ---- menus and tool bar ----
    void New1Click();
    void Open1Click();
    virtual void Save1Click();
    void asIUPAC1Click();
    void asPOLAROGRAPHIC1Click();
    void TextOut1Click();
    void All1Click();
    void Graph1Click();
    void Notes2Click();
    void PrintSetup1Click();
    void Exit1Click();
    void RunStopBtnClick();
    // The same for the window of `slot` (a series' next run, a sequence step): code run from
    // timers names its window, it never takes the one a command's dialog holds.
    void Run_Stop_Window(int slot);
    void CellOffClick();
    void SelectNEWExperiment1Click();
    void ChangeParameters1Click();
    void FileSubtraction1Click();
    void Notes1Click();
    void ManualSettings1Click();
    void MeasureEquilibriumPotential1Click();
    void DLECEC1Click();
    void ReconnectQuorvel1Click();
    // "ShowSendFiles": toggles its check mark; while it is checked the link logs every send.
    void ShowSendFiles1Click();
    void AutoZoom1Click();
    void ZoomOut1Click();
    void ManualZoom1Click();
    void FileOverlay1Click();
    void N5ptsMPA1Click();
    void N9ptsMPA1Click();
    void IUPAC1Click();
    void POLAROGRAPHIC1Click();
    void ZeroLine1Click();
    void FullGrid1Click();
    void NoGrid1Click();
    void SBGridClick();
    void ShowDataPoints1Click();
    void CopytoClipBoard1Click();
    void TextInfoRightColoum1Click();
    void SelectColorsandFonts1Click();
    void SB_Tile_HClick();
    void SB_Tile_VClick();
    void SB_CascadeClick();
    void MyPopupHandler();
    void About1Click();
    // Printing: kind 0 graph and notes, 1 graph, 2 notes.
    void Print_Click(int16_t kind);
    void Print_Experiment(TChild_ExpF& w);
    void HelpOnFiles1Click();
    void HelpOnLine1Click();
    void Get_Help(int16_t kind);
    void AButton1Click();
    void WFIle_Handler();
    void Sq_Run_New_Method();

    // ---- timer and shutdown ----
    void Main_TimerTimer();
    void FormCloseQuery(bool& CanClose);

public:
    // ---- what the main window asks of other forms ----
    // The link dialog is reached through link_hooks() (instrument/link_hooks.h), the other
    // forms through the registry. The virtuals below are the places where tests stand in
    // for those forms.

    // An open-circuit measurement or an IR-compensation test is under way.
    virtual bool Measurement_Busy() const;
    // The instrument is open (the link's Dev_ID > 0).
    bool Instrument_Open() const;
    // Cell Off: the manual I/O form's "Cell On" box unchecked and "Cell_Off_New" sent.
    virtual void Send_Cell_Off();
    // Shutdown step 3, besides Main_Timer: the link's receiver and send-check timers, the
    // sequence window's step delay, the open-circuit, between-runs, conversion and
    // engineering windows' timers.
    virtual void Stop_Other_Timers();
    // Shutdown steps 5a to 5d: the manual I/O form's Stop, purge and stir off, the external
    // I/O sent again, the device closed and the library deregistered.
    virtual void Close_Instrument();
    // The sequence window is showing.
    virtual bool Sequence_Showing() const;
    // The overlay window is showing.
    virtual bool Overlay_Showing() const;
    // The peak-parameters dialog is visible.
    virtual bool Peak_Dialog_Visible() const;
    // A new sequence set-up: the sequence window reset (step list cleared, per-step settings
    // back to their start values, delay "0", stir, purge and continuous run off, event
    // output 0), refilled from the open windows and shown modally unless it is showing.
    virtual void Show_New_Sequence();
    // Starts a program by its absolute path with an argument list (no shell).
    virtual bool Start_Program(const QString& program, const QStringList& arguments);
    // Opens an address with the desktop's own handler; false when nothing could open it.
    virtual bool Open_Url(const QUrl& url);
    // The window that shows the help pages; null until help was first asked for.
    Help_Viewer* Help_Window() const { return help_viewer_; }

    // ---- the run's hooks (run start and stop: TMainForm_Run.cpp) ----
    // The open-circuit measurement of a run that starts from the open-circuit potential: the
    // sequencer at state 500 and the open-circuit window shown without a modal loop of its
    // own; the run start then waits until the measurement has ended. False when that window
    // does not exist yet: nothing is measured, and the run is not started.
    virtual bool Measure_Open_Circuit();
    // The window's run options applied again from its record (a run with Auto Save): never
    // from Run Options' controls, which may be open on another window or hold typed text.
    virtual void Apply_Run_Options(Exp_Data& w);
    // The run-options dialog's start-number and run-count edits show these values.
    virtual void Show_Run_Option_Numbers(int16_t start_run_number, int16_t runs);
    // The CPE runtime-data window: shown without a modal loop at a CPE run's start, closed
    // (it writes its summary) when the run stops.
    virtual void Show_CPE_Runtime();
    virtual void Close_CPE_Runtime();
    // A line in the sequence window's log.
    virtual void Sequence_Log(const QString& text);
    // The sequence window after an aborted run: its running flag cleared, its RUN caption
    // "Run", "# Abort Run" in its log, its panel and Save and Load buttons enabled.
    virtual void Reset_Sequence_After_Abort();

    // The run start's wait timer tick (the open-circuit and trigger waits), and whether the
    // start waits.
    void run_start_tick();
    bool run_start_waiting() const;
    // A start that waits is given up as Abort Run gives it up (the sequence's Stop and Exit).
    void run_start_abort();
    // The open-circuit measurement started and its window shown (the menu command's work and
    // the run start's measurement); false when it could not be shown.
    bool Start_Open_Circuit();

    // The product's web page opened by "Help on &Line".
    static const char* const Product_Web_Page;
    // The program's own page that "Help on &Files" shows (platform::Program_File).
    static std::string Help_Page();

signals:
    // The main window has closed for good: the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void create_controls();
    void create_menus();
    void create_tool_bar();
    void create_status_bar();
    void rebuild_file_menu_tail();
    void on_sub_window_activated(QMdiSubWindow* window);
    void tile(Qt::Orientation orientation);
    // The experiment windows shown in the area, bottom of the stack first.
    QList<QMdiSubWindow*> shown_windows() const;
    // Closes the window of the slot; false when its FormClose refused.
    bool close_window(int slot);
    // The two paths of RunStopBtnClick.
    void start_run(TChild_ExpF& w);
    void stop_run();
    QPrinter& printer();

    QMdiArea* mdi_area_ = nullptr;
    Panel_Bar* panels_ = nullptr;
    QList<QAction*> recent_items_;
    std::unique_ptr<QPrinter> printer_;
    Help_Viewer* help_viewer_ = nullptr;
    bool activating_ = false;             // our own activation of an MDI child is under way
    bool closing_allowed_ = false;        // the shutdown has run; the next close goes through
    RunStartDriver* run_start_ = nullptr; // the run start's machine; made at the first start
};
