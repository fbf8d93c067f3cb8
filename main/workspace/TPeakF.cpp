/*
 * Implements the peak dialog and the small arrow-pair widget it uses beside its number edits. A
 * single dialog registers itself in a file-level pointer that PeakF returns. Open_For stores a
 * Peak_Host, disables the main window's menus and tool bars and shows the dialog, and FormShow
 * then fills the controls from the host's Exp_Data under the loading_ guard. After that,
 * select_peak and segment_changed keep Peak_Current, Plot_G().Current_Segment, the list row and
 * both edits in step and repaint the segment view. closeEvent, Detach and Main_Window_Closing each
 * reset host_, so the dialog holds no window until Open_For runs again.
 */
#include "workspace/TPeakF.h"

#include "workspace/Form_Parts.h"

#include "records/app_globals.h"
#include "records/golb_var.h"
#include "records/real_text.h"
#include "workspace/Graph_Painter.h"
#include "workspace/Qt_Text.h"
#include "workspace/Ui_Services.h"
#include "workspace/graph_geometry.h"
#include "workspace/peak_search.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace golb;

namespace {

// Set at the end of the constructor and cleared by the destructor only while it still points at
// that dialog.
TPeakF* the_dialog = nullptr;

// Only the first text of the list header: update_header_and_total replaces it with
// Peak_Dialog_Header's line.
const char* const Header_Peaks = "peak#   [mV]    Height       Area";

// Blocks a widget's signals while the program itself sets it.
class Quiet {
public:
    // blockSignals returns the previous state, which the destructor puts back, so a nested Quiet
    // does not unblock a widget an outer one still holds.
    explicit Quiet(QObject* o) : o_(o), was_(o->blockSignals(true)) {}
    ~Quiet() { o_->blockSignals(was_); }
    // A copy would restore the saved state twice.
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    QObject* o_;
    bool was_;
};

// Returns the same pointer, so a widget can be created, named and stored in one assignment.
template <typename T> T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

TPeakF* PeakF() {
    return the_dialog;
}

// ---- Spin_Button ---------------------------------------------------------------------------

Spin_Button::Spin_Button(const QString& name, QWidget* parent) : QWidget(parent) {
    // The children are named from this name, e.g. "UD_PNum" gives "UD_PNum_Up" and "UD_PNum_Down".
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Up = new QToolButton(this);
    Up->setObjectName(name + "_Up");
    Up->setArrowType(Qt::UpArrow);
    // Strong focus lets the arrows be reached with Tab as well as clicked.
    Up->setFocusPolicy(Qt::StrongFocus);
    Down = new QToolButton(this);
    Down->setObjectName(name + "_Down");
    Down->setArrowType(Qt::DownArrow);
    Down->setFocusPolicy(Qt::StrongFocus);
    Up->setFixedSize(18, 11);
    Down->setFixedSize(18, 11);
    layout->addWidget(Up);
    layout->addWidget(Down);
    // The buttons' clicks are passed on as this widget's own signals, so the dialog never connects
    // to the tool buttons directly.
    connect(Up, &QToolButton::clicked, this, &Spin_Button::up_clicked);
    connect(Down, &QToolButton::clicked, this, &Spin_Button::down_clicked);
}

// ---- TPeakF --------------------------------------------------------------------------------

TPeakF::TPeakF(QWidget* parent) : QDialog(parent) {
    setObjectName("PeakF");
    setWindowTitle("Peak Parameters");
    // Non-modal: show() returns at once and the other windows still take input.
    setModal(false);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    create_controls();
    // Registered only after create_controls, so PeakF never returns a dialog without its controls.
    the_dialog = this;
}

TPeakF::~TPeakF() {
    if (the_dialog == this) the_dialog = nullptr;
}

// Builds the three sections (automatic group, manual group, bottom row), connects every control,
// and leaves manual mode selected.
void TPeakF::create_controls() {
    auto* top = new QVBoxLayout(this);

    // Mode boxes: exclusive, each enables its own group.
    auto* modes = new QHBoxLayout;
    CB_AutoPeak = named(new QCheckBox("Auto Peak", this), "CB_AutoPeak");
    CB_ManualPeak = named(new QCheckBox("Manual Peak", this), "CB_ManualPeak");
    modes->addWidget(CB_AutoPeak);
    modes->addWidget(CB_ManualPeak);
    modes->addStretch();
    top->addLayout(modes);

    GB_Auto = named(new QGroupBox(this), "GB_Auto");
    auto* auto_grid = new QGridLayout(GB_Auto);
    LB_MinWidth = named(new QLabel("Min Width", GB_Auto), "LB_MinWidth");
    ED_MinWidth = named(new QLineEdit(GB_Auto), "ED_MinWidth");
    LB_MinWidth->setBuddy(ED_MinWidth);
    LB_MinHeight = named(new QLabel("Min Height", GB_Auto), "LB_MinHeight");
    ED_MinHeight = named(new QLineEdit(GB_Auto), "ED_MinHeight");
    LB_MinHeight->setBuddy(ED_MinHeight);
    auto_grid->addWidget(LB_MinWidth, 0, 0);
    auto_grid->addWidget(ED_MinWidth, 0, 1);
    auto_grid->addWidget(LB_MinHeight, 1, 0);
    auto_grid->addWidget(ED_MinHeight, 1, 1);
    RG_PeakShape = named(new QGroupBox("Peak Shape", GB_Auto), "RG_PeakShape");
    auto* shapes = new QVBoxLayout(RG_PeakShape);
    RB_Tailing = named(new QRadioButton("Tailing", RG_PeakShape), "RB_Tailing");
    RB_Symmetrical = named(new QRadioButton("Symmetrical", RG_PeakShape), "RB_Symmetrical");
    RB_Sigmoidal = named(new QRadioButton("Sigmoidal", RG_PeakShape), "RB_Sigmoidal");
    shapes->addWidget(RB_Tailing);
    shapes->addWidget(RB_Symmetrical);
    shapes->addWidget(RB_Sigmoidal);
    auto_grid->addWidget(RG_PeakShape, 0, 2, 3, 1);
    BT_Apply = named(new QPushButton("Apply", GB_Auto), "BT_Apply");
    BT_ApplyDefault = named(new QPushButton("Apply Default", GB_Auto), "BT_ApplyDefault");
    // Without autoDefault, pressing Enter in one of the edits does not press a button of the
    // dialog.
    BT_Apply->setAutoDefault(false);
    BT_ApplyDefault->setAutoDefault(false);
    auto_grid->addWidget(BT_Apply, 2, 0);
    auto_grid->addWidget(BT_ApplyDefault, 2, 1);
    top->addWidget(GB_Auto);

    GB_Manual = named(new QGroupBox(this), "GB_Manual");
    auto* manual = new QGridLayout(GB_Manual);
    LB_ListHeader = named(new QLabel(Header_Peaks, GB_Manual), "LB_ListHeader");
    PVList = named(new QListWidget(GB_Manual), "PVList");
    // A fixed-width font keeps the column-aligned peak lines under the header.
    QFont fixed_font("Monospace");
    fixed_font.setStyleHint(QFont::TypeWriter);
    PVList->setFont(fixed_font);
    LB_ListHeader->setFont(fixed_font);
    LB_ListHeader->setBuddy(PVList);
    manual->addWidget(LB_ListHeader, 0, 0, 1, 4);
    manual->addWidget(PVList, 1, 0, 1, 4);
    LB_PNum = named(new QLabel("Peak #", GB_Manual), "LB_PNum");
    ED_PNum = named(new QLineEdit(GB_Manual), "ED_PNum");
    UD_PNum = new Spin_Button("UD_PNum", GB_Manual);
    LB_PNum->setBuddy(ED_PNum);
    LB_SGNum = named(new QLabel("Segment", GB_Manual), "LB_SGNum");
    ED_SGNum = named(new QLineEdit(GB_Manual), "ED_SGNum");
    UD_SGNum = new Spin_Button("UD_SGNum", GB_Manual);
    LB_SGNum->setBuddy(ED_SGNum);
    // The arrows show no text: their names say what they step to (the upper arrow goes back).
    UD_PNum->Up->setAccessibleName("Previous peak");
    UD_PNum->Down->setAccessibleName("Next peak");
    UD_SGNum->Up->setAccessibleName("Previous segment");
    UD_SGNum->Down->setAccessibleName("Next segment");
    auto* numbers = new QHBoxLayout;
    numbers->addWidget(LB_PNum);
    numbers->addWidget(ED_PNum);
    numbers->addWidget(UD_PNum);
    numbers->addSpacing(12);
    numbers->addWidget(LB_SGNum);
    numbers->addWidget(ED_SGNum);
    numbers->addWidget(UD_SGNum);
    manual->addLayout(numbers, 2, 0, 1, 4);
    BT_Update = named(new QPushButton("Update", GB_Manual), "BT_Update");
    BT_Delete = named(new QPushButton("Delete", GB_Manual), "BT_Delete");
    BT_Insert = named(new QPushButton("Insert", GB_Manual), "BT_Insert");
    for (QPushButton* b : {BT_Update, BT_Delete, BT_Insert})
        b->setAutoDefault(false);
    manual->addWidget(BT_Update, 3, 0);
    manual->addWidget(BT_Delete, 3, 1);
    manual->addWidget(BT_Insert, 3, 2);
    top->addWidget(GB_Manual);

    LB_Total = named(new QLabel("Total # of Peak(s) : ", this), "LB_Total");
    top->addWidget(LB_Total);

    auto* bottom = new QHBoxLayout;
    CB_ShowPeaks = named(new QCheckBox("Show_Peaks", this), "CB_ShowPeaks");
    CB_PaintPeaks = named(new QCheckBox("Paint Peaks", this), "CB_PaintPeaks");
    BT_Redraw = named(new QPushButton("Redraw", this), "BT_Redraw");
    BT_Close = named(new QPushButton("Close", this), "BT_Close");
    BT_Redraw->setAutoDefault(false);
    BT_Close->setAutoDefault(false);
    bottom->addWidget(CB_ShowPeaks);
    bottom->addWidget(CB_PaintPeaks);
    bottom->addStretch();
    bottom->addWidget(BT_Redraw);
    bottom->addWidget(BT_Close);
    top->addLayout(bottom);

    // The Up and Down keys in the two number edits work their spin buttons.
    ED_PNum->installEventFilter(this);
    ED_SGNum->installEventFilter(this);

    connect(CB_AutoPeak, &QCheckBox::clicked, this, &TPeakF::CB_AutoPeakClick);
    connect(CB_ManualPeak, &QCheckBox::clicked, this, &TPeakF::CB_ManualPeakClick);
    for (QRadioButton* rb : {RB_Tailing, RB_Symmetrical, RB_Sigmoidal})
        connect(rb, &QRadioButton::clicked, this, &TPeakF::RG_PeakShapeClick);
    // textChanged also fires on setText, which is why ED_MinHeightChange returns while loading_ is
    // set.
    connect(ED_MinHeight, &QLineEdit::textChanged, this, &TPeakF::ED_MinHeightChange);
    connect(BT_Apply, &QPushButton::clicked, this, &TPeakF::BT_ApplyClick);
    connect(BT_ApplyDefault, &QPushButton::clicked, this, &TPeakF::BT_ApplyDefaultClick);
    // currentRowChanged also fires on clear and setCurrentRow; loading_ is set around those, so
    // only a user's selection reaches PVListClick.
    connect(PVList, &QListWidget::currentRowChanged, this, [this] {
        if (!loading_) PVListClick();
    });
    connect(UD_PNum, &Spin_Button::up_clicked, this, &TPeakF::UD_PNumUpClick);
    connect(UD_PNum, &Spin_Button::down_clicked, this, &TPeakF::UD_PNumDownClick);
    connect(UD_SGNum, &Spin_Button::up_clicked, this, &TPeakF::UD_SGNumUpClick);
    connect(UD_SGNum, &Spin_Button::down_clicked, this, &TPeakF::UD_SGNumDownClick);
    // textEdited fires only on typing, not on setText, so select_peak and segment_changed
    // rewriting these edits do not call back here.
    connect(ED_PNum, &QLineEdit::textEdited, this, &TPeakF::ED_PNumChange);
    connect(ED_SGNum, &QLineEdit::textEdited, this, &TPeakF::ED_SGNumChange);
    connect(BT_Redraw, &QPushButton::clicked, this, &TPeakF::BT_RedrawClick);
    connect(CB_PaintPeaks, &QCheckBox::clicked, this, &TPeakF::CB_PaintPeaksClick);
    connect(CB_ShowPeaks, &QCheckBox::clicked, this, &TPeakF::CB_ShowPeaksClick);
    connect(BT_Delete, &QPushButton::clicked, this, &TPeakF::BT_DeleteClick);
    connect(BT_Update, &QPushButton::clicked, this, &TPeakF::BT_UpdateClick);
    connect(BT_Insert, &QPushButton::clicked, this, &TPeakF::BT_InsertClick);
    connect(BT_Close, &QPushButton::clicked, this, &TPeakF::BT_CloseClick);

    set_mode(false);
}

// ---- opening and showing -----------------------------------------------------------------

void TPeakF::Open_For(const Peak_Host& host) {
    // Drops the previous owner's destroyed connection only when the owner changes;
    // UniqueConnection keeps a reopen on the same owner from connecting twice.
    if (host_.owner && host_.owner != host.owner)
        disconnect(host_.owner, &QObject::destroyed, this, &TPeakF::Owner_Destroyed);
    host_ = host;
    if (host_.owner)
        connect(host_.owner, &QObject::destroyed, this, &TPeakF::Owner_Destroyed,
                Qt::UniqueConnection);
    List_Index = -1;
    set_main_window_enabled(false);
    // show() on a visible dialog sends no show event, so FormShow is called directly.
    if (isVisible())
        FormShow();
    else
        show(); // FormShow runs from the show event
    raise();
}

void TPeakF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (Opens(event)) FormShow();
}

