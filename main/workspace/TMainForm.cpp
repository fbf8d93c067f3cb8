/*
 * Runs the main window: an MDI area holding up to six experiment windows plus one spare window,
 * the menus, tool bar and status bar, and a one-second timer. Construction builds the controls,
 * resets the globals and loads the stored settings before the timer starts. The first tick checks
 * for printers and starts the instrument connection, which enables the tool bar when done.
 * G().Slot_State (-1 meaning free), Forms().Exp_Windows and Window_Items are kept in step per
 * slot, and each window's Window-menu caption carries its slot digit as its fourth character.
 * Closing always goes through FormCloseQuery: unsaved windows, timers, remaining windows,
 * instrument, settings.
 */
#include "workspace/TMainForm.h"

#include "datafiles/File_Commands.h"
#include "datafiles/Mk7_Commands.h"
#include "datafiles/TECConvertF.h"
#include "instrument/Run_Gate_Refusal.h"
#include "instrument/TEng_TestF.h"
#include "instrument/TMR_WaitF.h"
#include "instrument/TManual_IOF.h"
#include "instrument/TRest_EF.h"
#include "instrument/TSqn_RunF.h"
#include "instrument/instrument_settings.h"
#include "instrument/link_hooks.h"
#include "instrument/receiver.h"
#include "instrument/run_sequencer.h"
#include "records/app_globals.h"
#include "records/command_window.h"
#include "records/golb_var.h"
#include "records/platform_paths.h"
#include "records/technique_table.h"
#include "workspace/App_Forms.h"
#include "workspace/Help_Viewer.h"
#include "workspace/Main_Widgets.h"
#include "workspace/Qt_Text.h"
#include "workspace/Settings_Store.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/TPeakF.h"
#include "workspace/Ui_Services.h"
#include "workspace/graph_geometry.h"
#include "workspace/window_layout.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <sys/stat.h>

const char* const TMainForm::Product_Web_Page = "https://www.orvo.com/quorvel/";

namespace {

// Every loop over experiment windows here covers slots 0 to 5; the spare window is reached through
// App_Globals::Spare_Slot instead.
constexpr int Window_Slots = 6; // experiment windows 0..5

// Paths handed to the system: the bytes of an 8-bit path as the file system names them.
QString os_path(const std::string& path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

// Something of that name is there (a file or a folder).
bool exists(const std::string& path) {
    struct stat st;
    // An empty path counts as absent without calling stat. Any entry that stat succeeds on counts
    // as present, whatever its kind.
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

// The time in the system's long format, without the time-zone name.
QString long_time_text() {
    const QLocale locale = QLocale::system();
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Removes each run of "t" (the time-zone placeholder) together with the blanks before it, then
    // trims the rest. Example: "h:mm:ss AP t" becomes "h:mm:ss AP".
    format.remove(QRegularExpression(QStringLiteral("\\s*t+")));
    return locale.toString(QTime::currentTime(), format.trimmed());
}

} // namespace

// The controls must exist before FormCreate, which hides COL_LED, disables SpeedBar and rebuilds
// the File menu. The timer starts last, so its first tick comes after construction is finished.
TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Orvo Quorvel"));
    setWindowIcon(Make_App_Icon());
    create_controls();
    FormCreate();
    Main_Timer->start();
}

TMainForm::~TMainForm() {
    // While this destructor runs the main window is still whole; its children (the experiment
    // windows among them) are destroyed after it has stopped being a main window.
    if (TPeakF* peak = PeakF()) peak->Main_Window_Closing(this);
}

// ---- controls ------------------------------------------------------------------------------

void TMainForm::create_controls() {
    // Experiment windows and the spare window are all sub-windows of this area, which scrolls when
    // they reach past its edges.
    mdi_area_ = new QMdiArea(this);
    mdi_area_->setObjectName(QStringLiteral("MDI_Area"));
    mdi_area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi_area_);
    // User activation reaches on_sub_window_activated; activation done by this class sets
    // activating_ first, so the slot ignores it.
    connect(mdi_area_, &QMdiArea::subWindowActivated, this, &TMainForm::on_sub_window_activated);

    create_menus();
    create_tool_bar();
    create_status_bar();

    Main_Timer = new QTimer(this);
    Main_Timer->setObjectName(QStringLiteral("Main_Timer"));
    // One tick a second, which is also how often the clock in panel 0 changes.
    Main_Timer->setInterval(1000);
    connect(Main_Timer, &QTimer::timeout, this, &TMainForm::Main_TimerTimer);
    // 1024 × 720, or less on a screen without that room: the status bar (the connection, a
    // run in progress) must show.
    const QScreen* s = screen();
    // With no screen known, a room of 1024 × 720 is assumed.
    const QRect room = s ? s->availableGeometry() : QRect(0, 0, 1024, 720);
    const window_layout::Box size = window_layout::Main_Window_Size(room.width(), room.height());
    resize(size.width, size.height);
}

