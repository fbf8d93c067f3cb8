/*
 * Drives the overlay window: each data file is loaded into the spare experiment window, converted
 * to a ".dao" file, and the curves are painted into an off-screen QImage that the image frame
 * shows. The shared state S holds files, scales, the plot rectangle and flags; the set-up dialog
 * edits it through the Overlay_Link it is given each time the window shows. Conversion must come
 * before Scale_From_File, which reads the ".dao" it wrote. Printing and PDF lay the plot out for
 * their own device, then the screen rectangle is set again. A left-button drag zooms to the chosen
 * rectangle.
 */
#include "datafiles/TOverlayF.h"

#include "datafiles/File_Commands.h"
#include "datafiles/Overlay_Painter.h"
#include "datafiles/TOSetopF.h"
#include "datafiles/TSavePDFF.h"
#include "datafiles/ec_convert.h"
#include "records/app_globals.h"
#include "records/golb_var.h"
#include "records/platform_paths.h"
#include "workspace/App_Forms.h"
#include "workspace/Form_Parts.h"
#include "workspace/Main_Widgets.h"
#include "workspace/Qt_Text.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/Ui_Services.h"
#include "workspace/main_hooks.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>
#include <unistd.h>

#include <set>

using namespace overlay;

namespace {

// Put back into the set-up dialog's file name box when a base file cannot be converted.
const QString Not_Selected = QStringLiteral("Not Selected");

// An empty path counts as missing without asking the file system.
bool File_Exists(const std::string& path) {
    return !path.empty() && QFile::exists(file_commands::Path_Text(path));
}

// For example "/d/a.CV0" gives "/d", "/a.CV0" gives "/", and "a.CV0" gives "", which Change_Folder
// then ignores.
std::string Folder_Of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// For example "/d/a.CV0" gives "a.CV0"; a path without a slash is returned whole.
std::string Name_Of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An empty folder is skipped, and a failing chdir leaves the current directory as it was.
void Change_Folder(const std::string& folder) {
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
        // A folder that has gone stays where the program is.
    }
}

// The open or save dialog of an ".ovl" list, starting in the overlay's folder.
File_Dialog_Request List_Request(const QString& title, const std::string& folder) {
    File_Dialog_Request request;
    request.title = title;
    request.folder = file_commands::Path_Text(folder);
    request.filters = {QStringLiteral("*.ovl")};
    request.file_name = QStringLiteral("*.ovl");
    return request;
}

// May be null; every caller checks before use.
TOSetopF* Setup() {
    return Forms().OSetopF;
}

} // namespace

// Builds the image, the read-only log and the status bar, then the context menu, and ends in
// FormCreate so S starts reset.
TOverlayF::TOverlayF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OverlayF"));
    setWindowTitle(QStringLiteral("File Overlay"));
    resize(900, 600);

    OIMGFrame = new Image_Frame(this);
    OIMGFrame->setObjectName(QStringLiteral("OIMGFrame"));
    OIMGFrame->setContextMenuPolicy(Qt::CustomContextMenu);
    OIMGFrame->setFocusPolicy(Qt::StrongFocus);
    OIMGFrame->setMinimumSize(400, 300);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFixedWidth(200);
    Memo1->setPlainText(QStringLiteral("File Overlay and ......"));
    // Panel 0 shows the cursor's position (mouse_move) and panel 1 the sign convention of the
    // first converted file.
    StatusBar1 = new Panel_Bar({150, 300}, this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(OIMGFrame, 1);
    row->addWidget(Memo1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(row, 1);
    column->addWidget(StatusBar1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Stores each new action through the reference into its member, so calls such as
    // Grid1->setCheckable must come after the matching item call.
    auto item = [this](QAction*& action, const char* name, const QString& caption,
                       void (TOverlayF::*slot)()) {
        action = PopupMenu1->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, slot);
    };
    item(Setup1, "Setup1", QStringLiteral("&Setup"), &TOverlayF::Setup1Click);
    item(OLoad, "OLoad", QStringLiteral("&Load"), &TOverlayF::OLoadClick);
    item(OSave, "OSave", QStringLiteral("&Save"), &TOverlayF::OSaveClick);
    item(SavetoPDF1, "SavetoPDF1", QStringLiteral("S&ave to PDF"), &TOverlayF::SavetoPDF1Click);
    item(Print1, "Print1", QStringLiteral("&Print"), &TOverlayF::Print1Click);
    item(Grid1, "Grid1", QStringLiteral("&Grid"), &TOverlayF::Grid1Click);
    Grid1->setCheckable(true);
    item(CopyToClipBoard1, "CopyToClipBoard1", QStringLiteral("&Copy To ClipBoard"),
         &TOverlayF::CopyToClipBoard1Click);
    item(ZoomOut1, "ZoomOut1", QStringLiteral("&Zoom Out"), &TOverlayF::ZoomOut1Click);
    item(TexInfo1, "TexInfo1", QStringLiteral("&Text Info (Right Column)"),
         &TOverlayF::TexInfo1Click);
    TexInfo1->setCheckable(true);
    PopupMenu1->addSeparator();
    item(Exit1, "Exit1", QStringLiteral("&Exit"), &TOverlayF::Exit1Click);
    // The menu's items are also the window's keyboard shortcuts.
    addActions(PopupMenu1->actions());

    connect(OIMGFrame, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(OIMGFrame->mapToGlobal(at)); });
    connect(OIMGFrame, &Image_Frame::mouse_down, this, &TOverlayF::mouse_down);
    connect(OIMGFrame, &Image_Frame::mouse_move, this, &TOverlayF::mouse_move);
    connect(OIMGFrame, &Image_Frame::mouse_up, this, &TOverlayF::mouse_up);
    // A hidden window only redraws when showEvent runs; a visible one rebuilds the bitmap at the
    // frame's new size.
    connect(OIMGFrame, &Image_Frame::resized, this, [this] {
        if (isVisible()) FormShow();
    });
    // Runs for Exit and for every other way the dialog ends, so the slot and folder are always
    // handed back.
    connect(this, &QDialog::finished, this, [this] { FormClose(); });
    FormCreate();
}