// The caption gets the slot, or -1 with no window, before the early return. The minimum width is
// shown as Peak_Min_Width times the resolution, e.g. 10 at resolution 20 shows "200". Insert is
// disabled when the shape index is 2.
void TPeakF::FormShow() {
    Exp_Data* w = host_.window;
    Name_Window_In_Caption(this, w ? w->Slot : -1);
    if (!w) return;
    loading_ = true;
    const int res = Peak_Resolution(*w);
    CB_PaintPeaks->setChecked(w->EXParameters.Paint_Peaks);
    set_shape(w->EXParameters.Peak_Shape);
    ED_MinWidth->setText(QString::number(w->Peak_Min_Width * res));
    ED_MinHeight->setText(QString::number(w->Peak_Min_Height));
    CB_ShowPeaks->setChecked(w->Show_Peaks);
    CB_PaintPeaks->setEnabled(w->Show_Peaks);
    BT_Insert->setEnabled(shape_index() != 2);
    set_mode(false); // the dialog starts in manual mode
    // Mode 2 fills PVList only, nothing goes to the log.
    Peak_List(2, Peak_Channel_Offset(*w), Shown_Peak_Count(*w));
    update_header_and_total();
    // Cleared before select_peak, which sets and restores loading_ itself.
    loading_ = false;
    select_peak(1);
}