void TMainForm::create_menus() {
    // Adds a menu action and connects it to a slot of this window. A shortcut is set only when one
    // is given.
    auto item = [this](QMenu* menu, QAction*& action, const char* name, const char* text, auto slot,
                       const QKeySequence& key = {}) {
        action = menu->addAction(QString::fromLatin1(text));
        action->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) action->setShortcut(key);
        connect(action, &QAction::triggered, this, slot);
    };
    auto menu = [](QMenu* parent_menu, QMenu*& sub, const char* name, const char* text) {
        sub = parent_menu->addMenu(QString::fromLatin1(text));
        sub->setObjectName(QString::fromLatin1(name));
    };
    auto top = [this](QMenu*& m, const char* name, const char* text) {
        m = menuBar()->addMenu(QString::fromLatin1(text));
        m->setObjectName(QString::fromLatin1(name));
    };

    top(File1, "File1", "&File");
    // F2 to F7 and F9 are bound to menu items below; the RUN button shares F5's slot through Run1.
    item(File1, New1, "New1", "&New", &TMainForm::New1Click, Qt::Key_F2);
    item(File1, Open1, "Open1", "&Open", &TMainForm::Open1Click, Qt::Key_F3);
    item(File1, Save1, "Save1", "&Save", &TMainForm::Save1Click, Qt::Key_F4);
    menu(File1, ReadORVMk7File1, "ReadORVMk7File1", "Read ORV Mk7 File");
    item(ReadORVMk7File1, asIUPAC1, "asIUPAC1", "as &IUPAC data file ", &TMainForm::asIUPAC1Click);
    item(ReadORVMk7File1, asPOLAROGRAPHIC1, "asPOLAROGRAPHIC1", "as &POLAROGRAPHIC data file",
         &TMainForm::asPOLAROGRAPHIC1Click);
    item(File1, TextOut1, "TextOut1", "&Convert to Text File", &TMainForm::TextOut1Click);
    menu(File1, Print1, "Print1", "&Print");
    item(Print1, All1, "All1", "&Both (Graph and Notes) ", &TMainForm::All1Click);
    item(Print1, Graph1, "Graph1", "&Graph Only", &TMainForm::Graph1Click);
    item(Print1, Notes2, "Notes2", "Save to P&DF ", &TMainForm::Notes2Click);
    item(File1, PrintSetup1, "PrintSetup1", "P&rint Setup...", &TMainForm::PrintSetup1Click);
    item(File1, Exit1, "Exit1", "&Exit", &TMainForm::Exit1Click);
    // With no recent files, the two separators rebuild_file_menu_tail adds end up next to each
    // other and show as one.
    File1->setSeparatorsCollapsible(true);

    top(Experiment1, "Experiment1", "&Experiment");
    item(Experiment1, Run1, "Run1", "&Run", &TMainForm::RunStopBtnClick, Qt::Key_F5);
    item(Experiment1, CellOff, "CellOff", "Cell &Off", &TMainForm::CellOffClick, Qt::Key_F9);
    item(Experiment1, SelectNEWExperiment1, "SelectNEWExperiment1", "&Select NEW Experiment",
         &TMainForm::SelectNEWExperiment1Click);
    item(Experiment1, ChangeParameters1, "ChangeParameters1", "C&hange Parameters",
         &TMainForm::ChangeParameters1Click, Qt::Key_F6);
    item(Experiment1, FileSubtraction1, "FileSubtraction1", "&File Subtraction",
         &TMainForm::FileSubtraction1Click);
    item(Experiment1, Notes1, "Notes1", "&Notes", &TMainForm::Notes1Click);
    item(Experiment1, ManualSettings1, "ManualSettings1", "S&etup / Manual Settings (I/O)",
         &TMainForm::ManualSettings1Click);
    item(Experiment1, MeasureEquilibriumPotential1, "MeasureEquilibriumPotential1",
         "Me&asure Equilibrium Potential", &TMainForm::MeasureEquilibriumPotential1Click);
    item(Experiment1, DLECEC1, "DLECEC1", "&Update Hardware", &TMainForm::DLECEC1Click);
    item(Experiment1, ReconnectQuorvel1, "ReconnectQuorvel1", "Reconnect &Quorvel",
         &TMainForm::ReconnectQuorvel1Click);
    item(Experiment1, ShowSendFiles1, "ShowSendFiles1", "ShowSendFiles",
         &TMainForm::ShowSendFiles1Click);
    // The check state starts from the instrument setting and is written back by
    // ShowSendFiles1Click on each toggle.
    ShowSendFiles1->setCheckable(true);
    ShowSendFiles1->setChecked(instrument::Instr().Show_Send_Files);

    top(GraphDisplay1, "GraphDisplay1", "&Graph-Display");
    item(GraphDisplay1, AutoZoom1, "AutoZoom1", "&Auto Zoom", &TMainForm::AutoZoom1Click);
    item(GraphDisplay1, ZoomOut1, "ZoomOut1", "&Zoom Out", &TMainForm::ZoomOut1Click);
    item(GraphDisplay1, ManualZoom1, "ManualZoom1", "&Manual Zoom", &TMainForm::ManualZoom1Click);
    item(GraphDisplay1, FileOverlay1, "FileOverlay1", "&File Overlay",
         &TMainForm::FileOverlay1Click);
    menu(GraphDisplay1, SmoothData1, "SmoothData1", "Smooth &Data");
    item(SmoothData1, N5ptsMPA1, "N5ptsMPA1", "&5 pts. MPA", &TMainForm::N5ptsMPA1Click);
    item(SmoothData1, N9ptsMPA1, "N9ptsMPA1", "&9 pts. MPA", &TMainForm::N9ptsMPA1Click,
         Qt::Key_F7);
    menu(GraphDisplay1, ChangeDisplayType1, "ChangeDisplayType1", "&Change Display Type");
    item(ChangeDisplayType1, IUPAC1, "IUPAC1", "&IUPAC", &TMainForm::IUPAC1Click);
    item(ChangeDisplayType1, POLAROGRAPHIC1, "POLAROGRAPHIC1", "POLAROGRAPHIC",
         &TMainForm::POLAROGRAPHIC1Click);
    menu(GraphDisplay1, Grid1, "Grid1", "&Grid");
    item(Grid1, ZeroLine1, "ZeroLine1", "&Zero Line", &TMainForm::ZeroLine1Click);
    item(Grid1, FullGrid1, "FullGrid1", "&Full Grid", &TMainForm::FullGrid1Click);
    item(Grid1, NoGrid1, "NoGrid1", "&No Grid", &TMainForm::NoGrid1Click);
    item(GraphDisplay1, ShowDataPoints1, "ShowDataPoints1", "&Show Data Points",
         &TMainForm::ShowDataPoints1Click);
    item(GraphDisplay1, CopytoClipBoard1, "CopytoClipBoard1", "C&opy to Clip-Board",
         &TMainForm::CopytoClipBoard1Click);
    item(GraphDisplay1, TextInfoRightColoum1, "TextInfoRightColoum1", "&Text Info (Right Column)",
         &TMainForm::TextInfoRightColoum1Click);
    item(GraphDisplay1, SelectColorsandFonts1, "SelectColorsandFonts1", "&Select Colors and Fonts",
         &TMainForm::SelectColorsandFonts1Click);

    top(Window1, "Window1", "&Window");
    item(Window1, TileHorizontal1, "TileHorizontal1", "Tile &Horizontal",
         &TMainForm::SB_Tile_HClick);
    item(Window1, TileVertical1, "TileVertical1", "Tile &Vertical", &TMainForm::SB_Tile_VClick);
    item(Window1, Cascade1, "Cascade1", "&Cascade", &TMainForm::SB_CascadeClick);
    // The Window menu now has four actions, three layouts and this separator. Rebuild_Window_Menu
    // keeps exactly those four and rebuilds every window item after them.
    Window1->addSeparator();

    top(Help1, "Help1", "&Help");
    item(Help1, About1, "About1", "&About", &TMainForm::About1Click);
    item(Help1, HelpOnFiles1, "HelpOnFiles1", "Help on &Files", &TMainForm::HelpOnFiles1Click);
    item(Help1, HelpOnLine1, "HelpOnLine1", "Help on &Line", &TMainForm::HelpOnLine1Click);
}