TOverlayF::~TOverlayF() {
    // The set-up dialog keeps nothing of a window that has gone.
    if (TOSetopF* setup = Forms().OSetopF.made()) setup->Overlay = Overlay_Link{};
}

// Resets the whole state; the overlay's folder starts as the program's working directory.
void TOverlayF::FormCreate() {
    S = Overlay_State{};
    S.OL_Folder = golb::Folders().WorkingDir;
}

void TOverlayF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!Opens(event)) return;
    // Handed again on every opening, so the dialog's callbacks reach this window and its S.
    if (TOSetopF* setup = Setup()) setup->Overlay = setup_link();
    FormShow();
}

// Every callback captures this; the destructor replaces the dialog's copy with an empty link so
// none outlives the window. The state pointer lets the dialog change S directly.
Overlay_Link TOverlayF::setup_link() {
    Overlay_Link l;
    l.state = &S;
    l.clear_log = [this] { Memo1->clear(); };
    l.log = [this](const QString& line) { Log(line); };
    l.draw_everything = [this] { Draw_Everything(); };
    l.draw_axes = [this] { Draw_Axes_On_Image(); };
    l.enable_zoom_out = [this](bool on) {
        if (ZoomOut1) ZoomOut1->setEnabled(on);
    };
    l.new_overlay = [this] { ONewClick(); };
    l.convert_file = [this](const std::string& data_path, int n,
                            const std::vector<std::string>* agreed) {
        return Convert_File_for_Overlay(data_path, n, agreed);
    };
    l.confirm_files = [this](const std::vector<std::string>& data_paths, int first,
                             std::vector<std::string>& agreed) {
        return Confirm_Files(data_paths, first, agreed);
    };
    l.rescale_from_flat_base = [this] { return Rescale_From_Flat_Base(); };
    l.fits_current_scale = [this](const std::string& dao_path) {
        return Fits_Current_Scale(dao_path);
    };
    l.scale_from_file = [this](const std::string& dao_path) { Scale_From_File(dao_path); };
    return l;
}

// Set to Printer only inside Print1Click; the PDF page passes Surface::Page to the painter itself.
overlay::Surface TOverlayF::surface() const {
    return S.OL_Printing ? Surface::Printer : Surface::Screen;
}

// The experiment window in the spare slot; null when it is not open, in which case no conversion
// happens.
TChild_ExpF* TOverlayF::spare() const {
    return Exp_Window(App_Globals::Spare_Slot);
}

void TOverlayF::Log(const QString& line) {
    Memo1->appendPlainText(line);
}