void TPeakF::update_header_and_total() {
    Exp_Data* w = host_.window;
    if (!w) return;
    LB_ListHeader->setText(To_Q(Peak_Dialog_Header(*w)));
    LB_Total->setText("Total # of Peak(s) : " + QString::number(Shown_Peak_Count(*w)));
}

// Only the first five menu bar actions, and every tool bar among the main window's children, are
// switched.
void TPeakF::set_main_window_enabled(bool enabled) {
    QMainWindow* main = host_.main_window;
    if (!main) return;
    const QList<QAction*> menus = main->menuBar()->actions();
    for (int i = 0; i < menus.size() && i < 5; ++i)
        menus[i]->setEnabled(enabled);
    for (QToolBar* bar : main->findChildren<QToolBar*>())
        bar->setEnabled(enabled);
}

// ---- listing -------------------------------------------------------------------------------

void TPeakF::Peak_List(int mode, int offset, int count) {
    if (!host_.window) return;
    // The leading :: calls the free listing function, not this member of the same name.
    Show_Listing(mode, ::Peak_List(*host_.window, offset, count));
}

void TPeakF::Show_Listing(int mode, const Peak_Listing& listing) {
    // Modes 1 and 3 write to the log, 2 and 3 to the list; an empty header is not logged.
    if ((mode == 1 || mode == 3) && host_.log) {
        if (!listing.header.empty()) host_.log(To_Q(listing.header));
        for (const std::string& line : listing.lines)
            host_.log(To_Q(line));
    }
    if (mode == 2 || mode == 3) {
        // Restoring the earlier value rather than false keeps an outer loading_ (as in FormShow)
        // in force.
        const bool was = loading_;
        loading_ = true;
        PVList->clear();
        for (const std::string& line : listing.lines)
            PVList->addItem(To_Q(line));
        loading_ = was;
    }
}

