/*
 * Implements the experiment window's widgets and its window-level handlers. Image_Frame paints the
 * window's Plot_Bitmap stretched over itself and passes its resizes and mouse events on as
 * signals. TChild_ExpF builds the plot, the log column, the status bar and the popup menu, and
 * connects the menu actions and frame signals to its slots. Every resize of the frame runs
 * FormShow, which resizes Plot_Bitmap, recomputes the plot rectangle and scales in SetScreenVar,
 * redraws and refreshes the menu. Activation and closing read and change the program-wide state in
 * G() and the slot table in Forms(); FormClose may refuse a close, and otherwise it frees the slot
 * and activates another window.
 */
#include "workspace/TChild_ExpF.h"

#include "instrument/run_gate.h"
#include "records/app_globals.h"
#include "records/golb_var.h"
#include "records/technique_table.h"
#include "workspace/App_Forms.h"
#include "workspace/Main_Widgets.h"
#include "workspace/Qt_Text.h"
#include "workspace/Ui_Services.h"
#include "workspace/graph_geometry.h"
#include "workspace/main_hooks.h"
#include "workspace/window_layout.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

// ---- Image_Frame ---------------------------------------------------------------------------

Image_Frame::Image_Frame(QWidget* parent) : QWidget(parent) {
    // paintEvent covers every pixel, with the image or a white fill, so Qt need not erase the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

// Only the pointer is stored, so the image must stay alive while the frame paints. Here it is the
// owning window's Plot_Bitmap. update() schedules a repaint.
void Image_Frame::set_image(const QImage* image) {
    image_ = image;
    update();
}

// drawImage into rect() scales the image to the frame's current size.
void Image_Frame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (image_ && !image_->isNull())
        p.drawImage(rect(), *image_);
    else
        p.fillRect(rect(), Qt::white);
}

void Image_Frame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emit resized();
}

// The base press, move and release handlers are not called; each event only goes out through its
// signal.
void Image_Frame::mousePressEvent(QMouseEvent* event) {
    emit mouse_down(event);
}
void Image_Frame::mouseMoveEvent(QMouseEvent* event) {
    emit mouse_move(event);
}
void Image_Frame::mouseReleaseEvent(QMouseEvent* event) {
    emit mouse_up(event);
}

// ---- TChild_ExpF ---------------------------------------------------------------------------

TChild_ExpF::TChild_ExpF(QWidget* parent) : QMdiSubWindow(parent) {
    setObjectName(QStringLiteral("Child_ExpF"));
    // An accepted close deletes the window, which runs the destructor below.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(Make_App_Icon());
    // The controls must exist before FormCreate, because FormCreate writes status panels, sets the
    // menu captions and fits the log column.
    create_controls();
    FormCreate();
}

TChild_ExpF::~TChild_ExpF() {
    // A window destroyed without closing (the program ends) leaves no dangling slot entry.
    auto& windows = Forms().Exp_Windows;
    // Clears the entry only if it still points to this window. FormClose has normally cleared it
    // already, and a slot that was reused is left alone.
    if (Slot >= 0 && Slot < App_Forms::Slot_Count && windows[static_cast<size_t>(Slot)] == this)
        windows[static_cast<size_t>(Slot)] = nullptr;
}