void TOverlayF::Set_Panel(int index, const QString& text) {
    StatusBar1->set_text(index, text);
}

void TOverlayF::FormShow() {
    // A zero-sized frame still yields a 1x1 image (0x0 becomes 1x1), so the drawing methods, which
    // stop on a null bitmap, keep working.
    const QSize size = OIMGFrame->size().expandedTo(QSize(1, 1));
    if (Bitmap.size() != size) {
        Bitmap = QImage(size, QImage::Format_RGB32);
        Bitmap.fill(Qt::white);
    }
    // The plot is mapped onto the current bitmap before anything is drawn.
    Set_Screen_Rect(S, 0, 0, Bitmap.width(), Bitmap.height());
    Change_Folder(S.OL_Folder);
    // A resize or redraw in the middle of a drag abandons the rubber band.
    dragging_ = false;
    Draw_Everything();
}

void TOverlayF::FormClose() {
    App_Globals& g = G();
    Change_Folder(golb::Folders().WorkingDir);
    dragging_ = false;
    // Only the overlay's own session gives a slot back.
    if (g.Active_Slot != App_Globals::Spare_Slot && !spare()) return;
    // The slot that was active before the overlay opened becomes active again.
    g.Active_Slot = g.Overlay_Saved_Slot;
    if (TChild_ExpF* w = spare()) w->close();
    // Read after the close, so the flag reflects whether a spare window is still there.
    g.Spare_In_Use = spare() != nullptr;
    // Only an existing window in a slot below the spare one is activated; otherwise no slot is
    // active (-1).
    if (Exp_Window(g.Active_Slot) && g.Active_Slot < App_Globals::Spare_Slot) {
        // The activation refills the technique's dialog from the window.
        main_hooks().activate_window(g.Active_Slot);
    } else {
        g.Active_Slot = -1;
    }
}

void TOverlayF::Setup1Click() {
    if (TOSetopF* setup = Setup()) Ui().show_modal(*setup);
}

void TOverlayF::Exit1Click() {
    done(QDialog::Rejected);
}

void TOverlayF::Grid1Click() {
    S.OL_Grid = !S.OL_Grid;
    // The action's check mark follows S.OL_Grid rather than its own toggling.
    Grid1->setChecked(S.OL_Grid);
    Draw_Axes_On_Image();
    Draw_Everything();
}

void TOverlayF::CopyToClipBoard1Click() {
    // The clipboard gets the plot without any rubber band, which lives only in band_image_.
    QGuiApplication::clipboard()->setImage(Bitmap);
}

void TOverlayF::TexInfo1Click() {
    // A checked item hides the log; the image is laid out again for the wider frame.
    Memo1->setVisible(!TexInfo1->isChecked());
    FormShow();
}

void TOverlayF::ZoomOut1Click() {
    TOSetopF* setup = Setup();
    // Frozen axes, or no set-up dialog or base file, leave the view unchanged.
    if (S.OL_Frozen || !setup || !setup->Has_Base()) return;
    // The base data file goes back into the spare window, so Scale_From_File reads the base's
    // technique.
    if (spare() && Forms().MainForm) file_commands::Load_Data_File(*spare(), S.OL_Data_Files[1]);
    // Scaling from file 1 alone restores the base file's full range.
    Scale_From_File(S.OL_Files[1]);
    Draw_Everything();
}

// ---- conversion and scaling ------------------------------------------------------------------

bool TOverlayF::Confirm_Files(const std::vector<std::string>& data_paths, int first,
                              std::vector<std::string>& agreed) {
    // Named as the conversions will name them: alike names after the overlay's other files.
    std::set<std::string> taken;
    // Files before first keep their names and are reserved; for example first = 3 reserves files 1
    // and 2. The bound keeps m inside the array.
    for (int m = 1; m < std::min(first, File_Limit + 1); ++m)
        if (!S.OL_Files[static_cast<size_t>(m)].empty())
            taken.insert(S.OL_Files[static_cast<size_t>(m)]);
    // Each data path is named the way Convert_File_for_Overlay will name it, from the technique of
    // the loaded data.
    const std::vector<std::string> names = ec_convert::Planned_Outputs(
        data_paths,
        [](const std::string& path, const Exp_Data& w) {
            return Dao_Path(path, w.EXParameters.Tech);
        },
        taken);
    return file_commands::Confirm_Saves(names, agreed);
}