void TPeakF::Manual_Edit_Done(int peak_current) {
    update_header_and_total();
    select_peak(peak_current);
}

// ---- the plot ------------------------------------------------------------------------------

void TPeakF::segment_view() {
    if (!host_.window || !host_.image || host_.image->isNull()) return;
    {
        // The painter lives in its own block, so painting has ended before the host is told to
        // show the image.
        QPainter painter(host_.image);
        Graph_Painter(painter, *host_.window, G()).Draw_Segment_View();
    }
    if (host_.image_changed) host_.image_changed();
}

// ---- mode and shape ------------------------------------------------------------------------

void TPeakF::set_mode(bool automatic) {
    // Both boxes are set every time: clicking the checked box unchecks it, and this checks it
    // again, so exactly one stays checked.
    CB_AutoPeak->setChecked(automatic);
    CB_ManualPeak->setChecked(!automatic);
    GB_Auto->setEnabled(automatic);
    GB_Manual->setEnabled(!automatic);
}

void TPeakF::CB_AutoPeakClick() {
    set_mode(true);
}

void TPeakF::CB_ManualPeakClick() {
    set_mode(false);
}

// The index is the value stored in Peak_Shape; -1 when no button is checked.
int TPeakF::shape_index() const {
    if (RB_Tailing->isChecked()) return 0;
    if (RB_Symmetrical->isChecked()) return 1;
    if (RB_Sigmoidal->isChecked()) return 2;
    return -1;
}

