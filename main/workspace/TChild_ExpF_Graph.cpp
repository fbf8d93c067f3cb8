// The experiment window's graph drawing, smoothing and peak work: thin members
// over the painter (Graph_Painter), the core search (peak_search.h) and the
// peak dialog (TPeakF). Each drawing member paints on the window's image; the
// print job paints on the printer with a Graph_Painter of its own while
// To_Printer is set.
#include "workspace/TChild_ExpF.h"

#include "datafiles/report_texts.h"
#include "records/golb_var.h"
#include "records/technique_table.h"
#include "techniques/ca_transform.h"
#include "techniques/semi_transform.h"
#include "workspace/App_Forms.h"
#include "workspace/Graph_Painter.h"
#include "workspace/Qt_Text.h"
#include "workspace/TCA_RegF.h"
#include "workspace/TPeakF.h"
#include "workspace/data_views.h"
#include "workspace/derived_data.h"
#include "workspace/graph_geometry.h"
#include "workspace/main_hooks.h"
#include "workspace/peak_search.h"

#include <QMainWindow>
#include <QPainter>
#include <QPlainTextEdit>

using namespace golb;

namespace {

// Paints on the window's image and shows it again.
template <typename Draw> void paint_on_image(TChild_ExpF& w, Draw draw) {
    if (w.Plot_Bitmap.isNull()) return;
    {
        QPainter painter(&w.Plot_Bitmap);
        Graph_Painter gp(painter, w, G());
        draw(gp);
    }
    if (w.IMGFrame) w.IMGFrame->update();
}

void show_listing(TChild_ExpF& w, int mode, const Peak_Listing& listing) {
    if (mode == 1 || mode == 3) {
        if (!listing.header.empty()) w.Memo1->appendPlainText(To_Q(listing.header));
        for (const std::string& line : listing.lines)
            w.Memo1->appendPlainText(To_Q(line));
    }
    if ((mode == 2 || mode == 3) && PeakF()) PeakF()->Show_Listing(2, listing);
}

} // namespace

void TChild_ExpF::Draw_Whole_Plot() {
    // A window in a semi view computes that view first.
    if (const int16_t semi = Semi_View_Shown(*this)) ::Cal_XY(*this, semi == 1 ? 1 : 2);
    paint_on_image(*this, [](Graph_Painter& gp) { gp.Draw_By_Technique(); });
}

void TChild_ExpF::Data_Changed() {
    // The fits are made again with the settings of the window's last fit (the regression
    // window's for a window never fitted there), which the report names with them.
    ca_transform::Reg_Settings fit;
    if (Reg_Fit_Percent >= 0) {
        fit.window_percent = Reg_Fit_Percent;
        fit.weight_kind = Reg_Fit_Weight;
    } else if (const TCA_RegF* reg = Forms().CA_RegF) {
        fit = reg->Settings();
    }
    // What is shown, the peaks of every channel and the fits all follow the new data; a
    // semi view is computed again by Draw_Whole_Plot.
    const Derived_Results r = ::Derive_From_Data(*this, G(), fit);
    for (const Peak_Listing& l : r.listings)
        show_listing(*this, 3, l);
    if (r.refitted) {
        CA_Y_Factor = r.factors.y;
        CA_X_Factor = r.factors.x;
        Reg_Fit_Percent = fit.window_percent;
        Reg_Fit_Weight = fit.weight_kind;
        // The regression window's list names the fits of the data before the change.
        if (TCA_RegF* reg = Forms().CA_RegF) reg->Data_Changed(*this);
    }
    Draw_Whole_Plot();
}

void TChild_ExpF::Set_Plot_Rect(int left, int top, int right, int bottom) {
    Plot_Left = static_cast<int16_t>(Clamp_Pixel(left));
    Plot_Top = static_cast<int16_t>(Clamp_Pixel(top));
    Plot_Right = static_cast<int16_t>(Clamp_Pixel(right));
    Plot_Bottom = static_cast<int16_t>(Clamp_Pixel(bottom));
    Make_Mapping(*this);
}

void TChild_ExpF::SetPrinterVar(const Page_Geometry& page) {
    Set_Plot_Rect(page.plot.left, page.plot.top, page.plot.right, page.plot.bottom);
}