bool TOverlayF::Convert_File_for_Overlay(const std::string& data_path, int n,
                                         const std::vector<std::string>* agreed) {
    // An entry outside 1..File_Limit is refused before anything changes.
    if (n < 1 || n > File_Limit) return false;
    TOSetopF* setup = Setup();
    // The dialog's file buttons stay off during the conversion and come back on every path before
    // the return.
    if (setup) setup->Enable_File_Buttons(false);
    auto& dao = S.OL_Files[static_cast<size_t>(n)];
    // Cleared first, so any failure below leaves entry n with no ".dao".
    dao.clear();
    bool ok = false;
    TChild_ExpF* w = spare();
    if (w && Forms().MainForm) {
        w->EXParameters.File_Name = data_path;
        w->setWindowTitle(Path_Text(Name_Of(data_path)));
        if (file_commands::Load_Data_File(*w, data_path)) {
            const Conversion c = Conversion_Of(*w);
            if (!c.ok) {
                Ui().message(Msg_Kind::Error, To_Q(c.error));
            } else {
                // Kept for Scale_From_File when the spare window is gone.
                last_tech_ = w->EXParameters.Tech;
                // The first file fixes the overlay's sign: -1 is shown as IUPAC, anything else as
                // POLAROGRAPHIC.
                if (S.OL_First_File) {
                    S.OL_Sign = w->EXParameters.Sign;
                    Set_Panel(1, S.OL_Sign == -1 ? QStringLiteral("IUPAC")
                                                 : QStringLiteral("POLAROGRAPHIC"));
                } else if (w->EXParameters.Sign != S.OL_Sign) {
                    // A later file of the other sign is flipped to the overlay's, so every curve
                    // shares one convention; for example an overlay sign of -1 turns a file's 1
                    // into -1.
                    w->EXParameters.Sign =
                        static_cast<int16_t>(w->EXParameters.Sign == -1 ? 1 : -1);
                    w->Apply_Display_Convention();
                }
                // Data files named alike up to their first "." (same.1.CV0, same.2.CV0)
                // each keep their own ".dao": a later one is numbered.
                std::set<std::string> taken;
                // Entry n itself is left out, so converting the same file again keeps its name.
                for (int m = 1; m <= File_Limit; ++m)
                    if (m != n && !S.OL_Files[static_cast<size_t>(m)].empty())
                        taken.insert(S.OL_Files[static_cast<size_t>(m)]);
                const std::string path =
                    ec_convert::Unique_Path(Dao_Path(w->Data_Path, last_tech_), taken);
                // The ".dao" is named after the data file: one that is there already
                // (another program's, or an earlier overlay's) is replaced only after a "yes".
                // Kept as it is, this file is not converted; a failed write has said why.
                const bool may = agreed ? file_commands::May_Replace(path, *agreed)
                                        : file_commands::May_Replace(path);
                if (may &&
                    file_commands::Write_File(path, Format_Dao(Dao_Points_Of(*w, c, S.OL_Sign)))) {
                    // The entry takes the path only after a successful write.
                    dao = path;
                    ok = true;
                }
            }
        }
        // The spare window is left without data whatever the outcome.
        w->Has_Data = false;
    }
    if (setup) setup->Enable_File_Buttons(true);
    return ok;
}

void TOverlayF::Scale_From_File(const std::string& dao_path) {
    if (!File_Exists(dao_path)) {
        Ui().message(Msg_Kind::Information,
                     QStringLiteral("Can NOT find file ") + file_commands::Path_Text(dao_path));
        return;
    }
    const Dao_Read r = Read_Dao_File(dao_path);
    if (!r.ok) {
        Ui().message(Msg_Kind::Error, file_commands::Path_Text(r.error));
        return;
    }
    // The base's extremes come first; later files are added only when its y range is flat.
    std::vector<Extremes> files{Extremes_Of(r.points)};
    // A flat base has no y range of its own: the overlay's later files may give one.
    if (Flat_Y(files.front())) {
        // Empty entries, the base itself, missing files and unreadable files are skipped silently.
        for (int n = 2; n <= std::min<int>(S.OL_Count, File_Limit); ++n) {
            const std::string& later = S.OL_Files[static_cast<size_t>(n)];
            if (later.empty() || later == dao_path || !File_Exists(later)) continue;
            const Dao_Read l = Read_Dao_File(later);
            if (l.ok) files.push_back(Extremes_Of(l.points));
        }
    }
    const TChild_ExpF* w = spare();
    // The spare window's technique when it is open, else that of the last converted file (-1 if
    // none).
    const int tech = w ? w->EXParameters.Tech : last_tech_;
    Scale_From_Extremes(S, Scale_Extremes(files), Technique_Axis_Group(tech));
}