void TMainForm::create_tool_bar() {
    SpeedBar = new QToolBar(QStringLiteral("SpeedBar"), this);
    SpeedBar->setObjectName(QStringLiteral("SpeedBar"));
    SpeedBar->setMovable(false);
    SpeedBar->setFloatable(false);
    SpeedBar->setIconSize(QSize(24, 24));
    addToolBar(Qt::TopToolBarArea, SpeedBar);

    // Each tool button gets its hint as both tooltip and accessible name. Tab focus makes it
    // reachable from the keyboard without it taking focus on a click.
    auto button = [this](QToolButton*& b, const char* name, Tool_Icon icon, const char* hint,
                         auto slot) {
        b = new QToolButton(SpeedBar);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoRaise(true);
        b->setIcon(Make_Tool_Icon(icon));
        b->setToolTip(QString::fromLatin1(hint));
        b->setAccessibleName(QString::fromLatin1(hint));
        b->setFocusPolicy(Qt::TabFocus);
        connect(b, &QToolButton::clicked, this, slot);
        SpeedBar->addWidget(b);
    };
    button(SBtn_New, "SBtn_New", Tool_Icon::New, "New", &TMainForm::New1Click);
    button(SBtn_Open, "SBtn_Open", Tool_Icon::Open, "Open", &TMainForm::Open1Click);
    button(SBtn_Save, "SBtn_Save", Tool_Icon::Save, "Save", &TMainForm::Save1Click);
    // The Print button prints the graph only, as the Print menu's Graph Only item does.
    button(SB_Print, "SB_Print", Tool_Icon::Print, "Print", &TMainForm::Graph1Click);
    SpeedBar->addSeparator();
    button(SBGrid, "SBGrid", Tool_Icon::Grid, "Grid", &TMainForm::SBGridClick);
    button(SB_Tile_H, "SB_Tile_H", Tool_Icon::Tile_H, "Tile", &TMainForm::SB_Tile_HClick);
    button(SB_Tile_V, "SB_Tile_V", Tool_Icon::Tile_V, "Tile", &TMainForm::SB_Tile_VClick);
    button(SB_Cascade, "SB_Cascade", Tool_Icon::Cascade, "Cascade", &TMainForm::SB_CascadeClick);
    // Both tile buttons show the hint "Tile": a screen reader tells them apart by the items of
    // the Window menu they stand for.
    SB_Tile_H->setAccessibleName(QStringLiteral("Tile Horizontal"));
    SB_Tile_V->setAccessibleName(QStringLiteral("Tile Vertical"));
    SpeedBar->addSeparator();
    button(SBPara, "SBPara", Tool_Icon::Parameters, "Parameters",
           &TMainForm::ChangeParameters1Click);
    SpeedBar->addSeparator();

    // The lamp and the RUN button share one box so that the lamp can be shown and hidden
    // on its own. The lamp keeps its place while hidden: the RUN/STOP button never moves
    // under the pointer when an overload lights it.
    auto* run_box = new QWidget(SpeedBar);
    auto* run_layout = new QHBoxLayout(run_box);
    run_layout->setContentsMargins(4, 0, 4, 0);
    run_layout->setSpacing(6);
    COL_LED = new Led_Lamp(run_box);
    COL_LED->setObjectName(QStringLiteral("COL_LED"));
    COL_LED->setToolTip(QStringLiteral("Current Overload LED"));
    // Retaining the size when hidden keeps the lamp's space while COL_LED is invisible.
    QSizePolicy lamp_place = COL_LED->sizePolicy();
    lamp_place.setRetainSizeWhenHidden(true);
    COL_LED->setSizePolicy(lamp_place);
    run_layout->addWidget(COL_LED);
    RunStopBtn = new QToolButton(run_box);
    RunStopBtn->setObjectName(QStringLiteral("RunStopBtn"));
    RunStopBtn->setText(QStringLiteral("RUN"));
    RunStopBtn->setToolTip(QStringLiteral("to run the expriment or stop"));
    RunStopBtn->setToolButtonStyle(Qt::ToolButtonTextOnly);
    RunStopBtn->setFocusPolicy(Qt::TabFocus);
    QFont bold = RunStopBtn->font();
    bold.setBold(true);
    RunStopBtn->setFont(bold);
    RunStopBtn->setMinimumSize(64, 28);
    connect(RunStopBtn, &QToolButton::clicked, this, &TMainForm::RunStopBtnClick);
    run_layout->addWidget(RunStopBtn);
    SpeedBar->addWidget(run_box);

    // The expanding spacer pushes the run animation to the far end of the bar.
    auto* spacer = new QWidget(SpeedBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    SpeedBar->addWidget(spacer);
    ORV_Animate_E = new Run_Animation(SpeedBar);
    ORV_Animate_E->setObjectName(QStringLiteral("ORV_Animate_E"));
    SpeedBar->addWidget(ORV_Animate_E);
}

void TMainForm::create_status_bar() {
    StatusBar1 = statusBar();
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    // Three panels 150, 400 and 50 wide; panel 0 takes the clock text from each timer tick.
    panels_ = new Panel_Bar({150, 400, 50}, StatusBar1);
    panels_->setObjectName(QStringLiteral("StatusBar1_Panels"));
    StatusBar1->addWidget(panels_, 1);
    AButton1 = new QPushButton(StatusBar1);
    AButton1->setObjectName(QStringLiteral("AButton1"));
    // The Link button is only 1 × 3 pixels but is still reachable by keyboard and screen reader
    // through its accessible name; a click opens the link dialog.
    AButton1->setFixedSize(1, 3);
    AButton1->setAccessibleName(QStringLiteral("Link"));
    connect(AButton1, &QPushButton::clicked, this, &TMainForm::AButton1Click);
    StatusBar1->addPermanentWidget(AButton1);
}

// Set_Panel and Panel pass the index straight to the panel bar.
void TMainForm::Set_Panel(int index, const QString& text) {
    panels_->set_text(index, text);
}

QString TMainForm::Panel(int index) const {
    return panels_->text(index);
}

// ---- creation and settings -----------------------------------------------------------------

void TMainForm::FormCreate() {
    App_Globals& g = G();
    auto& instr = instrument::Instr();
    // Setting PDF_Form_Pending is the first thing done at creation.
    g.PDF_Form_Pending = true;
    // Has_Printer is found at the first main-timer tick (asking the print system takes
    // longer than showing the window); only the connection that tick starts reads it.

    g.Glob_Grid_Val = 0;
    // The defaults set from here up to the settings load are the starting values current_settings
    // hands to main_settings::Load.
    g.HCB9_Setting = 0;
    g.Eng_Mode = false;
    instr.PortNumber = 1;
    auto& folders = golb::Folders();
    // Start folder and working folder both begin as the current folder without its trailing slash.
    folders.Start_Folder = main_settings::Without_Slash(platform::Current_Folder());
    folders.WorkingDir = folders.Start_Folder;
    folders.Web_Path = main_settings::Default_Web_Path;
    g.Default_Display_Type = 0;
    instr.Exp_Cycle = 50;
    instr.Cell_Stand_Type = 0;
    instr.RDE_RPM = 0;
    instr.Relay_Bits = 0;
    // A Run_Slot of -1 means no window holds a run.
    g.Run_Slot = -1;
    // The overload lamp starts hidden; its place in the tool bar stays reserved.
    COL_LED->setVisible(false);
    // The recent list starts out default-constructed, and the File menu tail is built from it
    // before the stored settings replace it.
    Recent = main_settings::Recent_Files();
    rebuild_file_menu_tail();
    // Until the first connection attempt has finished the tool bar waits.
    SpeedBar->setEnabled(false);

    // Globals set after this call are not taken from the stored settings.
    Load_Settings_from_Registry();

    g.Para_OK = true;
    g.Spare_In_Use = false;
    g.New_Slot = -1;
    g.Active_Slot = -1;
    // Every slot, the spare one included, starts free (-1).
    g.Slot_State.fill(-1);
    instrument::Fill_Slot_Table(instr.Slot_Table);
    Link_Started = false;
    // Each slot's auxiliary data is released; Make_Spare_Window takes it again for the spare slot.
    for (int slot = 0; slot < App_Globals::Slot_Count; ++slot)
        g.Release_Aux_Data(slot);
}

namespace {

// Copies the globals that persist into a settings record. Saving uses this record, and loading
// uses it as the base the stored values go on.
main_settings::Main_Settings current_settings(const main_settings::Recent_Files& recent) {
    const App_Globals& g = G();
    const auto& folders = golb::Folders();
    main_settings::Main_Settings s;
    const auto& instr = instrument::Instr();
    s.PortNumber = instr.PortNumber;
    s.Eng_Mode = g.Eng_Mode;
    s.Web_Path = folders.Web_Path;
    s.WorkingDir = folders.WorkingDir;
    s.Exp_Cycle = instr.Exp_Cycle;
    s.Cell_Stand_Type = instr.Cell_Stand_Type;
    s.HCB9 = g.HCB9_Setting;
    s.Default_Display_Type = g.Default_Display_Type;
    s.Glob_Grid_Val = g.Glob_Grid_Val;
    s.Recent = recent;
    return s;
}

// The reverse of current_settings, except Recent, which the caller copies itself.
void apply_settings(const main_settings::Main_Settings& s) {
    App_Globals& g = G();
    auto& folders = golb::Folders();
    auto& instr = instrument::Instr();
    instr.PortNumber = s.PortNumber;
    g.Eng_Mode = s.Eng_Mode;
    folders.Web_Path = s.Web_Path;
    folders.WorkingDir = s.WorkingDir;
    instr.Exp_Cycle = s.Exp_Cycle;
    instr.Cell_Stand_Type = s.Cell_Stand_Type;
    g.HCB9_Setting = s.HCB9;
    g.Default_Display_Type = s.Default_Display_Type;
    g.Glob_Grid_Val = s.Glob_Grid_Val;
}

} // namespace

void TMainForm::Load_Settings_from_Registry() {
    // The load starts from the values as they are now, which at creation are the defaults set in
    // FormCreate.
    auto s = current_settings(Recent);
    {
        const Settings_Store store;
        // Reads one stored value by name. A null QString means the name is not stored and becomes
        // nullopt, which differs from an empty value.
        auto read = [&store](const std::string& name) -> std::optional<std::string> {
            const QString value = store.read(To_Q(name));
            if (value.isNull()) return std::nullopt;
            // A value that is not a path is returned as its UTF-8 text.
            if (!main_settings::Is_Path_Value(name)) return To_S(value);
            // A path whose bytes are not UTF-8 was kept as those bytes.
            if (auto bytes = store.read_path_bytes(To_Q(name))) return bytes;
            // Earlier builds kept a path as its bytes read as Latin-1: such a value is taken
            // that way when only that reading names something that exists.
            const std::string path = Path_Of(value);
            const std::string earlier = To_S(value);
            // The second reading is used only when it differs from Path_Of's result, turns back
            // into the same stored text, and names something while Path_Of's result does not. In
            // every other case Path_Of's result is returned.
            if (earlier != path && To_Q(earlier) == value && !exists(path) && exists(earlier))
                return earlier;
            return path;
        };
        main_settings::Load(s, read, platform::File_Exists, golb::Folders().Start_Folder);
    }
    // Globals are set only after the store is closed; the recent list and the File menu follow.
    apply_settings(s);
    Recent = s.Recent;
    rebuild_file_menu_tail();

    auto& folders = golb::Folders();
    // A working folder that cannot be made current falls back to the start folder.
    if (!main_settings::Set_Current_Folder(folders.WorkingDir)) {
        folders.WorkingDir = folders.Start_Folder;
        main_settings::Set_Current_Folder(folders.WorkingDir);
    }
}

void TMainForm::Save_Settings_to_Registry() {
    // FormCloseQuery waits on this flag, pumping events, until the write has finished.
    Settings_Saving = true;
    auto s = current_settings(Recent);
    // Save turns the record into name and value pairs; afterwards the record's port number is
    // copied back to the instrument.
    const auto values = main_settings::Save(s);
    instrument::Instr().PortNumber = s.PortNumber;
    Settings_Store store;
    for (const auto& [name, value] : values) {
        // A path value is written as the file system's bytes; any other value as text.
        if (main_settings::Is_Path_Value(name))
            store.write_path(To_Q(name), value); // the file system's bytes, exactly
        else
            store.write(To_Q(name), To_Q(value));
    }
    store.flush();
    Settings_Saving = false;
}

void TMainForm::Add_Work_Files(const std::string& path, int16_t tech) {
    // The File menu is rebuilt only when Add reports that the list changed.
    if (Recent.Add(path, tech)) rebuild_file_menu_tail();
}

void TMainForm::rebuild_file_menu_tail() {
    // Everything after Print Setup is taken off: separators, recent items and Exit. The rebuilt
    // tail is a separator, one item per recent file, another separator and Exit.
    const QList<QAction*> actions = File1->actions();
    const qsizetype from = actions.indexOf(PrintSetup1) + 1;
    for (qsizetype i = from; i < actions.size(); ++i) {
        QAction* a = actions[i];
        File1->removeAction(a);
        // Exit is kept for re-adding. Other actions are freed with deleteLater, so one removed
        // while its own handler is running is not deleted under it.
        if (a != Exit1) a->deleteLater();
    }
    recent_items_.clear();
    File1->addSeparator();
    for (const std::string& path : Recent.Entries()) {
        // The caption is the path as the file system names it, a "&" doubled so that it
        // shows as itself; the item's data keeps the path's own bytes.
        QString caption = Path_Text(path);
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* a = File1->addAction(caption);
        a->setData(Path_Text(path));
        connect(a, &QAction::triggered, this, &TMainForm::WFIle_Handler);
        recent_items_.append(a);
    }
    File1->addSeparator();
    File1->addAction(Exit1);
}

// ---- windows -------------------------------------------------------------------------------

bool TMainForm::Can_we_have_a_New_Window() {
    // Picks the lowest free slot among 0 to 5 as New_Slot; for example, slots 0 and 1 taken gives
    // slot 2. When all six are taken, New_Slot is -1 and the user is told.
    App_Globals& g = G();
    for (int slot = 0; slot < Window_Slots; ++slot) {
        if (g.Slot_State[static_cast<size_t>(slot)] == -1) {
            g.New_Slot = static_cast<int16_t>(slot);
            return true;
        }
    }
    g.New_Slot = -1;
    Ui().message(Msg_Kind::Information,
                 QStringLiteral("Only ") + QStringLiteral("6") +
                     QStringLiteral(" data windows can be open at one time."));
    return false;
}

bool TMainForm::Create_New(int16_t tech, bool show_parameters, const std::string& name) {
    App_Globals& g = G();
    // New_Tech is set even when no slot is free and no window is made.
    g.New_Tech = tech;
    if (!Can_we_have_a_New_Window()) return false;
    const int16_t slot = g.New_Slot;
    const auto s = static_cast<size_t>(slot);

    auto* w = new TChild_ExpF();
    Forms().Exp_Windows[s] = w;
    g.Stand_Params[s] = New_Window_Stand_Params();
    g.Active_Slot = slot;
    g.Slot_State[s] = slot;
    w->EXParameters.Tech = tech;
    // Without a name, the file is called Test plus the slot number from 1, plus the technique's
    // extension; slot 2 gives Test3 with that extension.
    w->EXParameters.File_Name =
        name.empty() ? "Test" + std::to_string(slot + 1) + "." + technique::row(tech).extension
                     : name;
    w->Slot = slot;
    const std::string number = std::to_string(slot + 1);
    w->setWindowTitle(Path_Text("CW" + number + " - " + w->EXParameters.File_Name));

    // The menu caption is "CW&" + number + " - " + name, so for slot 2 it reads "CW&3 - …". The
    // "&" makes the digit the mnemonic and puts it at index 3, where MyPopupHandler and
    // Remove_Window_Item look for it.
    auto* item =
        new QAction(Path_Text("CW&" + number + " - " + w->EXParameters.File_Name), Window1);
    item->setCheckable(true);
    connect(item, &QAction::triggered, this, &TMainForm::MyPopupHandler);
    Window1->addAction(item);
    Window_Items[s] = item;

    // Each new window one step on from the last, wholly inside the area (before the main
    // window is first shown its area is not laid out yet: the window's own size stands in).
    const QSize area = mdi_area_->isVisible() ? mdi_area_->viewport()->size() : size();
    // The new window's place depends on how many windows are shown and not minimized.
    const window_layout::Box place = window_layout::New_Window(
        static_cast<int>(shown_windows().size()), area.width(), area.height());
    // Adding and activating the window happen under activating_, so on_sub_window_activated
    // ignores them; FormActivate is then called once, directly.
    activating_ = true;
    mdi_area_->addSubWindow(w);
    w->setGeometry(place.x, place.y, place.width, place.height);
    w->show();
    mdi_area_->setActiveSubWindow(w);
    activating_ = false;
    w->FormActivate();
    // An open experiment-type dialog is hidden once the window exists.
    if (auto* tree = Forms().Get_Exp_TypeF.dialog(); tree && tree->isVisible()) tree->hide();

    // The technique's parameter dialog opens modally while a Window_Hold on the new window exists.
    // Its Values_to_Label and SBApplyClick hooks run first, each only if it is set. A technique
    // with no dialog shows nothing.
    if (show_parameters) {
        const Window_Hold hold(g, w);
        if (const Technique_Dialog* dialog = Technique_Dialog_Of(tech)) {
            if (dialog->Values_to_Label) dialog->Values_to_Label();
            if (dialog->SBApplyClick) dialog->SBApplyClick();
            Ui().show_modal(*dialog->Form);
        }
    }
    return true;
}

bool TMainForm::Make_Spare_Window(const QString& caption, int16_t& kept_slot) {
    App_Globals& g = G();
    // Only one spare window can exist; a second request does nothing and returns false.
    if (g.Spare_In_Use) return false;
    g.Spare_In_Use = true;
    // The active slot is kept in the caller's variable before the spare becomes active.
    kept_slot = g.Active_Slot;
    g.Active_Slot = App_Globals::Spare_Slot;
    auto* w = new TChild_ExpF();
    Forms().Exp_Windows[App_Globals::Spare_Slot] = w;
    // The frame gets only the title hint among its customized hints.
    w->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    w->setWindowTitle(caption);
    w->Slot = App_Globals::Spare_Slot;
    g.Slot_State[App_Globals::Spare_Slot] = App_Globals::Spare_Slot;
    // The spare gets no Window-menu item; its slot state and its auxiliary data are set here.
    g.Take_Aux_Data(App_Globals::Spare_Slot);
    activating_ = true;
    mdi_area_->addSubWindow(w);
    // The spare window is shown only as a minimized sub-window.
    w->showMinimized();
    activating_ = false;
    return true;
}

// Brings the window forward as Show_Window does, then calls FormActivate on it.
void TMainForm::Activate_Window(int slot) {
    TChild_ExpF* w = Exp_Window(slot);
    if (!w) return;
    Show_Window(slot);
    w->FormActivate();
}

// Restores a minimized window and makes it the active sub-window without running FormActivate,
// since activating_ hides the activation from on_sub_window_activated.
void TMainForm::Show_Window(int slot) {
    TChild_ExpF* w = Exp_Window(slot);
    if (!w) return;
    activating_ = true;
    if (w->isMinimized()) w->showNormal();
    mdi_area_->setActiveSubWindow(w);
    activating_ = false;
}

bool TMainForm::Remove_Window_Item(int slot) {
    // Slot 4 gives the digit '5', which matches the caption "CW&5 - …" at index 3. Only the first
    // matching item is removed, and any Window_Items entry pointing at it is cleared.
    const QChar digit(static_cast<char16_t>(u'1' + slot));
    for (QAction* item : Window1->actions()) {
        const QString caption = item->text();
        if (item->isSeparator() || caption.size() < 4 || caption.at(3) != digit) continue;
        for (QAction*& kept : Window_Items)
            if (kept == item) kept = nullptr;
        Window1->removeAction(item);
        item->deleteLater();
        return true;
    }
    return false;
}

void TMainForm::Rebuild_Window_Menu() {
    if (!Window1) return;
    const QList<QAction*> actions = Window1->actions();
    // Actions from index 4 on are window items; the first four (three layouts and the separator)
    // stay.
    for (qsizetype i = 4; i < actions.size(); ++i) {
        Window1->removeAction(actions[i]);
        actions[i]->deleteLater();
    }
    Window_Items.fill(nullptr);
    for (int slot = 0; slot < static_cast<int>(Window_Items.size()); ++slot) {
        const TChild_ExpF* w = Exp_Window(slot);
        // Only slots with a window that is not free get an item, in slot order.
        if (!w || G().Slot_State[static_cast<size_t>(slot)] == -1) continue;
        // Here the caption comes from the window's data path, with each "&" doubled; Create_New
        // uses the file name instead.
        QString path = file_commands::Path_Text(w->Data_Path);
        path.replace(QLatin1Char('&'), QStringLiteral("&&"));
        auto* item = new QAction(QStringLiteral("CW&%1 - ").arg(slot + 1) + path, Window1);
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, &TMainForm::MyPopupHandler);
        Window1->addAction(item);
        Window_Items[static_cast<size_t>(slot)] = item;
    }
}