// A shape outside 0..2 leaves all three buttons unchecked.
void TPeakF::set_shape(int shape) {
    QRadioButton* buttons[] = {RB_Tailing, RB_Symmetrical, RB_Sigmoidal};
    for (int i = 0; i < 3; ++i) {
        // Radio buttons of one parent are exclusive; turn that off to clear them all.
        buttons[i]->setAutoExclusive(false);
        buttons[i]->setChecked(i == shape);
        buttons[i]->setAutoExclusive(true);
    }
}

void TPeakF::RG_PeakShapeClick() {
    BT_Insert->setEnabled(shape_index() != 2);
}

// ---- automatic mode ------------------------------------------------------------------------

void TPeakF::ED_MinHeightChange() {
    if (loading_ || !host_.window) return;
    const QString text = ED_MinHeight->text();
    // A lone sign or empty text is left alone so the user can go on typing a number.
    if (text == "+" || text == "-" || text.isEmpty()) return;
    long value = 0;
    if (!parse_int(To_S(text), value)) {
        Ui().beep();
        Ui().message(Msg_Kind::Error,
                     "Conversion error: '" + text + "' is not a valid integer value");
        // The setText calls this slot again with "1", which then passes and is stored; likewise
        // "6000" becomes "5000" and 5000 is stored.
        ED_MinHeight->setText("1");
        return;
    }
    if (value < 1) {
        Ui().beep();
        ED_MinHeight->setText("1");
        return;
    }
    if (value > 5000) {
        Ui().beep();
        ED_MinHeight->setText("5000");
        return;
    }
    host_.window->Peak_Min_Height = static_cast<int16_t>(value);
}