bool TOverlayF::Rescale_From_Flat_Base() {
    // False when the axes are frozen or the base ".dao" is missing.
    if (S.OL_Frozen || S.OL_Files[1].empty() || !File_Exists(S.OL_Files[1])) return false;
    const Dao_Read base = Read_Dao_File(S.OL_Files[1]);
    // Only a readable base with a flat y range is rescaled.
    if (!base.ok || !Flat_Y(Extremes_Of(base.points))) return false;
    Scale_From_File(S.OL_Files[1]);
    Draw_Axes_On_Image();
    return true;
}

bool TOverlayF::Fits_Current_Scale(const std::string& dao_path) {
    if (!File_Exists(dao_path)) return false;
    const Dao_Read r = Read_Dao_File(dao_path);
    // A missing or unreadable file never fits.
    return r.ok && Fits_Scale(S, Extremes_Of(r.points));
}

// ---- drawing ---------------------------------------------------------------------------------

void TOverlayF::refresh_range_boxes() {
    TOSetopF* setup = Setup();
    // Frozen axes leave the dialog's range boxes alone.
    if (!setup || S.OL_Frozen) return;
    setup->Set_Min_Boxes(S);
    setup->Set_Max_Boxes(S);
}

void TOverlayF::Draw_Overlay_Axes(QPainter& canvas) {
    Paint_Frame(canvas, S, surface(), 0, Bitmap.height());
    // Every axes drawing, printing included, refreshes the dialog's range boxes.
    refresh_range_boxes();
}

void TOverlayF::Draw_File_Curve(int n, QPainter& canvas) {
    std::string message;
    // A message is shown only when painting failed and gave a reason.
    if (!Paint_File_Curve(canvas, S, n, surface(), false, message) && !message.empty())
        Ui().message(Msg_Kind::Information, file_commands::Path_Text(message));
}

void TOverlayF::Draw_Symbol(int n, int x, int y, QPainter& canvas) {
    Paint_Symbol(canvas, n, x, y, Symbol_Unit(surface()));
}

void TOverlayF::Draw_Overlay(QPainter& canvas) {
    Draw_Overlay_Axes(canvas);
    // Drawn from the last file back to the first, so the base curve ends on top.
    for (int n = std::min<int>(S.OL_Count, File_Limit); n >= 1; --n)
        Draw_File_Curve(n, canvas);
}

void TOverlayF::Draw_Axes_On_Image() {
    // The axes are painted over the current image without clearing it.
    if (Bitmap.isNull()) return;
    {
        // The painter ends with this block, before the frame is given the image.
        QPainter p(&Bitmap);
        Draw_Overlay_Axes(p);
    }
    OIMGFrame->set_image(&Bitmap);
}

void TOverlayF::Draw_Everything() {
    if (Bitmap.isNull()) return;
    // The whole image is cleared: the axes' white area leaves the x label's line, so an
    // earlier label would show through a new one.
    Bitmap.fill(Qt::white);
    {
        QPainter p(&Bitmap);
        Draw_Overlay(p);
    }
    OIMGFrame->set_image(&Bitmap);
}

// ---- the mouse ---------------------------------------------------------------------------------

void TOverlayF::show_band(int x, int y) {
    // Each move starts again from a clean copy of the plot, so earlier band positions never pile
    // up and Bitmap stays unchanged.
    band_image_ = Bitmap.copy();
    {
        QPainter p(&band_image_);
        // Width 0 is a cosmetic one-pixel pen.
        p.setPen(QPen(Qt::black, 0));
        // Normalized so a drag in any direction works: anchor (200,150) with corner (100,50) gives
        // a rectangle from (100,50) to (200,150).
        p.drawRect(QRect(QPoint(anchor_x_, anchor_y_), QPoint(x, y)).normalized());
    }
    OIMGFrame->set_image(&band_image_);
}