void TMainForm::on_sub_window_activated(QMdiSubWindow* window) {
    // Activation is ignored when this class caused it. It is also ignored for anything that is not
    // an experiment window in its slot, for the spare window, and for the slot that is already
    // active.
    if (activating_) return;
    auto* w = qobject_cast<TChild_ExpF*>(window);
    if (!w || w->Slot == App_Globals::Spare_Slot || Exp_Window(w->Slot) != w) return;
    if (G().Active_Slot == w->Slot) return;
    w->FormActivate();
}

bool TMainForm::close_window(int slot) {
    TChild_ExpF* w = Exp_Window(slot);
    // A missing window counts as closed; otherwise the result is whatever the window's close
    // returned.
    return !w || w->close();
}

// True while a run is active and the active window is the run's window; nothing is shown to the
// user.
bool TMainForm::Refused_While_Running() {
    const App_Globals& g = G();
    return g.Run_Active && g.Active_Slot == g.Run_Slot;
}

bool TMainForm::Refused_While_In_Hand() {
    return Refused_While_Run_In_Hand();
}

bool TMainForm::Refused_Own_Run_In_Hand() {
    const App_Globals& g = G();
    // Refuses, with a message, only when the active window holds the run and run_in_hand reports
    // it held.
    if (g.Active_Slot < 0 || g.Active_Slot != g.Run_Slot || !instrument::run_in_hand(g))
        return false;
    Ui().message(Msg_Kind::Information, QString::fromLatin1(instrument::text_run_in_hand));
    return true;
}