void TChild_ExpF::create_controls() {
    auto* client = new QWidget(this);
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    IMGFrame = new Image_Frame(client);
    IMGFrame->setObjectName(QStringLiteral("IMGFrame"));
    IMGFrame->setAccessibleName(QStringLiteral("Plot"));
    // Plot_Bitmap is still a null image here, so the frame paints white until FormCreate and
    // FormShow give it a real size.
    IMGFrame->set_image(&Plot_Bitmap);
    IMGFrame->setContextMenuPolicy(Qt::CustomContextMenu);
    row->addWidget(IMGFrame, 1);

    Memo1 = new QPlainTextEdit(client);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    // This is only the initial width; fit_log_column resizes the column to the window later.
    Memo1->setFixedWidth(window_layout::Log_Width);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setPlainText(QStringLiteral("[Log]"));
    Memo1->setAccessibleName(QStringLiteral("Log"));
    row->addWidget(Memo1);
    column->addLayout(row, 1);

    StatusBar1 = new Panel_Bar({150, 200, 150, 50}, client);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    column->addWidget(StatusBar1);
    setWidget(client);

    auto item = [](QMenu* menu, QAction*& action, const char* name, const char* text) {
        action = menu->addAction(QString::fromLatin1(text));
        action->setObjectName(QString::fromLatin1(name));
    };
    Ch_PopMenu = new QMenu(this);
    Ch_PopMenu->setObjectName(QStringLiteral("Ch_PopMenu"));
    item(Ch_PopMenu, Run1, "Run1", "&Run");
    Run1->setEnabled(false);
    SelectGraph1 = Ch_PopMenu->addMenu(QStringLiteral("Select - Graph"));
    SelectGraph1->setObjectName(QStringLiteral("SelectGraph1"));
    item(SelectGraph1, RawData1, "RawData1", "&Raw Data");
    item(SelectGraph1, Original1, "Original1", "&Processed Data ");
    // These items start with empty text, which set_captions fills just below.
    item(SelectGraph1, QvsT1, "QvsT1", "");
    item(SelectGraph1, QvssqrtT1, "QvssqrtT1", "");
    item(SelectGraph1, Ivs1sqrtT1, "Ivs1sqrtT1", "");
    item(SelectGraph1, Forward1, "Forward1", "");
    item(SelectGraph1, Reverse1, "Reverse1", "");
    set_captions(New_Window_Captions());
    item(Ch_PopMenu, ChangeParameters1, "ChangeParameters1", "&Change Parameters");
    item(Ch_PopMenu, AutoZoom1, "AutoZoom1", "&Auto Zoom");
    item(Ch_PopMenu, TextInfoRightColumn1, "TextInfoRightColumn1", "&Text Info (Right Column)");
    Data1 = Ch_PopMenu->addMenu(QStringLiteral("&Data"));
    Data1->setObjectName(QStringLiteral("Data1"));
    item(Data1, ChangeCVPP1, "ChangeCVPP1", "Change Peak Parameters");
    item(Data1, CalculateCASIR1, "CalculateCASIR1", "Calculate CA-SIR");
    connect(Run1, &QAction::triggered, this, &TChild_ExpF::Run1Click);
    connect(RawData1, &QAction::triggered, this, &TChild_ExpF::N2Original1Click);
    connect(Original1, &QAction::triggered, this, &TChild_ExpF::Original1Click);
    connect(QvsT1, &QAction::triggered, this, &TChild_ExpF::QvsT1Click);
    connect(QvssqrtT1, &QAction::triggered, this, &TChild_ExpF::QvssqrtT1Click);
    connect(Ivs1sqrtT1, &QAction::triggered, this, &TChild_ExpF::Ivs1sqrtT1Click);
    connect(Forward1, &QAction::triggered, this, &TChild_ExpF::Forward1Click);
    connect(Reverse1, &QAction::triggered, this, &TChild_ExpF::Reverse1Click);
    connect(CalculateCASIR1, &QAction::triggered, this, &TChild_ExpF::CalculateCASIR1Click);
    connect(Ch_PopMenu, &QMenu::aboutToShow, this, &TChild_ExpF::Ch_PopMenuPopup);
    // mouse_down also feeds IMGFrameMouseDown further down. Qt calls connected slots in connection
    // order, so FormClick runs before the mouse tool.
    connect(IMGFrame, &Image_Frame::mouse_down, this, [this](QMouseEvent*) { FormClick(); });
    connect(ChangeParameters1, &QAction::triggered, this, &TChild_ExpF::ChangeParameters1Click);
    connect(AutoZoom1, &QAction::triggered, this, &TChild_ExpF::AutoZoom1Click);
    connect(TextInfoRightColumn1, &QAction::triggered, this,
            &TChild_ExpF::TextInfoRightColumn1Click);
    connect(ChangeCVPP1, &QAction::triggered, this, &TChild_ExpF::ChangeCVPP1Click);
    // The request position is in frame coordinates, so it is mapped to global coordinates before
    // the popup opens there.
    connect(IMGFrame, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { Ch_PopMenu->popup(IMGFrame->mapToGlobal(at)); });
    // The mouse tools: the readout follows the pointer without a button pressed too.
    IMGFrame->setMouseTracking(true);
    connect(IMGFrame, &Image_Frame::mouse_down, this, &TChild_ExpF::IMGFrameMouseDown);
    connect(IMGFrame, &Image_Frame::mouse_move, this, &TChild_ExpF::IMGFrameMouseMove);
    connect(IMGFrame, &Image_Frame::mouse_up, this, &TChild_ExpF::IMGFrameMouseUp);
    // OnShow and OnResize: the plot follows the size of its frame.
    connect(IMGFrame, &Image_Frame::resized, this, &TChild_ExpF::FormShow);
}

