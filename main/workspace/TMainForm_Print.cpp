// The main window's commands on the active window's data and report: file subtraction,
// printing (graph, notes or both, drawn by the screen's drawing routines on the printer),
// Save to PDF, the notes dialog and the About box.
#include "workspace/TMainForm.h"

#include "datafiles/File_Commands.h"
#include "datafiles/TSavePDFF.h"
#include "datafiles/file_subtraction.h"
#include "datafiles/report_texts.h"
#include "instrument/link_hooks.h"
#include "records/app_globals.h"
#include "records/command_window.h"
#include "records/golb_var.h"
#include "records/technique_table.h"
#include "workspace/App_Forms.h"
#include "workspace/Qt_Text.h"
#include "workspace/TAboutBox.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/TCommentF.h"
#include "workspace/Ui_Services.h"

#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>

using namespace golb;

namespace {

// The command's window when it holds data and is not running (Save to PDF from the notes
// dialog works on the notes' window).
TChild_ExpF* active_data_window() {
    const App_Globals& g = G();
    TChild_ExpF* w = Command_Window();
    if (!w || (g.Run_Active && w->Slot == g.Run_Slot)) return nullptr;
    return w->Has_Data ? w : nullptr;
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(0, slash);
}

} // namespace

// ---- file subtraction ------------------------------------------------------------------------

void TMainForm::FileSubtraction1Click() {
    App_Globals& g = G();
    TChild_ExpF* kept = active_data_window();
    if (!kept || g.Spare_In_Use) return;
    const int16_t tech = kept->EXParameters.Tech;
    const technique::File_Type type = technique::file_type(tech);
    if (type.Extension.empty()) return; // code 17 and damaged codes have no data file

    File_Dialog_Request request;
    request.title = QString::fromLatin1(type.Open_Title.c_str());
    request.folder = file_commands::Path_Text(Folders().WorkingDir);
    request.file_name = QString::fromLatin1(type.Pattern.c_str());
    request.default_suffix = QString::fromLatin1(type.Extension.c_str());
    request.filters = {file_commands::Save_Filter(tech)};
    if (!Make_Spare_Window(QStringLiteral("Subtract..."), g.Saved_Slot)) return;

    bool subtracted = false;
    if (Ui().open_file(request)) {
        const std::string path = file_commands::Path_Of(request.file_name);
        Folders().WorkingDir = folder_of(path);
        // Into the spare window, whichever window a series run has made active meanwhile.
        TChild_ExpF* spare = Exp_Window(App_Globals::Spare_Slot);
        if (spare && file_commands::Load_Data_File(*spare, path)) {
            const int16_t r = subtraction::Check_File_Compatibility(*kept, *spare);
            if (r != 0) {
                Ui().message(Msg_Kind::Information,
                             QStringLiteral("Error :") +
                                 QString::fromLatin1(
                                     subtraction::Compatibility_Text(*kept, *spare, r).c_str()));
            } else if (subtraction::Subtract_File(*kept, *spare, g)) {
                kept->Memo1->appendPlainText(QStringLiteral("Done :File Subtraction"));
                subtracted = true;
            }
        }
    }

    // In every case the spare window goes and the kept window is the active one again.
    if (TChild_ExpF* spare = Exp_Window(App_Globals::Spare_Slot)) spare->close();
    g.Spare_In_Use = Exp_Window(App_Globals::Spare_Slot) != nullptr;
    g.Active_Slot = g.Saved_Slot;
    if (Exp_Window(g.Active_Slot) == kept) {
        Activate_Window(g.Active_Slot);
        // The peaks of every channel and the fits follow the subtracted data; a window left
        // as it was keeps what was derived from it (its edited peaks too).
        if (subtracted)
            kept->Data_Changed();
        else
            kept->Draw_Whole_Plot();
    }
}

// ---- printing --------------------------------------------------------------------------------

void TMainForm::All1Click() {
    Print_Click(0);
}

void TMainForm::Graph1Click() {
    Print_Click(1);
}

void TMainForm::Print_Click(int16_t kind) {
    TChild_ExpF* w = active_data_window();
    if (!w) return;
    Print_Graph = Print_Notes = false;
    if (!Ui().print_dialog(printer())) return;
    Print_Graph = kind == 0 || kind == 1;
    Print_Notes = kind == 0 || kind == 2;
    Print_Experiment(*w);
}

void TMainForm::Print_Experiment(TChild_ExpF& w) {
    TSavePDFF* report = Save_PDF_Form();
    QPrinter& pr = printer();
    // The printed pages are laid out as the PDF's, at the printer's own resolution, from the
    // paper's corner.
    pr.setFullPage(true);
    const reports::Report_Page layout =
        reports::Report_Page_Of(pr.width(), pr.height(), pr.resolution() / 254.0);

    // Graph and notes are one print job, so that both pages reach the printer (or its file).
    const bool graph = Print_Graph, notes = Print_Notes;
    Print_Graph = Print_Notes = false;
    if (graph || notes) {
        Set_Panel(1, QStringLiteral("Printing"));
        QPainter page;
        if (page.begin(&pr)) {
            if (graph) report->Paint_Graph_Page(page, w, layout);
            if (notes && (!graph || pr.newPage())) report->Paint_Notes_Page(page, w, layout);
            page.end();
        }
    }
    report->Erase_Blocks();

    Set_Panel(1, QStringLiteral("Done Printing"));
    w.SetScreenVar();
    w.Draw_Whole_Plot();
}

// ---- Save to PDF, notes, About -------------------------------------------------------------

void TMainForm::Notes2Click() {
    // The report is written with QPdfWriter, which needs no printer driver: Save to PDF
    // works whether or not a printer was installed. On the running window it says why it
    // does nothing, as every command refused during a run does.
    if (Needs_A_Window() || Refused_While_Running_Said()) return;
    if (!active_data_window()) return;
    TSavePDFF* report = Save_PDF_Form();
    report->PDF_Tech_Graph();
    report->Write_PDF_File();
}

void TMainForm::Notes1Click() {
    if (Needs_A_Window() || Refused_While_Running_Said()) return;
    const Window_Hold hold(G(), Exp_Window(G().Active_Slot));
    if (TCommentF* notes = Forms().CommentF) Ui().show_modal(*notes);
}

void TMainForm::About1Click() {
    TAboutBox* about = Forms().AboutBox;
    if (!about) return;
    // The link keeps its library's and the instrument's version texts for the box.
    const std::string comm_version = link_hooks().about_comm_version();
    const std::string firmware = link_hooks().about_firmware();
    if (!comm_version.empty()) about->CommVer->setText(To_Q(comm_version));
    if (!firmware.empty()) about->ECECVer->setText(To_Q(firmware));
    Ui().show_modal(*about);
}