void TPeakF::BT_ApplyClick() {
    Exp_Data* w = host_.window;
    if (!w) return;
    long width = 0;
    // The width must fit int16_t; on failure nothing is stored and no search runs.
    if (!parse_int(To_S(ED_MinWidth->text()), width) || width < -32768 || width > 32767) {
        Ui().beep();
        Ui().message(Msg_Kind::Error, "Conversion error: '" + ED_MinWidth->text() +
                                          "' is not a valid integer value");
        return;
    }
    // Stored in resolution units with truncating division, e.g. 210 at resolution 20 stores 10,
    // which FormShow shows again as 200.
    w->Peak_Min_Width = static_cast<int16_t>(width / Peak_Resolution(*w));
    long height = 0;
    // An invalid height is skipped silently and the stored one kept.
    if (parse_int(To_S(ED_MinHeight->text()), height) && height >= 1 && height <= 5000)
        w->Peak_Min_Height = static_cast<int16_t>(height);
    w->EXParameters.Peak_Shape = static_cast<int16_t>(shape_index());

    // Mode 3: the search's lines go to both the log and the list.
    Show_Listing(3, Find_Peaks(*w, G(), w->EXParameters.Points_Expected));
    update_header_and_total();
    // select_peak ends with segment_view.
    select_peak(1); // and the segment view redrawn
}

void TPeakF::BT_ApplyDefaultClick() {
    Exp_Data* w = host_.window;
    if (!w) return;
    const int res = Peak_Resolution(*w);
    // 200 is rounded down to a multiple of the resolution: at 30 the width stored is 6 and the
    // edit shows "180".
    w->Peak_Min_Width = static_cast<int16_t>(200 / res);
    ED_MinWidth->setText(QString::number(res * (200 / res)));
    // With loading_ false this setText also runs ED_MinHeightChange, which stores 300 as well.
    ED_MinHeight->setText("300");
    w->Peak_Min_Height = 300;
    switch (w->EXParameters.Tech) {
    case Tech_CV:
    case Tech_LSV:
    case Tech_LSSV:
    case Tech_MCCV:
        set_shape(0);
        break;
    case Tech_SW:
    case Tech_DP:
    case Tech_SWSV:
    case Tech_DPSV:
        set_shape(1);
        break;
    case Tech_NP:
        set_shape(2);
        break;
    default:
        break; // the radio stays as it is
    }
    // setChecked does not emit clicked, so Insert's enabled state is updated by hand after
    // set_shape.
    RG_PeakShapeClick();
    // Re-reads the edits just filled and runs the search.
    BT_ApplyClick();
}

// ---- manual mode ---------------------------------------------------------------------------

void TPeakF::select_peak(int n) {
    Exp_Data* w = host_.window;
    if (!w) return;
    const int count = Shown_Peak_Count(*w);
    const bool was = loading_;
    loading_ = true;
    if (count <= 0) {
        Peak_Current = 0;
        Plot_G().Current_Segment = 1;
        ED_PNum->setText("0");
        ED_SGNum->setText("1");
        ED_PNum->setEnabled(false);
        PVList->setCurrentRow(-1);
    } else {
        // Clamped into 1..count, e.g. n 7 with 4 peaks selects 4 and n 0 selects 1.
        Peak_Current = std::clamp(n, 1, count);
        PVList->setCurrentRow(Peak_Current - 1);
        ED_PNum->setText(QString::number(Peak_Current));
        ED_PNum->setEnabled(true);
        // Peak numbers are 1-based, so the channel's peaks sit at indexes offset + 1 .. offset +
        // count of Peak_Segment.
        Plot_G().Current_Segment =
            w->Peak_Segment[static_cast<size_t>(Peak_Channel_Offset(*w) + Peak_Current)];
        ED_SGNum->setText(QString::number(Plot_G().Current_Segment));
    }
    // List_Index follows the list row, -1 when no peak is selected.
    List_Index = PVList->currentRow();
    loading_ = was;
    segment_view();
}

