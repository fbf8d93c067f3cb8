// The experiment window's popup views and their exports: thin members over the data steps
// (data_views.h), the CA transforms, the semi-integral view (semi_transform.h) and the
// segment dialog.
#include "workspace/TChild_ExpF.h"

#include "datafiles/File_Commands.h"
#include "datafiles/export_path.h"
#include "records/command_window.h"
#include "records/golb_var.h"
#include "records/technique_table.h"
#include "techniques/ca_transform.h"
#include "techniques/semi_transform.h"
#include "workspace/App_Forms.h"
#include "workspace/Qt_Text.h"
#include "workspace/Ui_Services.h"
#include "workspace/data_views.h"
#include "workspace/graph_geometry.h"
#include "workspace/main_hooks.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>

using namespace golb;

namespace {

// The technique dialog shows the window's values again (its channel choice among them).
void refill_dialog(int tech) {
    if (const Technique_Dialog* dialog = Technique_Dialog_Of(tech);
        dialog && dialog->Values_to_Label)
        dialog->Values_to_Label();
}

} // namespace

void TChild_ExpF::Run1Click() {
    main_hooks().run_stop();
}

void TChild_ExpF::Set_SW_View(int16_t view) {
    ::Set_SW_View(*this, G(), view);
    Auto_Zoom();
}

void TChild_ExpF::Set_Channel_View(int16_t view) {
    // A channel view shows the channel's current: an MCCV semi view ends with it.
    End_Semi_View(*this);
    ::Set_Channel_View(*this, G(), view);
    // An MCCA window's fits are those of the channel it shows.
    if (ca_transform::Is_CA_Window(*this)) Data_Changed();
    Auto_Zoom();
}

void TChild_ExpF::N2Original1Click() {
    // A curve without samples as received is never replaced by zeros.
    if (const auto why = ::Nothing_Received(*this, G())) {
        Ui().message(Msg_Kind::Information, To_Q(*why));
        return;
    }
    if (!::Rebuild_Raw_Data(*this, G())) return;
    const int16_t tech = EXParameters.Tech;
    if (tech == Tech_MCCV && EXParameters.Peak_Shape >= 0) {
        // Both channels are shown with the peaks of both.
        EXParameters.Channel_View = 2;
        refill_dialog(tech);
        Set_Channel_View(2);
        Set_Graph_Menu();
    }
    Original1Click();
    // The peaks of every channel and the fits of the data as received.
    Data_Changed();
}

void TChild_ExpF::Original1Click() {
    if (Has_Data) {
        switch (EXParameters.Tech) {
        case Tech_CV:
            CVParameters.View = 0;
            break;
        case Tech_MCCV:
            MCCVParameters.View = 0;
            break;
        case Tech_SW:
        case Tech_SWSV:
            Set_SW_View(0);
            break;
        case Tech_MCCA:
            MCCAParameters.Reg_On = 0;
            Convert_CA_Data(0);
            break;
        case Tech_CA:
            Convert_CA_Data(0);
            break;
        default:
            break;
        }
        AutoZoom1Click();
    }
    Set_Graph_Menu();
}

namespace {

// The item of a CA view or semi view: what QvsT1 (1) and QvssqrtT1 (2) share.
enum class View_Kind { None, CA, Semi, Channel };

View_Kind view_kind(const Exp_Data& w) {
    const int16_t tech = w.EXParameters.Tech;
    const bool one_channel = w.EXParameters.Channel_View < 2;
    if (tech == Tech_CA || (tech == Tech_MCCA && one_channel)) return View_Kind::CA;
    if (tech == Tech_CV || (tech == Tech_MCCV && one_channel)) return View_Kind::Semi;
    if (technique::has(tech, technique::Channel_Scales)) return View_Kind::Channel;
    return View_Kind::None;
}

// view 1: Q vs T, the semi-integral, channel 1; view 2: Q vs sqrt(T), the semi-derivative,
// channel 2; view 3 (CA views only): I vs 1/sqrt(T).
void show_view(TChild_ExpF& w, int16_t view) {
    if (!w.Has_Data) return;
    const int16_t tech = w.EXParameters.Tech;
    switch (view_kind(w)) {
    case View_Kind::CA:
        if (tech == Tech_MCCA) w.MCCAParameters.Reg_On = view;
        w.Convert_CA_Data(view);
        w.Draw_CA_Graph();
        break;
    case View_Kind::Semi:
        (tech == Tech_CV ? w.CVParameters.View : w.MCCVParameters.View) = view;
        w.AutoZoom1Click();
        ::Cal_XY(w, view);
        w.Draw_CV_Graph();
        break;
    case View_Kind::Channel:
        w.EXParameters.Channel_View = static_cast<int16_t>(view - 1);
        refill_dialog(tech);
        w.Set_Channel_View(static_cast<int16_t>(view - 1));
        break;
    case View_Kind::None:
        break;
    }
}

} // namespace