void TChild_ExpF::Draw_On_Page(QPainter& painter, const Page_Geometry& page) {
    if (const int16_t semi = Semi_View_Shown(*this)) ::Cal_XY(*this, semi == 1 ? 1 : 2);
    To_Printer = true;
    Graph_Painter(painter, *this, G(), &page).Draw_By_Technique();
    // The curve routine that ends a plot clears the flag; a plot that ends early must not
    // leave the screen in the printer layout.
    To_Printer = false;
}

void TChild_ExpF::Draw_Graph_Frame() {
    paint_on_image(*this, [](Graph_Painter& gp) { gp.Draw_Graph_Frame(); });
}

void TChild_ExpF::Draw_Graph() {
    paint_on_image(*this, [](Graph_Painter& gp) { gp.Draw_Graph(); });
}

void TChild_ExpF::Draw_CA_Graph() {
    paint_on_image(*this, [](Graph_Painter& gp) { gp.Draw_CA_Graph(); });
}

void TChild_ExpF::Draw_CV_Graph() {
    paint_on_image(*this, [](Graph_Painter& gp) { gp.Draw_CV_Graph(); });
}

void TChild_ExpF::Draw_Data_Curve() {
    paint_on_image(*this, [](Graph_Painter& gp) { gp.Draw_Data_Curve(); });
}

void TChild_ExpF::Draw_CV_Segment(bool background) {
    paint_on_image(*this, [background](Graph_Painter& gp) { gp.Draw_CV_Segment(background); });
}

void TChild_ExpF::Draw_Alt_Curve() {
    paint_on_image(*this, [](Graph_Painter& gp) { gp.Draw_Alt_Curve(); });
}

void TChild_ExpF::Draw_Q_SqrtT_Curve() {
    paint_on_image(*this, [](Graph_Painter& gp) { gp.Draw_Q_SqrtT_Curve(); });
}

void TChild_ExpF::Draw_I_InvSqrtT_Curve() {
    paint_on_image(*this, [](Graph_Painter& gp) { gp.Draw_I_InvSqrtT_Curve(); });
}

void TChild_ExpF::Draw_Peaks() {
    paint_on_image(*this, [](Graph_Painter& gp) { gp.Draw_Peaks(); });
}

void TChild_ExpF::Plot_New_Points() {
    if (Plot_Bitmap.isNull()) return;
    std::optional<QPoint> last;
    {
        QPainter painter(&Plot_Bitmap);
        last = Graph_Painter(painter, *this, G()).Plot_New_Points();
    }
    if (!last) return;
    IMGFrame->update();
    ShowMouseLocation(last->x(), last->y());
}

void TChild_ExpF::Toggle_Show_Points() {
    if (::Toggle_Show_Points(*this)) Draw_Graph();
}

void TChild_ExpF::Smooth_MPA(int n) {
    if (!::Smooth_MPA(*this, G(), n).smoothed) return;
    // The peaks and fits of the smoothed data; a transformed view shows the smoothed data
    // transformed, never the current under its axis.
    Data_Changed();
}

void TChild_ExpF::Find_Peaks(int32_t count) {
    for (const Peak_Listing& l : ::Search_Every_Channel(*this, G(), count))
        show_listing(*this, 3, l);
}

void TChild_ExpF::Peak_List(int16_t mode, int offset, int count) {
    show_listing(*this, mode, ::Peak_List(*this, offset, count));
}

void TChild_ExpF::Open_Peak_Dialog() {
    if (!Has_Data || EXParameters.Peak_Shape >= 3) return;
    // The peaks and the mouse's peak tools are those of the processed curve: a square-wave
    // window showing a sample curve shows the processed one first.
    if (technique::has(EXParameters.Tech, technique::Forward_Reverse) &&
        EXParameters.Channel_View != 0) {
        Set_SW_View(0);
        Set_Graph_Menu();
    }
    // The dialog lists and edits the peaks of the current, on the current's axis: a window
    // in a semi view shows its current first.
    if (Semi_View_Shown(*this) != 0) Original1Click();
    QMainWindow* main = main_hooks().main_window();
    TPeakF* dialog = PeakF();
    if (!dialog) dialog = new TPeakF(main); // lives as long as the main window
    Peak_Host host;
    host.window = this;
    host.owner = this; // a window closing under the dialog detaches it
    host.image = &Plot_Bitmap;
    host.image_changed = [this] { IMGFrame->update(); };
    host.log = [this](const QString& line) { Memo1->appendPlainText(line); };
    host.auto_zoom = [this] { AutoZoom1Click(); };
    host.arm_tool = &TChild_ExpF::Arm_Manual_Tool;
    host.main_window = main;
    dialog->Open_For(host);
}