void TChild_ExpF::Set_Panel(int index, const QString& text) {
    StatusBar1->set_text(index, text);
}

QString TChild_ExpF::Panel(int index) const {
    return StatusBar1->text(index);
}

std::string TChild_ExpF::Caption() const {
    return To_S(windowTitle());
}

void TChild_ExpF::FormCreate() {
    Init_New_Window(*this, G(), G().New_Tech);
    // A 1×1 white placeholder, which the first FormShow replaces with one the size of the frame.
    Plot_Bitmap = QImage(1, 1, QImage::Format_RGB32);
    Plot_Bitmap.fill(Qt::white);
    fit_log_column();
    // The defaults ended with the sign step, which shows the convention.
    if (!technique::has(EXParameters.Tech, technique::Ignores_Sign))
        show_convention(EXParameters.Sign == -1 ? "IUPAC" : "POLAROGRAPHIC");
    Set_Graph_Menu();
    Show_Cell_Type();
}

void TChild_ExpF::FormActivate() {
    App_Globals& g = G();
    MainHooks& main = main_hooks();
    // Activation does nothing while the peak dialog is shown or while the spare slot is active.
    if (main.peak_dialog_visible() || g.Active_Slot == App_Globals::Spare_Slot) return;
    if (g.Run_Starting) {
        // A run is starting or stopping: its window is the one in front and the one the
        // commands act on (RUN after a STOP runs it again), whichever window was activated.
        if (Exp_Window(g.Run_Slot)) g.Active_Slot = g.Run_Slot;
        // Shows the run's window when another window was activated. Active_Slot moves only if the
        // run's window still exists.
        if (g.Run_Slot != Slot) main.show_window(g.Run_Slot);
        return;
    }
    g.Active_Slot = Slot;
    // The program's first activation only clears the flag: there is no show or raise and no dialog
    // refill.
    if (g.First_Activation) {
        g.First_Activation = false;
    } else {
        if (isMinimized()) showNormal();
        show();
        raise();
        const int16_t tech = EXParameters.Tech;
        // A CA or MCCA window with its regression on shows transformed data, so the technique
        // dialog's label is not refilled from it.
        const bool transformed = (tech == golb::Tech_CA && CAParameters.Reg_On != 0) ||
                                 (tech == golb::Tech_MCCA && MCCAParameters.Reg_On != 0);
        // While a command holds its window (a dialog open on it), its dialog shows that
        // window's values and what the user typed: a series run activating its own window
        // meanwhile must not refill it. The refill is only a view: a run fills the dialog
        // from its own window before it applies.
        const bool held = !g.Held_Windows.empty();
        if (!transformed && !held)
            if (const Technique_Dialog* dialog = Technique_Dialog_Of(tech);
                dialog && dialog->Values_to_Label)
                dialog->Values_to_Label();
    }
    main.uncheck_window_items();
}