void TChild_ExpF::QvsT1Click() {
    show_view(*this, 1);
    Set_Graph_Menu();
}

void TChild_ExpF::QvssqrtT1Click() {
    show_view(*this, 2);
    Set_Graph_Menu();
}

void TChild_ExpF::Ivs1sqrtT1Click() {
    if (Has_Data) {
        const int16_t tech = EXParameters.Tech;
        if (view_kind(*this) == View_Kind::CA) {
            show_view(*this, 3);
        } else if (technique::has(tech, technique::Channel_Scales)) {
            EXParameters.Channel_View = 2;
            refill_dialog(tech);
            Set_Channel_View(2);
        }
    }
    Set_Graph_Menu();
}

void TChild_ExpF::Forward1Click() {
    if (Has_Data) {
        const int16_t tech = EXParameters.Tech;
        const bool one_channel = EXParameters.Channel_View < 2;
        if (technique::has(tech, technique::Forward_Reverse)) {
            Set_SW_View(1);
        } else if (tech == Tech_MCCA && one_channel) {
            EXParameters.Channel_View = 2;
            MCCAParameters.Reg_On = 0;
            refill_dialog(tech);
            Set_Channel_View(2);
        } else if ((tech == Tech_CV && CVParameters.Segments > 1) ||
                   (tech == Tech_MCCV && MCCVParameters.Segments > 1 && one_channel)) {
            (tech == Tech_CV ? CVParameters.View : MCCVParameters.View) = 0;
            Auto_Zoom();
            Set_Graph_Menu();
            const Window_Hold hold(G(), this);
            if (QDialog* segments = Forms().DisCVSegF.dialog()) Ui().show_modal(*segments);
        }
    }
    Set_Graph_Menu();
}

void TChild_ExpF::Reverse1Click() {
    if (!Has_Data) return;
    const int16_t tech = EXParameters.Tech;
    if (technique::has(tech, technique::Forward_Reverse)) {
        Set_SW_View(2);
        Set_Graph_Menu();
    } else if (tech == Tech_CA && CAParameters.Reg_On != 0) {
        Save_CA_Converted_Data(CAParameters.Reg_On);
    } else if (tech == Tech_MCCA && MCCAParameters.Reg_On != 0) {
        Save_CA_Converted_Data(MCCAParameters.Reg_On);
    } else if (tech == Tech_CV || tech == Tech_MCCV) {
        Save_Semi_Data();
    }
}

bool TChild_ExpF::Save_Semi_Data() {
    // Only a transformed view is written: in the data view Alt_Y holds no such curve.
    if (Semi_View_Shown(*this) == 0) return false;
    const std::string path = ecfiles::Export_Path(*this, ::Semi_Export_Suffix(*this));
    const std::string text = ::Semi_Export_Text(*this, path);
    if (!file_commands::Write_Export_File(path, text)) return false;
    Memo1->appendPlainText(file_commands::Path_Text(path));
    return true;
}

void TChild_ExpF::AutoZoom1Click() {
    if (In_Transformed_View(*this)) return;
    Auto_Zoom();
}

void TChild_ExpF::CalculateCASIR1Click() {
    if (!Has_Data) return;
    const int16_t tech = EXParameters.Tech;
    const int16_t view = tech == Tech_CA     ? CAParameters.Reg_On
                         : tech == Tech_MCCA ? MCCAParameters.Reg_On
                                             : 0;
    if (view == 2 || view == 3) Show_CA_Regression();
}

void TChild_ExpF::Ch_PopMenuPopup() {
    App_Globals& g = G();
    if (g.Active_Slot != Slot && Slot >= 0 && Slot < App_Globals::Spare_Slot)
        main_hooks().activate_window(Slot);
    const bool peak_dialog = main_hooks().peak_dialog_visible();
    const Popup_Enabling e = Popup_Enabling_Of(peak_dialog, g.Run_Active, g.Run_Slot == Slot);
    Run1->setEnabled(e.run);
    for (QAction* item : {SelectGraph1->menuAction(), ChangeParameters1, AutoZoom1,
                          TextInfoRightColumn1, Data1->menuAction()})
        item->setEnabled(e.items);
}

void TChild_ExpF::FormClick() {
    App_Globals& g = G();
    const TChild_ExpF* running = g.Run_Active ? Exp_Window(g.Run_Slot) : nullptr;
    const int16_t target = Click_Target_Slot(Slot, g, running && running->BetweenExp.Series_Armed);
    TChild_ExpF* w = Exp_Window(target);
    if (!w || target == App_Globals::Spare_Slot) return;
    g.Active_Slot = target;
    if (target != Slot) main_hooks().show_window(target);
    w->setFocus();
}