void TPeakF::segment_changed() {
    Exp_Data* w = host_.window;
    if (!w) return;
    const bool was = loading_;
    loading_ = true;
    ED_SGNum->setText(QString::number(Plot_G().Current_Segment));
    // A result of 0 or less means the segment has no peak: the peak edit is disabled and shows
    // "0".
    const int first = First_Peak_Of_Segment(*w, Plot_G().Current_Segment);
    ED_PNum->setEnabled(first > 0);
    if (first > 0) {
        Peak_Current = first;
        PVList->setCurrentRow(first - 1);
        ED_PNum->setText(QString::number(first));
    } else {
        Peak_Current = 0;
        PVList->setCurrentRow(-1);
        ED_PNum->setText("0");
    }
    List_Index = PVList->currentRow();
    loading_ = was;
    segment_view();
}

void TPeakF::PVListClick() {
    const int row = PVList->currentRow();
    if (row >= 0) select_peak(row + 1);
}

void TPeakF::UD_PNumDownClick() {
    if (!host_.window) return;
    const int count = Shown_Peak_Count(*host_.window);
    // The lower arrow moves to the next peak, never past the count.
    if (Peak_Current < count) select_peak(Peak_Current + 1);
}

void TPeakF::UD_PNumUpClick() {
    if (Peak_Current > 1) select_peak(Peak_Current - 1);
}

void TPeakF::UD_SGNumDownClick() {
    if (!host_.window) return;
    const int tech = host_.window->EXParameters.Tech;
    // Only CV and MCCV step through Segment_Count segments; every other technique has segment 1
    // only.
    const int top = (tech == Tech_CV || tech == Tech_MCCV) ? Segment_Count(*host_.window) : 1;
    if (Plot_G().Current_Segment < top) {
        ++Plot_G().Current_Segment;
        segment_changed();
    }
}

void TPeakF::UD_SGNumUpClick() {
    // Segment numbers never go below 1 through the arrows.
    if (Plot_G().Current_Segment > 1) {
        --Plot_G().Current_Segment;
        segment_changed();
    }
}

void TPeakF::ED_PNumChange() {
    // Only the spin buttons change the number: typing brings the selected one back.
    select_peak(Peak_Current);
}

void TPeakF::ED_SGNumChange() {
    // Typed text does not change the segment: segment_changed rewrites the edit from
    // Plot_G().Current_Segment.
    segment_changed();
}