void TOverlayF::mouse_down(QMouseEvent* event) {
    // Other buttons, a second press during a drag, and frozen axes start nothing.
    if (event->button() != Qt::LeftButton || dragging_ || S.OL_Frozen) return;
    // The anchor is clamped into the plot area, as is every later corner.
    const Pixel at =
        Clamp_To_Plot(S, event->position().toPoint().x(), event->position().toPoint().y());
    dragging_ = true;
    anchor_x_ = corner_x_ = at.x;
    anchor_y_ = corner_y_ = at.y;
}

void TOverlayF::mouse_move(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // The position is shown whether or not a drag is under way, whenever Position_Text gives one.
    if (const auto text = Position_Text(S, pos.x(), pos.y())) Set_Panel(0, To_Q(*text));
    if (!dragging_) return;
    const Pixel at = Clamp_To_Plot(S, pos.x(), pos.y());
    corner_x_ = at.x;
    corner_y_ = at.y;
    show_band(corner_x_, corner_y_);
}

void TOverlayF::mouse_up(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragging_) return;
    dragging_ = false;
    {
        QPainter p(&Bitmap);
        p.setPen(QPen(Qt::black, 0));
        p.drawRect(QRect(QPoint(anchor_x_, anchor_y_), QPoint(corner_x_, corner_y_)).normalized());
    }
    // The scales change to the dragged rectangle; FormShow then redraws everything with them.
    Zoom_To(S, anchor_x_, anchor_y_, corner_x_, corner_y_);
    FormShow();
}

// ---- files, printing, PDF --------------------------------------------------------------------

void TOverlayF::ONewClick() {
    TOSetopF* setup = Setup();
    // Nothing starts without a set-up dialog that has a base file.
    if (!setup || !setup->Has_Base()) return;
    Log(QStringLiteral(".... Clear List"));
    Clear_Files(S);
    S.OL_Count = 1;
    S.OL_First_File = true;
    const std::string name = file_commands::Path_Of(setup->ED_FN->text());
    // A root folder avoids a double slash: Folder "/" with "a.CV0" gives "/a.CV0", Folder "/d"
    // gives "/d/a.CV0".
    const std::string base = setup->Folder == "/" ? "/" + name : setup->Folder + "/" + name;
    S.OL_Data_Files[1] = base;
    // OL_First_File is true here, so this conversion sets the overlay's sign.
    const bool converted = Convert_File_for_Overlay(base, 1);
    if (!converted) {
        // A base that could not be converted starts nothing.
        S.OL_Count = 0;
        S.OL_Data_Files[1].clear();
        setup->ED_FN->setText(Not_Selected);
    } else if (!S.OL_Frozen) {
        Scale_From_File(S.OL_Files[1]);
        Draw_Axes_On_Image();
    }
    if (converted) S.OL_Folder = Folder_Of(base);
    S.OL_First_File = false;
    Draw_Everything();
    // The graph type is taken from the set-up dialog's combo box.
    S.OL_Graph_Type = static_cast<int16_t>(setup->GrphTypeCB->currentIndex());
    setup->Dis_File_Names();
}

void TOverlayF::OSaveClick() {
    File_Dialog_Request request =
        List_Request(QStringLiteral("Svae Overlay-Converted data file name"), S.OL_Folder);
    request.default_suffix = QStringLiteral("ovl");
    request.overwrite_prompt = true;
    // A cancelled dialog changes nothing.
    if (!Ui().save_file(request)) return;
    const std::string path = Ovl_Save_Path(file_commands::Path_Of(request.file_name));
    // A failed write leaves the remembered list file unchanged.
    if (!file_commands::Write_File(path, Format_Ovl(List_Of(S)))) return;
    S.OL_List_File = path;
    Log(QStringLiteral(">> Save >> ") + file_commands::Path_Text(path));
}

