// The experiment window's mouse tools and zoom commands: thin handlers over the core
// (mouse_tools.h) that paint the band and redraw.
#include "workspace/TChild_ExpF.h"

#include "instrument/receiver.h"
#include "records/golb_var.h"
#include "techniques/run_data.h"
#include "workspace/App_Forms.h"
#include "workspace/Main_Widgets.h"
#include "workspace/Qt_Text.h"
#include "workspace/TPeakF.h"
#include "workspace/Ui_Services.h"
#include "workspace/data_views.h"
#include "workspace/graph_geometry.h"
#include "workspace/peak_search.h"

#include <QMouseEvent>
#include <QPainter>

using namespace golb;

namespace {

Pixel pointer(const QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    return {p.x(), p.y()};
}

bool peak_dialog_showing() {
    return PeakF() && PeakF()->isVisible();
}

} // namespace

// ---- zoom commands -------------------------------------------------------------------------

namespace {

// The technique dialog shows the window's values again (only for the window the dialogs
// edit), and the x array, segments and x range are rebuilt from the records, never cutting
// or padding the data the window holds.
void rebuild_x_axis(TChild_ExpF& w) {
    if (G().Active_Slot == w.Slot)
        if (const Technique_Dialog* dialog = Technique_Dialog_Of(w.EXParameters.Tech);
            dialog && dialog->Values_to_Label)
            dialog->Values_to_Label();
    Set_All_Context context;
    context.Has_Ch2_Board = instrument::receiver_state().Has_Ch2_Board;
    const Run_Data_Result r = Rebuild_Run_Data(w, context);
    if (r.Sign_Panel) w.Set_Panel(2, To_Q(*r.Sign_Panel));
}

} // namespace

void TChild_ExpF::Zoom_Out() {
    const int16_t tech = EXParameters.Tech;
    if (!Has_Data) {
        if (tech != Tech_MCA) return;
        Y_Min = Count_Min;
        Y_Max = Count_Max;
        Draw_Graph();
        return;
    }
    Set_Data_Range();
    rebuild_x_axis(*this);
    if (tech == Tech_CA && CAParameters.Reg_On == 0)
        Draw_CA_Graph();
    else
        Draw_Graph();
}

void TChild_ExpF::Auto_Zoom() {
    if (!Has_Data) return;
    ::Show_From_Data(*this, G()); // the range is that of what the view shows
    Set_Data_Range();
    rebuild_x_axis(*this);
    Auto_Scale_Y();
    SetScreenVar();
    const int16_t tech = EXParameters.Tech;
    if ((tech == Tech_CA && CAParameters.Reg_On == 0) ||
        (tech == Tech_MCCA && MCCAParameters.Reg_On == 0))
        Draw_CA_Graph();
    else
        Draw_Graph();
}

// ---- readout -------------------------------------------------------------------------------

void TChild_ExpF::ShowMouseLocation(int x, int y) {
    if (const auto text = Mouse_Readout(*this, G(), x, y)) Set_Panel(0, To_Q(*text));
}

// ---- the band ------------------------------------------------------------------------------

void TChild_ExpF::DrawRubberBand(Pixel start, Pixel end, bool invert) {
    const int16_t mode = Mouse_G().Band_Mode;
    if ((mode != 1 && mode != 2) || Plot_Bitmap.isNull()) return;
    {
        QPainter p(&Plot_Bitmap);
        // NOT(source XOR destination) with a black source inverts what lies under the pen, so
        // the same band drawn twice leaves the image as it was.
        if (invert) p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        p.setPen(QPen(Qt::black, 0));
        const QPoint a(start.x, start.y), b(end.x, end.y);
        if (mode == 1) {
            p.drawLine(a, b);
        } else {
            const QPoint corners[] = {a, QPoint(a.x(), b.y()), b, QPoint(b.x(), a.y()), a};
            p.drawPolyline(corners, 5);
        }
    }
    IMGFrame->update();
}

// ---- mouse events --------------------------------------------------------------------------

void TChild_ExpF::IMGFrameMouseDown(QMouseEvent* event) {
    if (!Accepts_Drag(*this, G())) return;
    Mouse_Globals& m = Mouse_G();
    const bool left = event->button() == Qt::LeftButton;
    m.Band_Mode = left ? (m.Manual_Armed ? 1 : 2) : -1;
    if (!left || (!Has_Data && EXParameters.Tech != Tech_MCA)) return;

    Pixel start = Clamp_To_Plot(*this, pointer(event), m.Band_Mode == 2);
    if (m.Band_Mode == 1) {
        // The line starts on the curve, at the point of the segment under the pointer.
        const auto point = Segment_Point(*this, Plot_G().Current_Segment, start.x, false);
        if (!point) return;
        Manual.Manual_Start = *point;
        const size_t i = static_cast<size_t>(*point);
        start.y = Mapping_Of(*this).to_pixel(X_Data[i], Y_Data[i]).y;
    }
    m.Band_Start = m.Band_End = start;
    Band_Active = true;
}

void TChild_ExpF::IMGFrameMouseMove(QMouseEvent* event) {
    const Pixel at = pointer(event);
    ShowMouseLocation(at.x, at.y);
    if (!Band_Active) return;
    Mouse_Globals& m = Mouse_G();
    DrawRubberBand(m.Band_Start, m.Band_End, true);
    m.Band_End = Clamp_To_Plot(*this, at);
    DrawRubberBand(m.Band_Start, m.Band_End, true);
}

void TChild_ExpF::IMGFrameMouseUp(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || G().Active_Slot != Slot || !Band_Active) return;
    Band_Active = false;
    Mouse_Globals& m = Mouse_G();
    m.Band_End = Clamp_To_Plot(*this, pointer(event));
    DrawRubberBand(m.Band_Start, m.Band_End, false);

    if (m.Band_Mode == 2) {
        if (const auto range = Rectangle_Zoom(*this, m.Band_Start, m.Band_End))
            Apply_Zoom_Range(*this, *range);
        if (EXParameters.Tech == Tech_CA) {
            Draw_CA_Graph();
        } else if (peak_dialog_showing()) {
            Draw_Graph_Frame();
            Draw_CV_Segment(true);
            Draw_Peaks();
        } else {
            FormShow();
        }
        return;
    }
    if (m.Band_Mode != 1) return;

    // The manual tool serves one drag.
    const bool insert = m.Manual_Insert;
    Arm_Manual_Tool(Manual_Peak_Tool::None);
    m.Band_Mode = 2;
    TPeakF* dialog = PeakF();
    const int current = dialog ? dialog->Peak_Current : 0;
    const Manual_Result r =
        Manual_Peak_Edit(*this, G(), Manual, m.Band_Start, m.Band_End, insert, current);
    if (r.refusal) {
        Ui().message(Msg_Kind::Error, To_Q(*r.refusal));
        return;
    }
    if (!r.changed) return;
    EXParameters.Unsaved = true;
    Draw_Graph_Frame();
    Draw_CV_Segment(true);
    Draw_Peaks();
    Peak_List(static_cast<int16_t>(r.list_mode), Peak_Channel_Offset(*this),
              Shown_Peak_Count(*this));
    if (dialog) dialog->Manual_Edit_Done(r.peak_current);
}

void TChild_ExpF::Arm_Manual_Tool(Manual_Peak_Tool tool) {
    ::Arm_Manual_Tool(tool != Manual_Peak_Tool::None, tool == Manual_Peak_Tool::Insert);
}