// Gives the same refusal as Refused_While_Running, and also tells the user.
bool TMainForm::Refused_While_Running_Said() {
    if (!Refused_While_Running()) return false;
    Ui().message(Msg_Kind::Information, QString::fromLatin1(instrument::text_run_in_hand));
    return true;
}

// True when no experiment window is active.
bool TMainForm::Needs_A_Window() {
    return G().Active_Slot < 0;
}

namespace {

// Looks up the window of the active slot; callers still check for null.
TChild_ExpF* active_window() {
    return Exp_Window(G().Active_Slot);
}

} // namespace

// ---- menus and tool bar ----------------------------------------------------------------------

void TMainForm::New1Click() {
    // The experiment-type dialog is shown, raised and focused, if it exists.
    if (auto* tree = Forms().Get_Exp_TypeF.dialog()) {
        tree->show();
        tree->raise();
        tree->activateWindow();
    }
}

void TMainForm::SelectNEWExperiment1Click() {
    New1Click();
}

// Opening and saving are the data-file commands; reading the earlier analyzers' files, the
// Mk7 commands.
void TMainForm::Open1Click() {
    file_commands::Open1Click();
}

void TMainForm::Save1Click() {
    file_commands::Save1Click();
}

void TMainForm::asIUPAC1Click() {
    mk7_commands::Read_Mk7File(true);
}
void TMainForm::asPOLAROGRAPHIC1Click() {
    mk7_commands::Read_Mk7File(false);
}

void TMainForm::TextOut1Click() {
    // Conversion is refused while the overlay is showing. The spare window is made only if none
    // exists, keeping the active slot in Saved_Slot, and the converter then opens modally.
    if (Overlay_Showing() || Refused_While_In_Hand()) return;
    QDialog* form = Forms().ECConvertF.dialog();
    if (!form) return;
    if (!G().Spare_In_Use) Make_Spare_Window(QStringLiteral("Convert .."), G().Saved_Slot);
    Ui().show_modal(*form);
}