void TOverlayF::OLoadClick() {
    File_Dialog_Request request =
        List_Request(QStringLiteral("Select Overlay-Converted data file name"), S.OL_Folder);
    if (!Ui().open_file(request)) return;
    const std::string path = file_commands::Path_Of(request.file_name);
    // The whole list is checked before anything of the overlay changes.
    const Ovl_Read r = Read_Ovl_File(path);
    if (!r.ok) {
        Ui().message(Msg_Kind::Error, file_commands::Path_Text(r.error));
        return;
    }
    // One question about the ".dao" files the list's data files will write, before anything
    // of the overlay changes: "No" keeps the overlay as it is.
    const Ovl_List& list = r.list;
    std::vector<std::string> present, agreed;
    // Only files that exist are asked about; missing ones are reported in the loop below.
    for (const std::string& file : list.Data_Files)
        if (File_Exists(file)) present.push_back(file);
    // "No" returns before anything of the overlay has changed.
    if (!Confirm_Files(present, 1, agreed)) return;
    TOSetopF* setup = Setup();
    S.OL_List_File = path;
    Log(QStringLiteral("<< Load << ") + file_commands::Path_Text(path));
    S.OL_Count = 0;
    if (setup) {
        setup->ListBox1->clear();
        // Signals are blocked so setting the index does not fire the change handler; it is then
        // called once explicitly.
        setup->GrphTypeCB->blockSignals(true);
        setup->GrphTypeCB->setCurrentIndex(list.Graph_Type);
        setup->GrphTypeCB->blockSignals(false);
        setup->GrphTypeCBChange();
    }
    S.OL_Graph_Type = list.Graph_Type;
    S.OL_Symbols = list.Symbols;
    S.OL_Symbol_Interval = list.Symbol_Interval;
    S.OL_Title = list.Title;
    S.OL_BW = list.BW;
    if (setup) {
        setup->SymbolCB->setChecked(S.OL_Symbols);
        setup->IntEd->setText(QString::number(S.OL_Symbol_Interval));
        setup->TitleEd->setText(To_Q(S.OL_Title));
        setup->BWGraph->setChecked(S.OL_BW);
    }
    Clear_Files(S);
    // Entries whose data file is missing keep their data path but get no ".dao".
    S.OL_Count = static_cast<int16_t>(list.Data_Files.size());
    for (int n = 1; n <= S.OL_Count; ++n) {
        const std::string& file = list.Data_Files[static_cast<size_t>(n - 1)];
        S.OL_Data_Files[static_cast<size_t>(n)] = file;
        if (!File_Exists(file)) {
            Ui().message(Msg_Kind::Information,
                         QStringLiteral("Can not find file ") + file_commands::Path_Text(file));
            continue;
        }
        // Only the first entry sets the overlay's sign.
        S.OL_First_File = n == 1;
        const bool converted = Convert_File_for_Overlay(file, n, &agreed);
        if (n == 1) {
            if (converted) {
                Scale_From_File(S.OL_Files[1]);
                Draw_Axes_On_Image();
            }
            // The folder and the dialog's name box follow file 1 even when its conversion failed.
            S.OL_Folder = Folder_Of(file);
            if (setup) {
                setup->ED_FN->setText(file_commands::Path_Text(Name_Of(file)));
                setup->Set_Folder(S.OL_Folder);
            }
            S.OL_First_File = false;
        } else if (setup) {
            setup->ListBox1->addItem(file_commands::Path_Text(Name_Of(file)));
        }
        // Each converted curve is drawn as it arrives; Draw_Everything repaints them all at the
        // end.
        if (converted && !Bitmap.isNull()) {
            QPainter p(&Bitmap);
            Draw_File_Curve(n, p);
        }
    }
    S.OL_First_File = false;
    // After every file is in, a flat base can take its y range from the later files.
    Rescale_From_Flat_Base();
    Log(QStringLiteral("# of Files : ") + QString::number(S.OL_Count));
    Draw_Everything();
    if (setup) setup->Dis_File_Names();
}

void TOverlayF::Print1Click() {
    // Kept between prints so the print dialog keeps its settings.
    if (!printer_) printer_ = std::make_unique<QPrinter>();
    if (!Ui().print_dialog(*printer_)) return;
    // Switches surface() to Printer for every drawing method below.
    S.OL_Printing = true;
    QPainter p;
    if (p.begin(printer_.get())) {
        // The plot rectangle comes from the printer page's size.
        Set_Printer_Rect(S, p.device()->width(), p.device()->height());
        Draw_Overlay(p);
        p.end();
    }
    // The screen state comes back whether or not printing began.
    S.OL_Printing = false;
    Set_Screen_Rect(S, 0, 0, Bitmap.width(), Bitmap.height());
}

void TOverlayF::SavetoPDF1Click() {
    TSavePDFF* report = Save_PDF_Form();
    if (report) {
        // The report is built in memory from a copy of S; Write_PDF_File then writes it, or shows
        // why it could not be made.
        report->PDF_Overlay_Graph(S);
        report->Write_PDF_File();
    }
    Set_Screen_Rect(S, 0, 0, Bitmap.width(), Bitmap.height());
}