bool TPeakF::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == ED_PNum || watched == ED_SGNum)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool peak = watched == ED_PNum;
        if (key == Qt::Key_Up) {
            peak ? UD_PNumUpClick() : UD_SGNumUpClick();
            // Returning true consumes the key, so the edit does not also handle it.
            return true;
        }
        if (key == Qt::Key_Down) {
            peak ? UD_PNumDownClick() : UD_SGNumDownClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TPeakF::BT_RedrawClick() {
    if (host_.auto_zoom) host_.auto_zoom();
    // Unparsable text leaves the current segment unchanged; a number is clamped to -1..32767, e.g.
    // "40000" gives 32767.
    long segment = 0;
    if (parse_int(To_S(ED_SGNum->text()), segment))
        Plot_G().Current_Segment = static_cast<int16_t>(std::clamp<long>(segment, -1, 32767));
    segment_view();
}

void TPeakF::CB_PaintPeaksClick() {
    if (!host_.window) return;
    host_.window->EXParameters.Paint_Peaks = CB_PaintPeaks->isChecked();
    segment_view();
    // Returns the selection to the first peak.
    select_peak(1);
}

void TPeakF::CB_ShowPeaksClick() {
    Exp_Data* w = host_.window;
    if (!w) return;
    w->Show_Peaks = CB_ShowPeaks->isChecked();
    CB_PaintPeaks->setEnabled(w->Show_Peaks);
    // Turning peaks off also clears and disables Paint Peaks, so Paint_Peaks never stays true
    // while Show_Peaks is false.
    if (!w->Show_Peaks) {
        w->EXParameters.Paint_Peaks = false;
        CB_PaintPeaks->setChecked(false);
    }
    segment_view();
}

void TPeakF::BT_DeleteClick() {
    Exp_Data* w = host_.window;
    // When the delete fails, the list and the selection stay as they were.
    if (!w || !Delete_Peak(*w, Peak_Current)) return;
    const int count = Shown_Peak_Count(*w);
    Peak_List(2, Peak_Channel_Offset(*w), count);
    update_header_and_total();
    // Deleting peak 5 of 5 leaves 4 peaks and selects peak 4; with none left, select_peak shows
    // "0" and segment 1.
    select_peak(std::min(count, Peak_Current)); // "0" and segment "1" when none is left
}

void TPeakF::BT_UpdateClick() {
    // Only arms the window's tool; the dialog changes no table here.
    if (host_.arm_tool) host_.arm_tool(Manual_Peak_Tool::Update);
}

void TPeakF::BT_InsertClick() {
    // The segment view is repainted before the insert tool is armed.
    segment_view();
    if (host_.arm_tool) host_.arm_tool(Manual_Peak_Tool::Insert);
}

// ---- closing -------------------------------------------------------------------------------

void TPeakF::Owner_Destroyed(QObject* owner) {
    // Comparing with the stored owner ignores a destroyed signal from an owner the dialog has
    // since left.
    if (owner && owner == host_.owner) Detach(host_.window);
}

void TPeakF::Detach(const Exp_Data* window) {
    // A different or null window leaves the dialog as it is.
    if (!window || host_.window != window) return;
    set_main_window_enabled(true);
    if (host_.arm_tool) host_.arm_tool(Manual_Peak_Tool::None);
    host_ = Peak_Host();
    // hide() sends no close event, so closeEvent's repaint and log lines do not run here.
    hide();
}

void TPeakF::Main_Window_Closing(const QMainWindow* main) {
    if (!main || host_.main_window != main) return;
    // Disconnect first: the window is destroyed as one of the main window's children, after
    // the main window has stopped being one, and its end must not reach the menus.
    if (host_.owner) disconnect(host_.owner, &QObject::destroyed, this, &TPeakF::Owner_Destroyed);
    // Unlike Detach, the menus are not re-enabled and the tool is not disarmed.
    host_ = Peak_Host();
    hide();
}

void TPeakF::BT_CloseClick() {
    // Goes through closeEvent.
    close();
}

// Re-enables the main window, disarms the tools, marks the run unsaved, repaints the whole plot by
// technique and logs the list after a separator line, then lets go of the host.
void TPeakF::closeEvent(QCloseEvent* event) {
    set_main_window_enabled(true);
    if (host_.arm_tool) host_.arm_tool(Manual_Peak_Tool::None);
    if (Exp_Data* w = host_.window) {
        w->EXParameters.Unsaved = true;
        if (host_.image && !host_.image->isNull()) {
            {
                QPainter painter(host_.image);
                Graph_Painter(painter, *w, G()).Draw_By_Technique();
            }
            if (host_.image_changed) host_.image_changed();
        }
        if (host_.log) {
            host_.log("------------------");
            for (int i = 0; i < PVList->count(); ++i)
                host_.log(PVList->item(i)->text());
        }
    }
    host_ = Peak_Host();
    event->accept();
}