void TMainForm::PrintSetup1Click() {
    Ui().printer_setup(printer());
}

QPrinter& TMainForm::printer() {
    // At the printer's own resolution: the printed page is laid out in its real units.
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

void TMainForm::Exit1Click() {
    close();
}

// During a run, the run is stopped before the cell is switched off. With no run, the cell-off is
// refused if a run is held; otherwise it is sent.
void TMainForm::CellOffClick() {
    const App_Globals& g = G();
    if (g.Run_Active) {
        // The run would go on recording a dead cell and end as a normal run: it is stopped
        // through the stop path, and its log says why.
        if (TChild_ExpF* w = Exp_Window(g.Run_Slot); w && w->Memo1)
            w->Memo1->appendPlainText(QStringLiteral("Cell Off: Stop Run"));
        // The stop goes through the same slot as the RUN button.
        RunStopBtnClick();
    } else if (Refused_While_In_Hand()) {
        return;
    }
    Send_Cell_Off();
}

void TMainForm::ChangeParameters1Click() {
    // Needs an active window that does not hold a held run.
    if (Needs_A_Window() || Refused_Own_Run_In_Hand()) return;
    TChild_ExpF* w = active_window();
    if (!w) return;
    // The experiment-type dialog is hidden so it does not sit next to the parameters dialog.
    if (auto* tree = Forms().Get_Exp_TypeF.dialog(); tree && tree->isVisible()) tree->hide();
    const Window_Hold hold(G(), w);
    if (const Technique_Dialog* dialog = Technique_Dialog_Of(w->EXParameters.Tech))
        Ui().show_modal(*dialog->Form);
}

void TMainForm::ManualSettings1Click() {
    // Refused with a message while the active window is running.
    if (Refused_While_Running_Said()) return;
    if (TManual_IOF* f = Manual_IOF()) Ui().show_modal(*f);
}

void TMainForm::MeasureEquilibriumPotential1Click() {
    // Needs an open instrument and no run held.
    if (!Instrument_Open() || Refused_While_In_Hand()) return;
    Start_Open_Circuit();
}

void TMainForm::DLECEC1Click() {
    if (!Instrument_Open() || Refused_While_In_Hand()) return;
    const std::string folder = platform::Program_Folder();
    // The current folder is set to the program folder before the updater is looked for there.
    main_settings::Set_Current_Folder(folder);
    const std::string updater = folder + "Firmlift";
    const QString program = os_path(updater);
    // A file the system cannot run is as good as none: finding that out only after the
    // shutdown would end the program with no updater started.
    if (!platform::File_Exists(updater) || !QFileInfo(program).isExecutable()) {
        Ui().message(Msg_Kind::Information,
                     QStringLiteral("Can not find \"") + program + QStringLiteral("\" file"));
        return;
    }
    // FormCloseQuery sets this flag; if any window refuses to close, the program stays open and no
    // updater is started.
    Can_Close_Update = false;
    FormCloseQuery(Can_Close_Update);
    if (!Can_Close_Update) return;
    // The shutdown has run (windows, instrument, settings): the program ends either way, but
    // says so when the updater did not start.
    if (!Start_Program(program, {}))
        Ui().message(Msg_Kind::Error,
                     QStringLiteral("Can not start \"") + program + QStringLiteral("\""));
    // With the query already done, closeEvent accepts at once rather than asking again.
    closing_allowed_ = true;
    close();
}

void TMainForm::ReconnectQuorvel1Click() {
    if (Refused_While_In_Hand()) return;
    link_hooks().reconnect();
}

void TMainForm::ShowSendFiles1Click() {
    instrument::Instr().Show_Send_Files = ShowSendFiles1->isChecked();
}

namespace {

// The zoom commands work on the current's counts: they leave a transformed view (the CA and
// MCCA views, the CV and MCCV semi views) alone.
TChild_ExpF* zoomable_window() {
    TChild_ExpF* w = active_window();
    if (!w || In_Transformed_View(*w)) return nullptr;
    return w;
}

} // namespace

// Auto-zoom is refused during the active window's run, without a window, or in a transformed view.
void TMainForm::AutoZoom1Click() {
    if (Refused_While_Running() || Needs_A_Window()) return;
    if (TChild_ExpF* w = zoomable_window()) w->Auto_Zoom();
}

void TMainForm::ZoomOut1Click() {
    TChild_ExpF* w = active_window();
    // Zoom-out is allowed during the active window's run only for the MCA technique. Example: a
    // running CV window is refused, a running MCA window is not.
    const bool mca = w && w->EXParameters.Tech == golb::Tech_MCA;
    if ((Refused_While_Running() && !mca) || Needs_A_Window()) return;
    if ((w = zoomable_window())) w->Zoom_Out();
}

// The manual-zoom dialog opens modally while a Window_Hold on the active window exists.
void TMainForm::ManualZoom1Click() {
    if (Refused_While_Running() || Needs_A_Window()) return;
    TChild_ExpF* w = zoomable_window();
    if (!w) return;
    const Window_Hold hold(G(), w);
    if (QDialog* form = Forms().KBDZF.dialog()) Ui().show_modal(*form);
}

void TMainForm::FileOverlay1Click() {
    // Refused when the spare window is already in use. The active slot is kept in
    // Overlay_Saved_Slot before the overlay dialog opens.
    if (G().Spare_In_Use || Refused_While_In_Hand()) return;
    QDialog* form = Forms().OverlayF.dialog();
    if (!form) return;
    Make_Spare_Window(QStringLiteral("Overlay .."), G().Overlay_Saved_Slot);
    Ui().show_modal(*form);
}

void TMainForm::N5ptsMPA1Click() {
    if (Refused_While_Running() || Needs_A_Window()) return;
    // The argument and the point count agree as 2×n+1: 2 gives 5 points, 4 gives 9.
    if (TChild_ExpF* w = active_window()) w->Smooth_MPA(2);
}

void TMainForm::N9ptsMPA1Click() {
    if (Refused_While_Running() || Needs_A_Window()) return;
    if (TChild_ExpF* w = active_window()) w->Smooth_MPA(4);
}

namespace {

// The sign convention of the active window: nothing for CP, OP and DSCP, for CV showing a
// transformed view, and when the window has the convention already.
void change_display_type(int16_t sign) {
    // Callers pass -1 for IUPAC and 1 for polarographic.
    if (TMainForm::Needs_A_Window() || TMainForm::Refused_While_Running()) return;
    TChild_ExpF* w = active_window();
    if (!w) return;
    const int16_t tech = w->EXParameters.Tech;
    // Techniques whose Y axis is potential keep their convention.
    if (technique::has(tech, technique::Potential_Y)) return;
    if (tech == golb::Tech_CV && w->CVParameters.View != 0) return;
    // The display convention is applied again only when the sign actually changes.
    if (w->EXParameters.Sign == sign) return;
    w->EXParameters.Sign = sign;
    w->Apply_Display_Convention();
}

void set_grid(int16_t mode) {
    if (TMainForm::Refused_While_Running() || TMainForm::Needs_A_Window()) return;
    TChild_ExpF* w = active_window();
    if (!w) return;
    // The grid mode goes to the window and to the global value that is saved with the settings;
    // the window is then redrawn.
    w->Grid_Mode = mode;
    G().Glob_Grid_Val = mode;
    w->FormShow();
}

} // namespace

void TMainForm::IUPAC1Click() {
    change_display_type(-1);
}
void TMainForm::POLAROGRAPHIC1Click() {
    change_display_type(1);
}
// Grid modes: 2 zero line, 1 full grid, 0 none.
void TMainForm::ZeroLine1Click() {
    set_grid(2);
}
void TMainForm::FullGrid1Click() {
    set_grid(1);
}
void TMainForm::NoGrid1Click() {
    set_grid(0);
}

void TMainForm::SBGridClick() {
    if (Needs_A_Window()) return;
    TChild_ExpF* w = active_window();
    if (!w) return;
    // Cycles 0 → 1 → 2 → 0, that is none, full, zero line, none. Unlike the Grid menu items, it is
    // not refused during a run.
    w->Grid_Mode = static_cast<int16_t>((w->Grid_Mode + 1) % 3);
    G().Glob_Grid_Val = w->Grid_Mode;
    w->FormShow();
}

void TMainForm::ShowDataPoints1Click() {
    if (Refused_While_Running() || Needs_A_Window()) return;
    TChild_ExpF* w = active_window();
    if (!w) return;
    const int16_t tech = w->EXParameters.Tech;
    // Points are not toggled for CA or MCCA while their Reg_On is nonzero.
    if (tech == golb::Tech_CA && w->CAParameters.Reg_On != 0) return;
    if (tech == golb::Tech_MCCA && w->MCCAParameters.Reg_On != 0) return;
    w->Show_Points = !w->Show_Points;
    w->FormShow();
}

void TMainForm::CopytoClipBoard1Click() {
    if (Refused_While_Running() || Needs_A_Window()) return;
    // Copies the window's Plot_Bitmap to the clipboard as an image.
    if (TChild_ExpF* w = active_window()) QApplication::clipboard()->setImage(w->Plot_Bitmap);
}

void TMainForm::TextInfoRightColoum1Click() {
    if (Refused_While_Running() || Needs_A_Window()) return;
    TChild_ExpF* w = active_window();
    if (!w) return;
    // The flag is flipped first; Toggle_Log then acts on the new value.
    w->Show_Log = !w->Show_Log;
    w->Toggle_Log();
}

void TMainForm::SelectColorsandFonts1Click() {
    if (Refused_While_Running() || Needs_A_Window()) return;
    // The colors and fonts dialog opens modally while a Window_Hold on the active window exists.
    const Window_Hold hold(G(), active_window());
    if (QDialog* dialog = Forms().CFLF.dialog()) Ui().show_modal(*dialog);
}

void TMainForm::tile(Qt::Orientation orientation) {
    // Windows are taken in creation order, only those visible and not minimized.
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : mdi_area_->subWindowList(QMdiArea::CreationOrder))
        if (w->isVisible() && !w->isMinimized()) windows.append(w);
    if (windows.isEmpty()) return;
    const QRect area = mdi_area_->viewport()->rect();
    // Integer division makes the pieces add up exactly to the area. Example: a height of 700 and 3
    // windows give tops 0, 233 and 466, with heights 233, 233 and 234.
    const int n = static_cast<int>(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* w = windows[i];
        // A maximized window is restored first, otherwise the new geometry would not hold.
        if (w->isMaximized()) w->showNormal();
        if (orientation == Qt::Vertical) { // one above the other, each the full width
            const int top = area.height() * i / n, bottom = area.height() * (i + 1) / n;
            w->setGeometry(0, top, area.width(), bottom - top);
        } else { // side by side, each the full height
            const int left = area.width() * i / n, right = area.width() * (i + 1) / n;
            w->setGeometry(left, 0, right - left, area.height());
        }
    }
}