void TChild_ExpF::FormClose(Close_Action& Action) {
    App_Globals& g = G();
    MainHooks& main = main_hooks();
    // Every refusal below sets Close_Refused and returns with Action still None, which keeps the
    // window open.
    Action = Close_Action::None;
    // The window's run in hand (running, its start waiting for the trigger or the
    // open-circuit value, a series between runs) keeps the window: closing it would drop the
    // run with the cell set up for it.
    if (instrument::run_in_hand(g) && g.Run_Slot == Slot) {
        Ui().message(Msg_Kind::Information,
                     g.Run_Active
                         ? QStringLiteral("Expriment is running, Please wait or \"Stop Run\" first")
                         : QString::fromLatin1(instrument::text_run_in_hand));
        g.Close_Refused = true;
        return;
    }
    // A window without data cannot be saved to a data file, but its notes would be lost all
    // the same: it asks whether to close without them.
    if (!Has_Data && EXParameters.Unsaved && !main.sequence_showing()) {
        const QString text =
            QStringLiteral("CW%1 - The notes of this window are not saved. Close it anyway?")
                .arg(Slot + 1);
        if (Ui().question(text, false) != Answer::Yes) {
            g.Close_Refused = true;
            return;
        }
    }
    // Cancel refuses the close, and so does Yes followed by a failed save; No closes without
    // saving. The text numbers slots from 1, so slot 0 reads "CW1".
    if (Has_Data && EXParameters.Unsaved && !main.sequence_showing()) {
        const QString text =
            QStringLiteral("CW%1 - Do you wish to save this data file?").arg(Slot + 1);
        const Answer answer = Ui().question(text, true);
        if (answer == Answer::Cancel) {
            g.Close_Refused = true;
            return;
        }
        if (answer == Answer::Yes && !main.save_window(Slot)) {
            g.Close_Refused = true;
            return;
        }
    }

    const int16_t tech = EXParameters.Tech;
    // The aux data is released for techniques with an Aux1_Array and for the spare slot.
    if (technique::has(tech, technique::Aux1_Array) || Slot == App_Globals::Spare_Slot)
        g.Release_Aux_Data(Slot);

    Action = Close_Action::Free;
    if (Slot >= 0 && Slot < App_Globals::Slot_Count) {
        // −1 marks the slot free. Clearing Exp_Windows here means the destructor later finds
        // nullptr and leaves the entry alone.
        g.Slot_State[static_cast<size_t>(Slot)] = -1;
        Forms().Exp_Windows[static_cast<size_t>(Slot)] = nullptr;
    }
    // The spare slot is freed without touching the window menu or the active slot.
    if (Slot == App_Globals::Spare_Slot) {
        g.Spare_In_Use = false;
        return;
    }

    // When the window menu has no item to remove, no window becomes active.
    if (!main.remove_window_item(Slot)) {
        g.Active_Slot = -1;
        return;
    }
    g.Active_Slot = -1;
    // Scans slots 5 down to 0 and activates the highest one in use. For example, with slots 1 and
    // 3 in use, slot 3 becomes active.
    for (int slot = 5; slot >= 0; --slot) {
        if (g.Slot_State[static_cast<size_t>(slot)] != -1) {
            g.Active_Slot = static_cast<int16_t>(slot);
            break;
        }
    }
    if (g.Active_Slot >= 0) main.activate_window(g.Active_Slot);
}

void TChild_ExpF::closeEvent(QCloseEvent* event) {
    Close_Action action = Close_Action::None;
    FormClose(action);
    // A refused close ignores the event, so the window stays. A freed one goes on to the base
    // close, which deletes it through WA_DeleteOnClose.
    if (action == Close_Action::None) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}

void TChild_ExpF::FormShow() {
    QSize size = IMGFrame->size();
    // A hidden or zero-sized frame still gets a 1×1 image, so Plot_Bitmap is never null after
    // this.
    if (size.isEmpty()) size = QSize(1, 1);
    // A new image is allocated only when the size changes.
    if (Plot_Bitmap.size() != size) Plot_Bitmap = QImage(size, QImage::Format_RGB32);
    SetScreenVar();
    Draw_Whole_Plot();
    Set_Graph_Menu();
    // Any rubber band was drawn into the old picture, so after a full redraw there is none left to
    // erase.
    Band_Active = false;
    IMGFrame->update();
}

void TChild_ExpF::SetScreenVar() {
    // The image fills the client area, so its left and top are 0 in image coordinates.
    const Pixel_Rect plot = window_layout::Screen_Plot_Rect(IMGFrame->width(), IMGFrame->height());
    // Each edge passes through Clamp_Pixel before it is narrowed to int16_t.
    Plot_Left = static_cast<int16_t>(Clamp_Pixel(plot.left));
    Plot_Right = static_cast<int16_t>(Clamp_Pixel(plot.right));
    Plot_Top = static_cast<int16_t>(Clamp_Pixel(plot.top));
    Plot_Bottom = static_cast<int16_t>(Clamp_Pixel(plot.bottom));
    // Re-points the frame at Plot_Bitmap and schedules a repaint of the redrawn image.
    IMGFrame->set_image(&Plot_Bitmap);
    const double x_span = double(X_Max) - double(X_Min);
    const double y_span = double(Y_Max) - double(Y_Min);
    // Pixels per data unit: Plot_Left 50, Plot_Right 450 and X from 0 to 2 give X_Scale 200. A
    // zero span gives a scale of 0 instead of a division by zero.
    X_Scale = x_span != 0.0 ? (Plot_Right - Plot_Left) / x_span : 0.0;
    Y_Scale = y_span != 0.0 ? (Plot_Bottom - Plot_Top) / y_span : 0.0;
}

