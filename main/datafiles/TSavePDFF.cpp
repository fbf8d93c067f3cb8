#include "datafiles/TSavePDFF.h"

#include "datafiles/File_Commands.h"
#include "datafiles/Overlay_Painter.h"
#include "instrument/instrument_settings.h"
#include "records/app_globals.h"
#include "records/platform_paths.h"
#include "records/save_rule.h"
#include "workspace/App_Forms.h"
#include "workspace/Qt_Text.h"
#include "workspace/TCA_RegF.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/Ui_Services.h"
#include "workspace/graph_geometry.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <unistd.h>

using reports::Placed_Text;

namespace {

// Tenths of a millimetre: 254 device units per inch.
constexpr int Page_Resolution = 254;

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The date and time of printing as the system shows them; the time is left out at
// exactly midnight.
std::string printed_text() {
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale = QLocale::system();
    QString text = locale.toString(now.date(), QLocale::ShortFormat);
    if (now.time() != QTime(0, 0))
        text += QLatin1Char(' ') + locale.toString(now.time(), QLocale::LongFormat);
    return To_S(text);
}

} // namespace

TSavePDFF::TSavePDFF(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("SavePDFF"));
    hide();
    FormCreate();
}

TSavePDFF::~TSavePDFF() = default;

void TSavePDFF::FormCreate() {
    // The blocks live in a folder of this process's own, readable by this user only and
    // removed when the program ends.
    temp_ = std::make_unique<QTemporaryDir>();
    PDF_Dir = temp_->isValid() ? file_commands::Path_Of(temp_->path()) + "/" : std::string();
}

std::string TSavePDFF::Block_Path(const char* name) const {
    return PDF_Dir.empty() ? std::string() : PDF_Dir + name;
}

std::optional<std::vector<std::string>> TSavePDFF::Read_Block(const char* name) const {
    if (PDF_Dir.empty()) return std::nullopt;
    return reports::Read_Lines(Block_Path(name));
}

void TSavePDFF::Erase_Blocks() {
    if (PDF_Dir.empty()) return;
    for (const char* name :
         {reports::Notes_Block, reports::Parameters_Block, reports::Results_Block})
        QFile::remove(file_commands::Path_Text(Block_Path(name)));
}

bool TSavePDFF::Write_Block(const char* name, const std::vector<std::string>& lines) {
    const std::string path = Block_Path(name);
    std::string why;
    if (reports::Write_Lines(path, lines, why)) return true;
    // The report goes on without the block; the user is told why it is missing.
    Ui().message(Msg_Kind::Warning, Path_Text("Cannot write the file " + path + ": " + why));
    return false;
}

bool TSavePDFF::Write_Report_Parameters(TChild_ExpF& w) {
    if (PDF_Dir.empty()) return false;
    reports::Parameter_Context c;
    // The caption names the data file: read as a path, so its name keeps every letter.
    c.caption = Path_Of(w.windowTitle());
    c.printed = printed_text();
    if (w.Slot >= 0 && w.Slot < App_Globals::Slot_Count)
        c.stand = G().Stand_Params[static_cast<size_t>(w.Slot)];
    c.cell_stand_type = instrument::Instr().Cell_Stand_Type;
    return Write_Block(reports::Parameters_Block, reports::Parameter_Lines(w, c));
}

bool TSavePDFF::Write_Results_Text(TChild_ExpF& w) {
    if (PDF_Dir.empty()) return false;
    std::optional<reports::Regression_Text> regression;
    if (const TCA_RegF* reg = Forms().CA_RegF) regression = reg->Report_Text(w);
    return Write_Block(
        reports::Results_Block,
        reports::Results_Lines(w, Plot_G().Y_Tick_Decimals, regression ? &*regression : nullptr));
}

bool TSavePDFF::Write_Report_Notes(TChild_ExpF& w) {
    if (PDF_Dir.empty()) return false;
    return Write_Block(reports::Notes_Block, reports::Notes_Lines(w, Path_Of(w.windowTitle())));
}