// "Tile Horizontal" stacks the windows as full-width strips, which is the Qt::Vertical branch of
// tile; "Tile Vertical" places them side by side.
void TMainForm::SB_Tile_HClick() {
    tile(Qt::Vertical);
}
void TMainForm::SB_Tile_VClick() {
    tile(Qt::Horizontal);
}
void TMainForm::SB_CascadeClick() {
    // Each window as large as the cascade lets it be, so every plot stays readable; the
    // stacking and the active window stay as they were.
    const QList<QMdiSubWindow*> windows = shown_windows();
    if (windows.isEmpty()) return;
    const QRect area = mdi_area_->viewport()->rect();
    // One box per shown window, handed out in stacking order.
    const std::vector<window_layout::Box> boxes =
        window_layout::Cascade(static_cast<int>(windows.size()), area.width(), area.height());
    for (qsizetype i = 0; i < windows.size(); ++i) {
        QMdiSubWindow* w = windows[i];
        if (w->isMaximized()) w->showNormal();
        const window_layout::Box& b = boxes[static_cast<size_t>(i)];
        w->setGeometry(b.x, b.y, b.width, b.height);
        // Raising each window bottom to top leaves the stacking as it was.
        w->raise();
    }
}

// Returns windows that are visible and not minimized, in stacking order, bottom to top.
QList<QMdiSubWindow*> TMainForm::shown_windows() const {
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : mdi_area_->subWindowList(QMdiArea::StackingOrder))
        if (w->isVisible() && !w->isMinimized()) windows.append(w);
    return windows;
}

void TMainForm::MyPopupHandler() {
    auto* item = qobject_cast<QAction*>(sender());
    if (!item) return;
    const QString caption = item->text();
    if (caption.size() < 4) return;
    // Reads the slot digit at index 3 of the caption: "CW&4 - …" gives slot 3. A non-digit gives
    // -2, which is rejected.
    const int slot = caption.at(3).digitValue() - 1;
    if (slot < 0 || slot >= Window_Slots || !Exp_Window(slot)) return;
    Activate_Window(slot);
}

void TMainForm::HelpOnFiles1Click() {
    Get_Help(1);
}
void TMainForm::HelpOnLine1Click() {
    Get_Help(0);
}

// The local help page is html/index.html under the program's files.
std::string TMainForm::Help_Page() {
    return platform::Program_File("html/index.html");
}

// Kind 1 shows the local pages in the program's own viewer, kind 0 opens the web page, and any
// other kind does nothing.
void TMainForm::Get_Help(int16_t kind) {
    if (kind == 1) {
        // The local pages are ours, in Qt's HTML subset: the program shows them itself.
        const std::string page = Help_Page();
        if (!platform::File_Exists(page)) {
            Ui().message(Msg_Kind::Information,
                         QStringLiteral("Can not find the help page \"%1\"").arg(os_path(page)));
            return;
        }
        // The viewer is created once; links it cannot show go to the desktop's opener.
        if (!help_viewer_) {
            help_viewer_ = new Help_Viewer(this);
            help_viewer_->Open_External = [this](const QUrl& url) { Open_Url(url); };
        }
        help_viewer_->Show_Page(os_path(page));
        return;
    }
    if (kind != 0) return;
    auto& folders = golb::Folders();
    const QString page = QString::fromLatin1(Product_Web_Page);
    // The desktop opens the page, unless the settings name a browser the user chose.
    const bool own_browser = folders.Web_Path != main_settings::Default_Web_Path &&
                             platform::File_Exists(folders.Web_Path);
    // Only when a browser of the user's own choosing exists is the desktop skipped; otherwise the
    // desktop is tried first.
    if (!own_browser && Open_Url(QUrl(page))) return;
    // The user is asked for a browser only when the stored one does not exist.
    if (!platform::File_Exists(folders.Web_Path)) {
        // Nothing on this system opens web pages: the user names the browser, once.
        const QString title = QStringLiteral("Please select your Web Browser");
        Ui().message(Msg_Kind::Information, title);
        File_Dialog_Request request;
        request.title = title;
        request.folder = QStringLiteral("/usr/bin");
        request.filters = {QStringLiteral("All files (*)")};
        if (!Ui().open_file(request)) {
            // Cancelling clears the stored browser, so the next request asks again.
            folders.Web_Path.clear();
            return;
        }
        // The chosen name is kept as the file system's bytes.
        const QByteArray chosen = QFile::encodeName(request.file_name);
        folders.Web_Path.assign(chosen.constData(), static_cast<size_t>(chosen.size()));
    }
    // The page address goes to the browser as its only argument.
    Start_Program(os_path(folders.Web_Path), {page});
}