void TChild_ExpF::Set_Data_Range() {
    ::Set_Data_Range(*this, EXParameters.Tech);
}

void TChild_ExpF::Auto_Scale_Y() {
    ::Auto_Scale_Y(*this, G());
}

void TChild_ExpF::Apply_Display_Convention() {
    const auto text = ::Apply_Display_Convention(*this, G());
    // Without a convention text nothing changes. Otherwise the window redraws and panel 2 shows
    // the new text.
    if (!text) return;
    FormShow();
    show_convention(text);
}

void TChild_ExpF::show_convention(const std::optional<std::string>& text) {
    if (text) Set_Panel(2, To_Q(*text));
}

void TChild_ExpF::set_captions(const Graph_Menu_State& m) {
    // An item whose caption is empty in the state keeps the text it has.
    auto caption = [](QAction* a, const std::optional<std::string>& text) {
        if (text) a->setText(To_Q(*text));
    };
    caption(QvsT1, m.QvsT1_Caption);
    caption(QvssqrtT1, m.QvssqrtT1_Caption);
    caption(Ivs1sqrtT1, m.Ivs1sqrtT1_Caption);
    caption(Forward1, m.Forward1_Caption);
    caption(Reverse1, m.Reverse1_Caption);
}

void TChild_ExpF::Set_Graph_Menu() {
    // A window made for another technique (the Open dialog's choice) and loaded with this
    // one's file starts from a new window's captions: none of the other's stays.
    if (captions_tech_ != EXParameters.Tech) {
        set_captions(New_Window_Captions());
        captions_tech_ = EXParameters.Tech;
    }
    const Graph_Menu_State m = Compute_Graph_Menu(*this);
    set_captions(m);
    RawData1->setEnabled(m.RawData1);
    Original1->setEnabled(m.Original1);
    QvsT1->setEnabled(m.QvsT1);
    QvssqrtT1->setEnabled(m.QvssqrtT1);
    Ivs1sqrtT1->setEnabled(m.Ivs1sqrtT1);
    Forward1->setEnabled(m.Forward1);
    Reverse1->setEnabled(m.Reverse1);
    ChangeCVPP1->setEnabled(m.ChangeCVPP1);
    CalculateCASIR1->setEnabled(m.CalculateCASIR1);
}

void TChild_ExpF::Show_Cell_Type() {
    // Panel 3 is written only when the cell type has a text; otherwise it keeps its old text.
    if (const auto text = Cell_Type_Text(EXParameters.Cell)) Set_Panel(3, To_Q(*text));
}

void TChild_ExpF::Toggle_Log() {
    // The log column's width or visibility changes the plot's width, so the whole plot is redrawn.
    fit_log_column();
    FormShow();
}

void TChild_ExpF::resizeEvent(QResizeEvent* event) {
    QMdiSubWindow::resizeEvent(event);
    fit_log_column();
}

void TChild_ExpF::fit_log_column() {
    // The window's inside, within its frame, holds the plot and the column (its layout may
    // not have placed the client yet, while the window is hidden).
    const int width = window_layout::Log_Column_Width(contentsRect().width());
    // A width of 0 or less hides the column and keeps its old width. setFixedWidth runs only on a
    // change, so an unchanged width triggers no relayout.
    if (width > 0 && Memo1->width() != width) Memo1->setFixedWidth(width);
    Memo1->setVisible(Show_Log && width > 0);
}

void TChild_ExpF::ChangeParameters1Click() {
    main_hooks().change_parameters();
}

void TChild_ExpF::TextInfoRightColumn1Click() {
    // Flips the setting that fit_log_column reads, then refits the column and redraws the plot.
    Show_Log = !Show_Log;
    Toggle_Log();
}

void TChild_ExpF::ChangeCVPP1Click() {
    Open_Peak_Dialog();
}
