#include "workspace/derived_data.h"

#include "instrument/cpe_runtime.h"
#include "records/golb_var.h"
#include "workspace/data_views.h"

#include <string>

bool Refit_Regression(Exp_Data& w, const ca_transform::Reg_Settings& fit,
                      ca_transform::Factors& shown) {
    namespace ca = ca_transform;
    if (!ca::Is_CA_Window(w)) return false;
    const int16_t view = ca::View_Of(w);
    // The data view's axes, which the root views below replace.
    const std::string x_label = w.X_Label, y_label = w.Y_Label;
    const int32_t x_min = w.X_Min, x_max = w.X_Max, y_min = w.Y_Min, y_max = w.Y_Max;

    // Both root views' fits, whichever view is shown: the file and the report keep both
    // blocks, and a block of earlier data must not stay beside the new one.
    ca::Reg_Arrays arrays;
    for (int16_t root : {ca::View_Q_vs_Sqrt_T, ca::View_I_vs_Inv_Sqrt_T}) {
        const ca::Factors f = ca::Convert_CA_Data(w, root);
        ca::Calc_Reg(w, f, fit, arrays);
    }

    if (view == ca::View_Data) {
        ca::Convert_CA_Data(w, ca::View_Data);
        w.X_Label = x_label;
        w.Y_Label = y_label;
        w.X_Min = x_min;
        w.X_Max = x_max;
        w.Y_Min = y_min;
        w.Y_Max = y_max;
        shown = {};
    } else {
        shown = ca::Convert_CA_Data(w, view);
    }
    return true;
}

Derived_Results Derive_From_Data(Exp_Data& w, App_Globals& g,
                                 const ca_transform::Reg_Settings& fit) {
    Derived_Results r;
    Show_From_Data(w, g);
    r.listings = Search_Every_Channel(w, g, w.EXParameters.Points_Expected);
    r.refitted = Refit_Regression(w, fit, r.factors);
    if (w.EXParameters.Tech == golb::Tech_CPE && w.Has_Data) {
        w.CPEParameters.Run_Results = instrument::CPE_Results_Of_Data(w);
        r.cpe_results = true;
    }
    return r;
}