void TSavePDFF::Paint_Block(QPainter& painter, const std::vector<Placed_Text>& lines) {
    QFont regular(QStringLiteral("Arial"));
    regular.setPointSize(8);
    QFont heading(regular);
    heading.setPointSize(12);
    heading.setBold(true);
    painter.save();
    painter.setPen(Qt::black);
    for (const Placed_Text& line : lines) {
        painter.setFont(line.heading ? heading : regular);
        // The data file's name is a path's bytes, shown as it was typed; every other text is
        // the program's 8-bit text.
        const QString text = line.path ? Path_Text(line.text) : To_Q(line.text);
        painter.drawText(line.x, line.y + painter.fontMetrics().ascent(), text);
    }
    painter.restore();
}

std::string TSavePDFF::Report_Folder(const std::string& data_path) {
    const std::string folder = folder_of(data_path);
    if (!folder.empty() && folder[0] == '/' && platform::Folder_Exists(folder) &&
        ::access(folder.c_str(), W_OK | X_OK) == 0)
        return folder;
    return platform::Program_Data_Folder();
}

void TSavePDFF::Paint_Graph_Page(QPainter& painter, TChild_ExpF& w,
                                 const reports::Report_Page& page) {
    const Pixel_Rect& plot = page.page.plot;
    Page = {plot.left, plot.top, plot.right, plot.bottom};
    // The plot of the window's current view, then the window's own plot again (the page
    // drawing rewrites its scales and x step).
    if (w.Has_Data) {
        w.SetPrinterVar(page.page);
        w.Draw_On_Page(painter, page.page);
    }
    w.SetScreenVar();
    w.Draw_Whole_Plot();

    // The texts are laid out with what the files hold, even when writing failed.
    Write_Report_Parameters(w);
    Write_Results_Text(w);
    if (const auto lines = Read_Block(reports::Parameters_Block))
        Paint_Block(painter, reports::Two_Column_Block(*lines, page.params_x, page.column2,
                                                       page.params_y, page.step));
    if (const auto lines = Read_Block(reports::Results_Block))
        Paint_Block(painter,
                    reports::Plain_Block(*lines, page.results_x, page.results_y, page.step, true));
}

void TSavePDFF::Paint_Notes_Page(QPainter& painter, TChild_ExpF& w,
                                 const reports::Report_Page& page) {
    Write_Report_Notes(w);
    if (const auto lines = Read_Block(reports::Notes_Block))
        Paint_Block(painter, reports::Two_Column_Block(*lines, page.params_x, page.column2,
                                                       page.notes_y, page.step));
}

bool TSavePDFF::lay_out(QPainter& painter, TChild_ExpF& w) {
    auto* pdf = static_cast<QPdfWriter*>(painter.device());
    const reports::Report_Page page = reports::Report_Page_Of(pdf->width(), pdf->height(), 1.0);
    Paint_Graph_Page(painter, w, page);
    // Page 2: the experimental conditions and notes.
    if (!pdf->newPage()) return false;
    Paint_Notes_Page(painter, w, page);
    return true;
}

bool TSavePDFF::PDF_Tech_Graph() {
    document_.clear();
    no_name_why_.clear();
    TChild_ExpF* w = Command_Window();
    if (!w) return false;
    // The report is a file named after the caption's data file: the caption read as a path,
    // fitted to what its folder's file system takes.
    const std::string folder = Report_Folder(w->Data_Path);
    const std::string caption = Path_Of(w->windowTitle());
    const std::string name = reports::Report_File_Name(*w, caption, save_rule::Name_Max(folder));
    setWindowTitle(Path_Text(name));
    if (name.empty()) {
        PDF_Path.clear();
        no_name_why_ = Name_Refusal(reports::Report_File_Name(*w, caption), folder);
        return false;
    }
    PDF_Path = folder + name;

    const bool ok =
        build_document(name, [this, w](QPainter& painter) { return lay_out(painter, *w); });
    // Whatever happened, no block is left behind and the window shows its own plot.
    Erase_Blocks();
    w->To_Printer = false;
    return ok;
}

