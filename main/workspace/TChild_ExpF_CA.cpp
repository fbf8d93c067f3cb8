// The experiment window's CA and MCCA transforms and their regression: the views are the
// core's (ca_transform.h); the fits run through the regression dialog, which lists them.
#include "workspace/TChild_ExpF.h"

#include "datafiles/File_Commands.h"
#include "datafiles/export_path.h"
#include "techniques/ca_transform.h"
#include "workspace/App_Forms.h"
#include "workspace/Qt_Text.h"
#include "workspace/TCA_RegF.h"
#include "workspace/Ui_Services.h"

#include <QPlainTextEdit>

void TChild_ExpF::Convert_CA_Data(int16_t view) {
    if (!ca_transform::Is_CA_Window(*this)) return;
    const ca_transform::Factors f = ca_transform::Convert_CA_Data(*this, view);
    CA_Y_Factor = f.y;
    CA_X_Factor = f.x;
    if (view != ca_transform::View_Q_vs_Sqrt_T && view != ca_transform::View_I_vs_Inv_Sqrt_T)
        return;
    if (TCA_RegF* reg = Forms().CA_RegF) {
        reg->Calc_Reg(*this, false);
    } else {
        // Without the dialog the fits still go to the record (the plot draws their lines).
        ca_transform::Reg_Arrays arrays;
        ca_transform::Calc_Reg(*this, f, {}, arrays);
    }
}

void TChild_ExpF::Save_CA_Converted_Data(int16_t view) {
    const std::string suffix = ca_transform::Export_Suffix(*this, view);
    if (suffix.empty()) return;
    const std::string path = ecfiles::Export_Path(*this, suffix);
    std::string text;
    for (const std::string& line : ca_transform::Export_Lines(*this, view))
        text += line + "\r\n";
    if (!file_commands::Write_Export_File(path, text)) return;
    Memo1->appendPlainText(file_commands::Path_Text(path));
}

void TChild_ExpF::Show_CA_Regression() {
    const int16_t view = ca_transform::View_Of(*this);
    if (!Has_Data || !ca_transform::Is_CA_Window(*this) ||
        (view != ca_transform::View_Q_vs_Sqrt_T && view != ca_transform::View_I_vs_Inv_Sqrt_T))
        return;
    if (TCA_RegF* reg = Forms().CA_RegF) reg->Open_For(*this);
}