void TMainForm::AButton1Click() {
    link_hooks().show_dialog();
}

// The recent-file action that was triggered is handed to the data-file commands along with the
// list.
void TMainForm::WFIle_Handler() {
    file_commands::WFIle_Handler(Recent, qobject_cast<QAction*>(sender()));
}

void TMainForm::Sq_Run_New_Method() {
    const App_Globals& g = G();
    // Refused while the spare window is active or the overlay is showing, when a run is held, or
    // when there is no sequence dialog.
    if (g.Active_Slot == App_Globals::Spare_Slot || Overlay_Showing()) return;
    if (Refused_While_In_Hand() || !Sqn_RunF()) return;
    // Each unsaved window, from slot 5 down to 0, is asked about in turn. A Yes activates the
    // window and saves it; a No leaves it unsaved.
    for (int slot = Window_Slots - 1; slot >= 0; --slot) {
        TChild_ExpF* w = Exp_Window(slot);
        if (!w || !w->EXParameters.Unsaved) continue;
        const QString text =
            QStringLiteral("CW%1 - Do you wish to save this data file?").arg(slot + 1);
        if (Ui().question(text, false) == Answer::Yes) {
            Activate_Window(slot);
            Save1Click();
        }
    }
    // The experiment-type dialog is closed before the new sequence is set up.
    if (auto* tree = Forms().Get_Exp_TypeF.dialog(); tree && tree->isVisible()) tree->close();
    Show_New_Sequence();
}

// ---- timer and shutdown --------------------------------------------------------------------

void TMainForm::Main_TimerTimer() {
    // The clock text is refreshed on every tick.
    Set_Panel(0, long_time_text());
    // The first tick alone looks for printers and starts the connection; the tool bar is enabled
    // when the connection attempt calls back.
    if (!Link_Started) {
        Link_Started = true;
        G().Has_Printer = !QPrinterInfo::availablePrinters().isEmpty();
        link_hooks().start_connection([this] { SpeedBar->setEnabled(true); });
    }
    // The manual settings that would change a run follow the run's start and end.
    if (TManual_IOF* f = Manual_IOF(); f && f->isVisible()) f->Show_Run_State();
    // The animation plays while a run or an OCP or accessory measurement is going on. Otherwise it
    // stops and the RUN tooltip goes back to "Start Run".
    if (G().Run_Active || Measurement_Busy()) {
        ORV_Animate_E->Play();
    } else {
        ORV_Animate_E->Stop();
        RunStopBtn->setToolTip(QStringLiteral("Start Run"));
    }
}

void TMainForm::FormCloseQuery(bool& CanClose) {
    App_Globals& g = G();
    // CanClose stays false on every early return; Close_Refused is reset here and checked after
    // each window closes.
    CanClose = false;
    g.Close_Refused = false;

    // Windows holding unsaved work first, each asking to be saved; one refusal keeps the
    // program open.
    for (int slot = Window_Slots - 1; slot >= 0; --slot) {
        TChild_ExpF* w = Exp_Window(slot);
        if (!w || g.Slot_State[static_cast<size_t>(slot)] == -1 || !w->EXParameters.Unsaved)
            continue;
        // Each unsaved window is made active before closing, so the save question concerns the
        // window the user sees. One refusal stops the whole shutdown with the timer still running.
        Activate_Window(slot);
        close_window(slot);
        if (g.Close_Refused) return;
    }

    // Timers stop only after every unsaved window has agreed to close.
    Main_Timer->stop();
    Stop_Other_Timers();

    // The remaining windows, already saved, close next, again from slot 5 down.
    for (int slot = Window_Slots - 1; slot >= 0; --slot) {
        TChild_ExpF* w = Exp_Window(slot);
        if (w && g.Slot_State[static_cast<size_t>(slot)] != -1 && !w->EXParameters.Unsaved)
            close_window(slot);
    }

    bool all_free = true;
    for (int slot = 0; slot < Window_Slots; ++slot)
        all_free = all_free && g.Slot_State[static_cast<size_t>(slot)] == -1;

    // The instrument is closed only if all six slots are free; a window still holding its slot
    // leaves it open.
    if (all_free) Close_Instrument();
    link_hooks().stop_sequencer();
    // The settings are written also when a running window kept its slot: leaving them
    // unwritten would lose every change of the session.
    Save_Settings_to_Registry();
    // Events are processed while Settings_Saving is set; the save sets it at its start and clears
    // it at its end.
    while (Settings_Saving)
        QCoreApplication::processEvents();
    CanClose = true;
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // The query runs only when no earlier step allowed closing; a refusal keeps the window open.
    if (!closing_allowed_) {
        bool can_close = false;
        FormCloseQuery(can_close);
        if (!can_close) {
            event->ignore();
            return;
        }
        closing_allowed_ = true;
    }
    event->accept();
    // The closed signal is emitted only after the close has been accepted.
    emit closed();
}

// ---- hooks ---------------------------------------------------------------------------------

bool TMainForm::Instrument_Open() const {
    // Whether the instrument is open is answered by the link.
    return link_hooks().instrument_open();
}
bool TMainForm::Measurement_Busy() const {
    const auto& r = instrument::receiver_state();
    // Busy while the open-circuit potential is being measured or an accessory is working.
    return r.OCP_Measuring || r.Accessory_Busy;
}
void TMainForm::Send_Cell_Off() {
    // The manual dialog's Cell On box is unchecked before the cell-off file is sent.
    if (TManual_IOF* f = Manual_IOF()) f->CB_Cell_On->setChecked(false);
    link_hooks().send_file("Cell_Off_New", false);
}
// Stops the link's timers and each dialog's timer; dialogs that do not exist are skipped.
void TMainForm::Stop_Other_Timers() {
    link_hooks().stop_timers();
    if (TRest_EF* f = Rest_EF()) f->Timer1->stop();
    if (TMR_WaitF* f = MR_WaitF()) f->Timer1->stop();
    if (TSqn_RunF* f = Sqn_RunF()) f->Ti_Delay->stop();
    if (TEng_TestF* f = Eng_TestF()) f->Timer1->stop();
    if (TECConvertF* f = Forms().ECConvertF) f->Timer1->stop();
}
void TMainForm::Close_Instrument() {
    // The manual countdowns end first; the link then switches purge and stir off and sends
    // the external input and output again.
    if (TManual_IOF* f = Manual_IOF()) f->Timer1->stop();
    link_hooks().close_instrument();
}
// True only when the sequence dialog exists and is visible.
bool TMainForm::Sequence_Showing() const {
    return Sqn_RunF() && Sqn_RunF()->isVisible();
}
bool TMainForm::Overlay_Showing() const {
    const QDialog* overlay = Forms().OverlayF.dialog();
    return overlay && overlay->isVisible();
}
bool TMainForm::Peak_Dialog_Visible() const {
    return PeakF() && PeakF()->isVisible();
}
void TMainForm::Show_New_Sequence() {
    if (TSqn_RunF* f = Sqn_RunF()) f->New_Setup();
}

// Starts the program apart from this process; false when it could not be started.
bool TMainForm::Start_Program(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

// Hands the address to the desktop's default opener and returns whether that succeeded.
bool TMainForm::Open_Url(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}