template <class Lay_Out>
bool TSavePDFF::build_document(const std::string& title, Lay_Out lay_out_pages) {
    document_.clear();
    QByteArray bytes;
    bool ok = false;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setResolution(Page_Resolution);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0)));
        pdf.setTitle(Path_Text(title)); // the report's file name
        pdf.setCreator(QStringLiteral("Quorvel"));
        QPainter painter;
        if (painter.begin(&pdf)) {
            ok = lay_out_pages(painter);
            ok = painter.end() && ok;
        }
    }
    if (ok && !bytes.isEmpty()) document_ = bytes;
    return !document_.isEmpty();
}

std::string TSavePDFF::Overlay_Report_Name(const std::string& dao_path) {
    return reports::Overlay_Report_Name(dao_path);
}

std::string TSavePDFF::Name_Refusal(const std::string& whole_name, const std::string& folder) {
    if (whole_name.empty()) return {};
    return "The report's name " + whole_name + " is longer than the " +
           std::to_string(save_rule::Name_Max(folder)) + " bytes a file name may have in " +
           folder + ", and cannot be shortened; no PDF file was written.";
}

bool TSavePDFF::PDF_Overlay_Graph(const overlay::Overlay_State& s) {
    document_.clear();
    no_name_why_.clear();
    const std::string& base = s.OL_Files[1];
    const std::string folder = Report_Folder(base);
    const std::string name = reports::Overlay_Report_Name(base, save_rule::Name_Max(folder));
    setWindowTitle(Path_Text(name));
    if (name.empty() || s.OL_Count < 1) {
        PDF_Path.clear();
        if (s.OL_Count >= 1)
            no_name_why_ = Name_Refusal(reports::Overlay_Report_Name(base), folder);
        return false;
    }
    PDF_Path = folder + name;
    if (TChild_ExpF* w = Exp_Window(G().Active_Slot)) {
        w->Memo1->appendPlainText(file_commands::Path_Text(PDF_Path));
        w->Memo1->appendPlainText(file_commands::Path_Text(name));
    }
    // The page's own copy of the overlay: its plot rectangle and scales are the page's.
    overlay::Overlay_State page = s;
    const bool show_points = [] {
        const TChild_ExpF* w = Exp_Window(G().Active_Slot);
        return w && w->Show_Points;
    }();
    return build_document(name, [this, &page, show_points](QPainter& painter) {
        Page = reports::Page_Plot_Rect(painter.device()->width(), painter.device()->height());
        page.OL_Left = Page.left;
        page.OL_Top = Page.top;
        page.OL_Right = Page.right;
        page.OL_Bottom = Page.bottom;
        overlay::Set_Scales(page);
        overlay::Paint_Frame(painter, page, overlay::Surface::Page);
        for (int n = std::min<int>(page.OL_Count, overlay::File_Limit); n >= 1; --n) {
            std::string message;
            if (!overlay::Paint_File_Curve(painter, page, n, overlay::Surface::Page, show_points,
                                           message) &&
                !message.empty())
                Ui().message(Msg_Kind::Information, file_commands::Path_Text(message));
        }
        return true;
    });
}

bool TSavePDFF::Write_PDF_File() {
    const QString path = file_commands::Path_Text(PDF_Path);
    if (document_.isEmpty() || PDF_Path.empty()) {
        Ui().message(Msg_Kind::Error,
                     no_name_why_.empty()
                         ? QStringLiteral("The report could not be made; no PDF file was written.")
                         : Path_Text(no_name_why_));
        return false;
    }
    // Written as the data files are: a temporary file beside the PDF, renamed over it only
    // once it is complete, so a failure leaves the earlier PDF as it was; the message names
    // the system's reason (a name too long, a folder that cannot be written, ...).
    // The report's name is the program's, not one the user chose: an earlier report of that
    // name is replaced only on the user's word.
    if (!file_commands::May_Replace(PDF_Path)) return false;
    if (!file_commands::Write_File(PDF_Path, document_.constData(),
                                   static_cast<size_t>(document_.size()), Msg_Kind::Warning))
        return false;
    if (TChild_ExpF* w = Command_Window()) w->Memo1->appendPlainText(path);
    return true;
}
