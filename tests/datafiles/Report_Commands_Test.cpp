// The main window's report commands end to end: Save to PDF (checked through pdftotext),
// printing to a PDF printer, file subtraction through the spare window, the notes dialog
// and the close question for notes.
#include "datafiles/TSavePDFF.h"
#include "datafiles/data_file.h"
#include "datafiles/experiment_fixture.h"
#include "datafiles/main_window_fixture.h"
#include "datafiles/pdf_text.h"
#include "instrument/TLX_LinkF.h"
#include "instrument/link_hooks.h"
#include "records/app_globals.h"
#include "records/golb_var.h"
#include "records/platform_paths.h"
#include "support/Scripted_Ui_Services.h"
#include "techniques/ca_transform.h"
#include "techniques/run_data.h"
#include "techniques/semi_transform.h"
#include "workspace/App_Forms.h"
#include "workspace/Settings_Store.h"
#include "workspace/TAboutBox.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/TCommentF.h"
#include "workspace/TMainForm.h"
#include "workspace/window_layout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <unistd.h>

using namespace golb;

namespace {

class Report_Commands_Test : public Main_Window_Test {
protected:
    // A CV window whose caption and data path name a file in the data folder.
    TChild_ExpF* Cv_Window(const std::string& name) {
        EXPECT_TRUE(main->Create_New(Tech_CV, false, name));
        TChild_ExpF* w = Exp_Window(0);
        w->Data_Path = Path(name);
        w->setWindowTitle(QString::fromStdString("CW1 - " + Path(name)));
        return w;
    }
    // A data file made by the writer: a one-segment CV from e_initial 20 mV on, its 21 points
    // of value raw, at full-scale index fs.
    std::string Data_File(const std::string& name, int32_t raw, int16_t fs, int16_t e_initial) {
        App_Globals g;
        auto w = fixture::New_Window(g, Tech_CV, 0);
        w->CVParameters.Gain_Filter.FS_Index = fs;
        w->CVParameters.Segments = 1;
        w->CVParameters.E_Initial = e_initial;
        w->CVParameters.E_Final = static_cast<int16_t>(e_initial + 20);
        w->CVParameters.Scan_Rate = 100;
        EXPECT_FALSE(Set_All_Para_to_Run_the_Exp(*w).Error.has_value());
        EXPECT_EQ(w->EXParameters.Points_Expected, 20);
        for (size_t i = 0; i <= 20; ++i)
            w->Raw_Data[i] = raw;
        w->Has_Data = true;
        const std::string path = Path(name);
        EXPECT_TRUE(ecfiles::Write_Data_File(path, *w, g, 0, true).ok);
        return path;
    }
};

TEST_F(Report_Commands_Test, DefaultCvWindowsReportIsATwoPagePdfBesideItsDataFile) {
    TChild_ExpF* w = Cv_Window("run.CV0");
    w->Notes_Info[1] = "Ann Analyst";
    TSavePDFF* report = Save_PDF_Form();
    ASSERT_TRUE(report->PDF_Tech_Graph());
    ASSERT_TRUE(report->Write_PDF_File());

    const QString pdf = QString::fromStdString(Path("run_CV0.pdf"));
    ASSERT_TRUE(QFile::exists(pdf));
    const QString text = Pdf_Text(pdf);
    EXPECT_EQ(text.count(QLatin1Char('\f')), 2) << text.toStdString();
    const QString page1 = text.section(QLatin1Char('\f'), 0, 0);
    const QString page2 = text.section(QLatin1Char('\f'), 1, 1);
    for (const char* label : {"Data File Name", "Title", "Experiment Type", "Printed",
                              "Number of data points", "Display Convention", "Initial Potential",
                              "Scan rate", "Current Full Scale", "Quiet Time", "Sample Interval"})
        EXPECT_TRUE(page1.contains(QLatin1String(label))) << label;
    EXPECT_TRUE(page1.contains(QStringLiteral(": Cyclic Voltammetry (CV)")));
    EXPECT_TRUE(page1.contains(QStringLiteral(": 1 mV")));
    EXPECT_TRUE(page2.contains(QStringLiteral("Ann Analyst")));
    EXPECT_TRUE(page2.contains(QStringLiteral("Electrodes:")));

    // The blocks lived in a private folder and are gone; nothing went to the program's folder.
    EXPECT_FALSE(report->PDF_Dir.empty());
    EXPECT_NE(report->PDF_Dir.rfind(platform::Program_Folder(), 0), 0u);
    EXPECT_TRUE(QDir(QString::fromStdString(report->PDF_Dir)).entryList(QDir::Files).isEmpty());
}

TEST_F(Report_Commands_Test, FailedBuildOrUnwritablePdfKeepsTheEarlierReport) {
    TChild_ExpF* w = Cv_Window("run.CV0");
    const QString pdf = QString::fromStdString(Path("run_CV0.pdf"));
    {
        QFile old(pdf);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier report");
    }
    TSavePDFF* report = Save_PDF_Form();

    // A window whose caption names nothing builds nothing, and nothing is written: not the
    // earlier report, nor the document built before.
    w->setWindowTitle(QString::fromStdString("CW1 - " + Path("before.CV0")));
    ASSERT_TRUE(report->PDF_Tech_Graph());
    ASSERT_TRUE(report->Write_PDF_File());
    ASSERT_TRUE(QFile::remove(QString::fromStdString(Path("before_CV0.pdf"))));
    w->setWindowTitle(QStringLiteral("CW1 - "));
    EXPECT_FALSE(report->PDF_Tech_Graph());
    EXPECT_FALSE(report->Write_PDF_File());
    QFile old(pdf);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("earlier report"));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("before_CV0.pdf"))));

    // A PDF that cannot be replaced (here a folder of that name) keeps what it was, and no
    // temporary file is left beside it.
    w->setWindowTitle(QString::fromStdString("CW1 - " + Path("busy.CV0")));
    ASSERT_TRUE(QDir(data_dir.path()).mkpath(QStringLiteral("busy_CV0.pdf/kept")));
    ui.clear();
    ASSERT_TRUE(report->PDF_Tech_Graph());
    EXPECT_FALSE(report->Write_PDF_File());
    // The message says why.
    EXPECT_EQ(ui.texts().join(" | ").toStdString(),
              "Cannot write the file " + Path("busy_CV0.pdf") + ": it is not a file");
    EXPECT_TRUE(QDir(data_dir.path() + QStringLiteral("/busy_CV0.pdf/kept")).exists());
    EXPECT_EQ(QDir(data_dir.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("run_CV0.pdf")});
}

// The report's file name is the program's: an earlier report of that name is replaced only
// when the user says so, and kept as it was when not.
TEST_F(Report_Commands_Test, AnEarlierReportIsReplacedOnlyOnTheUsersWord) {
    Cv_Window("run.CV0");
    const QString pdf = QString::fromStdString(Path("run_CV0.pdf"));
    {
        QFile old(pdf);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier report");
    }
    TSavePDFF* report = Save_PDF_Form();
    for (const Answer answer : {Answer::No, Answer::Yes}) {
        SCOPED_TRACE(answer == Answer::Yes ? "yes" : "no");
        ui.clear();
        ui.answers = {answer};
        ASSERT_TRUE(report->PDF_Tech_Graph());
        EXPECT_EQ(report->Write_PDF_File(), answer == Answer::Yes);
        ASSERT_EQ(ui.texts().size(), 1);
        EXPECT_EQ(ui.texts().front().toStdString(),
                  "File " + Path("run_CV0.pdf") + "\nalready exists.\nReplace it?");
        QFile now(pdf);
        ASSERT_TRUE(now.open(QIODevice::ReadOnly));
        EXPECT_EQ(now.readAll().startsWith("%PDF"), answer == Answer::Yes);
    }
}

// A PDF that cannot be written says why, in the system's words, as a data file does: not
// "in use by another program" whatever happened.
TEST_F(Report_Commands_Test, SaveToPdfFailureGivesTheSystemsReason) {
    struct Case {
        const char* what;
        std::string data_name;
        int error;
    };
    const std::vector<Case> cases = {
        // A link at the report's name that names a file in a folder that is not there.
        {"a link into a folder that is not there", "linked.CV0", ENOENT},
        {"a folder that cannot be written", "locked.CV0", EACCES},
    };
    TSavePDFF* report = Save_PDF_Form();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.error == EACCES) {
            if (::geteuid() == 0) continue; // the superuser writes anywhere
            // Neither the data file's folder nor the per-user data folder can be written.
            const QString data = data_dir.path();
            const QString user = user_data.path() + QStringLiteral("/Orvo/Quorvel");
            ASSERT_TRUE(QDir().mkpath(user));
            for (const QString& folder : {data, user})
                ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        }
        TChild_ExpF* w = Cv_Window(c.data_name);
        ASSERT_TRUE(report->PDF_Tech_Graph());
        if (c.error == ENOENT) {
            const QString target = data_dir.path() + QStringLiteral("/none/x.pdf");
            ASSERT_EQ(::symlink(target.toUtf8().constData(), report->PDF_Path.c_str()), 0);
        }
        ui.clear();
        EXPECT_FALSE(report->Write_PDF_File());
        ASSERT_EQ(ui.texts().size(), 1);
        EXPECT_EQ(ui.texts()[0].toStdString(),
                  "Cannot write the file " + report->PDF_Path + ": " + std::strerror(c.error));
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QString& folder :
             {data_dir.path(), user_data.path() + QStringLiteral("/Orvo/Quorvel")})
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

// The data file's name shows in the report as it was typed, Cyrillic letters and all, on the
// parameter page and the notes page, in the PDF and printed.
TEST_F(Report_Commands_Test, ReportShowsTheDataFileNameAsTyped) {
    const QString name = QStringLiteral("\u041f\u0440\u043e\u0431\u0430.CV0"); // "Проба.CV0"
    TChild_ExpF* w = Cv_Window(QFile::encodeName(name).toStdString());
    w->Has_Data = true;
    w->EXParameters.Points_Expected = 50;
    const QString shown = QStringLiteral(": ") + data_dir.path() + QLatin1Char('/') + name;
    TSavePDFF* report = Save_PDF_Form();
    ASSERT_TRUE(report->PDF_Tech_Graph());
    ASSERT_TRUE(report->Write_PDF_File()) << ui.texts().join(" | ").toStdString();
    const QString text =
        Pdf_Text(data_dir.path() + QStringLiteral("/\u041f\u0440\u043e\u0431\u0430_CV0.pdf"));
    ASSERT_EQ(text.count(QLatin1Char('\f')), 2) << text.toStdString();
    EXPECT_TRUE(text.section(QLatin1Char('\f'), 0, 0).contains(shown)) << text.toStdString();
    EXPECT_TRUE(text.section(QLatin1Char('\f'), 1, 1).contains(shown)) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("??"))) << text.toStdString();

    ui.accept_dialogs = true;
    const QString out = data_dir.path() + QStringLiteral("/printed.pdf");
    ui.print_to_file = out;
    main->All1Click();
    const QString printed = Pdf_Text(out);
    EXPECT_EQ(printed.count(shown), 2) << printed.toStdString();
}

TEST_F(Report_Commands_Test, SaveToPdfNeedsDataButNoPrinter) {
    TChild_ExpF* w = Cv_Window("run.CV0");
    G().Has_Printer = false;
    main->Notes2Click();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("run_CV0.pdf"))));
    w->Has_Data = true;
    w->EXParameters.Points_Expected = 50;
    main->Notes2Click();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(Path("run_CV0.pdf"))));
    EXPECT_EQ(ui.count(QStringLiteral("message")), 0);
    // A window without a data folder of its own reports into the per-user data folder.
    w->Data_Path = "Test1.CV0";
    w->setWindowTitle(QStringLiteral("CW1 - Test1.CV0"));
    main->Notes2Click();
    EXPECT_TRUE(QFile::exists(user_data.path() + QStringLiteral("/Orvo/Quorvel/Test1_CV0.pdf")));
}

TEST_F(Report_Commands_Test, PrintsGraphAndNotesPagesOnThePrinter) {
    TChild_ExpF* w = Cv_Window("run.CV0");
    w->Has_Data = true;
    w->Notes_Info[14] = "Ag/AgCl";
    ui.accept_dialogs = true;
    const QString out = data_dir.path() + QStringLiteral("/printed.pdf");
    ui.print_to_file = out;

    main->Graph1Click();
    QString text = Pdf_Text(out);
    EXPECT_EQ(text.count(QLatin1Char('\f')), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("Experiment Type")));
    EXPECT_EQ(main->Panel(1), QStringLiteral("Done Printing"));

    main->Print_Click(2);
    text = Pdf_Text(out);
    EXPECT_TRUE(text.contains(QStringLiteral("Ag/AgCl")));
    EXPECT_FALSE(text.contains(QStringLiteral("Experiment Type")));
    // The window's screen plot is back.
    EXPECT_EQ(w->Plot_Left,
              window_layout::Screen_Plot_Rect(w->IMGFrame->width(), w->IMGFrame->height()).left);

    ui.accept_dialogs = false; // a cancelled dialog prints nothing
    QFile::remove(out);
    main->All1Click();
    EXPECT_FALSE(QFile::exists(out));
}

// Tenths of a millimetre on the page in PDF points.
double Pt(double tenths) {
    return tenths * 72.0 / 254.0;
}

QVector<Pdf_Word> Words_Of(const QVector<Pdf_Word>& words, int page, const QString& text) {
    QVector<Pdf_Word> out;
    for (const Pdf_Word& w : words)
        if (w.page == page && w.text == text) out.push_back(w);
    return out;
}

// The words above the given height (the plot's title, not the parameter block's line).
QVector<Pdf_Word> Above(const QVector<Pdf_Word>& words, double y) {
    QVector<Pdf_Word> out;
    for (const Pdf_Word& w : words)
        if (w.y_max < y) out.push_back(w);
    return out;
}

// The words of the text turned to read upwards (taller than wide).
QVector<Pdf_Word> Upright_Words_Of(const QVector<Pdf_Word>& words, int page, const QString& text) {
    QVector<Pdf_Word> out;
    for (const Pdf_Word& w : Words_Of(words, page, text))
        if (w.y_max - w.y_min > w.x_max - w.x_min) out.push_back(w);
    return out;
}

bool Overlap(const Pdf_Word& a, const Pdf_Word& b) {
    return a.x_min < b.x_max && b.x_min < a.x_max && a.y_min < b.y_max && b.y_min < a.y_max;
}

// Page 1's texts stand where the page's table puts them (tenths of a millimetre on Letter:
// plot 350, 200, 1959, 1197): the title in its box 6 to 8 mm above the plot, the y label's
// foot 18 mm from the page's edge, x tick texts centred under their ticks, y tick texts from
// 14 mm left of the plot.
TEST_F(Report_Commands_Test, PdfPageOnePlacesTheTextsAsThePagesTable) {
    TChild_ExpF* w = Cv_Window("run.CV0");
    w->Has_Data = true;
    w->EXParameters.Points_Expected = 50;
    w->EXParameters.Title = "Titled";
    w->X_Min = -800; // x ticks -800, -400, 0, 400, 800
    w->X_Max = 800;
    TSavePDFF* report = Save_PDF_Form();
    ASSERT_TRUE(report->PDF_Tech_Graph());
    ASSERT_TRUE(report->Write_PDF_File());
    const QVector<Pdf_Word> words = Pdf_Words(QString::fromStdString(Path("run_CV0.pdf")));
    ASSERT_FALSE(words.isEmpty());
    const double L = 350, T = 200, R = 1959, B = 1197, tol = 1.0;

    const auto title = Above(Words_Of(words, 0, QStringLiteral("Titled")), Pt(T));
    ASSERT_EQ(title.size(), 1);
    EXPECT_NEAR(title[0].y_min, Pt(T - 80), tol);
    EXPECT_NEAR((title[0].x_min + title[0].x_max) / 2, Pt((L + R) / 2), tol);

    const auto y_label = Upright_Words_Of(words, 0, QStringLiteral("Current"));
    ASSERT_EQ(y_label.size(), 1);
    EXPECT_NEAR(y_label[0].x_max, Pt(L - 170), 1.5);
    EXPECT_LT(y_label[0].x_max, Pt(L - 140)); // clear of the y tick texts

    for (int i = 0; i < 5; ++i) {
        const QString value = QString::number(-800 + 400 * i);
        QVector<Pdf_Word> tick;
        for (const Pdf_Word& word : Words_Of(words, 0, value))
            if (word.y_min > Pt(B) && word.y_max < Pt(B + 80)) tick.push_back(word);
        ASSERT_EQ(tick.size(), 1) << value.toStdString();
        EXPECT_NEAR((tick[0].x_min + tick[0].x_max) / 2, Pt(L + i * (R - L) / 4), tol)
            << value.toStdString();
        EXPECT_NEAR(tick[0].y_min, Pt(B + 15), tol) << value.toStdString();
    }
    int y_ticks = 0;
    for (const Pdf_Word& word : words)
        if (word.page == 0 && std::abs(word.x_min - Pt(L - 140)) < tol && word.y_min > Pt(T - 30) &&
            word.y_max < Pt(B + 30))
            ++y_ticks;
    EXPECT_EQ(y_ticks, 5);
}

// The printed page is the PDF's page at the printer's resolution: the same places, the
// title whole on the page, the x label clear of the parameter block; with Both, the graph
// page and the notes page come out of one job, so a printer writing a file keeps both.
TEST_F(Report_Commands_Test, PrintedPagesAreThePdfsPagesInOneJob) {
    TChild_ExpF* w = Cv_Window("run.CV0");
    w->Has_Data = true;
    w->EXParameters.Points_Expected = 50;
    w->EXParameters.Title = "Titled";
    w->Notes_Info[14] = "Ag/AgCl";
    ui.accept_dialogs = true;
    const QString out = data_dir.path() + QStringLiteral("/printed.pdf");
    ui.print_to_file = out;

    main->Graph1Click();
    const QVector<Pdf_Word> words = Pdf_Words(out);
    ASSERT_FALSE(words.isEmpty());
    const double tol = 1.0;
    const auto title = Above(Words_Of(words, 0, QStringLiteral("Titled")), Pt(200));
    ASSERT_EQ(title.size(), 1); // whole on the page, not cut at its top
    EXPECT_NEAR(title[0].y_min, Pt(200 - 80), tol);
    const auto y_label = Upright_Words_Of(words, 0, QStringLiteral("Current"));
    ASSERT_EQ(y_label.size(), 1);
    EXPECT_NEAR(y_label[0].x_max, Pt(350 - 170), 1.5);

    // Nothing else on the page touches the x label.
    // The x label is the line of "Potential (mV)" nearest below the plot.
    QVector<Pdf_Word> x_label;
    double label_y = 1e9;
    for (const Pdf_Word& word : Words_Of(words, 0, QStringLiteral("Potential")))
        if (word.y_min > Pt(800)) label_y = std::min(label_y, word.y_min);
    for (const Pdf_Word& word : words)
        if (word.page == 0 && std::abs(word.y_min - label_y) < 0.5) x_label.push_back(word);
    ASSERT_EQ(x_label.size(), 2);
    // (The printer's paper decides how far down the plot reaches; the left and top do not
    // depend on it.)
    EXPECT_GT(label_y, Pt(1197));
    for (const Pdf_Word& word : words)
        for (const Pdf_Word& label : x_label)
            if (word.page == 0 && word.text != label.text) {
                EXPECT_FALSE(Overlap(word, label)) << word.text.toStdString();
            }
    EXPECT_FALSE(Words_Of(words, 0, QStringLiteral("Experiment")).isEmpty());

    QFile::remove(out);
    main->All1Click();
    QString text = Pdf_Text(out);
    EXPECT_EQ(text.count(QLatin1Char('\f')), 2) << text.toStdString();
    EXPECT_TRUE(text.section(QLatin1Char('\f'), 0, 0).contains(QStringLiteral("Experiment Type")));
    EXPECT_TRUE(text.section(QLatin1Char('\f'), 1, 1).contains(QStringLiteral("Ag/AgCl")));
}

TEST_F(Report_Commands_Test, SubtractsACompatibleFileThroughTheSpareWindow) {
    const std::string window_file = Data_File("w.CV0", 5000, 3, 0); // 100 uA
    const std::string blank = Data_File("blank.CV0", 1000, 4, 0);   // 10 uA
    const std::string other = Data_File("other.CV0", 1000, 4, 100); // another start
    ui.files.push_back(QString::fromStdString(window_file));
    main->Open1Click();
    TChild_ExpF* w = Exp_Window(0);
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(w->EXParameters.Unsaved);

    ui.files.push_back(QString::fromStdString(other));
    main->FileSubtraction1Click();
    EXPECT_TRUE(ui.texts().contains(
        QStringLiteral("Error :Both files must have the same initial potential")));
    EXPECT_EQ(w->Raw_Data[5], 5000);

    ui.files.push_back(QString::fromStdString(blank));
    main->FileSubtraction1Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w->Raw_Data[5], 4900);
    EXPECT_TRUE(w->EXParameters.Unsaved);
    EXPECT_TRUE(w->Memo1->toPlainText().contains(QStringLiteral("Done :File Subtraction")));
    EXPECT_EQ(G().Active_Slot, 0);
    EXPECT_FALSE(G().Spare_In_Use);
    EXPECT_EQ(Exp_Window(App_Globals::Spare_Slot), nullptr);

    // A cancelled dialog also gives the spare window back.
    main->FileSubtraction1Click();
    EXPECT_EQ(G().Active_Slot, 0);
    EXPECT_FALSE(G().Spare_In_Use);
}

namespace {

// A CA data file: a double-step transient of 1 ms samples over 2 × 100 ms (or constant
// counts for a blank), at full-scale index fs.
std::string Ca_File(const std::string& path, bool transient, int32_t level, int16_t fs) {
    App_Globals g;
    auto w = fixture::New_Window(g, Tech_CA, 0);
    w->CAParameters.Gain_Filter.FS_Index = fs;
    EXPECT_FALSE(Set_All_Para_to_Run_the_Exp(*w).Error.has_value());
    const int32_t n = w->EXParameters.Points_Expected;
    EXPECT_GT(n, 20);
    for (int32_t i = 0; i <= n; ++i) {
        const int32_t k = i <= n / 2 ? i : i - n / 2;
        w->Raw_Data[static_cast<size_t>(i)] =
            transient ? static_cast<int32_t>(level / std::sqrt(k + 1.0)) * (i <= n / 2 ? 1 : -1)
                      : level;
    }
    w->Has_Data = true;
    EXPECT_TRUE(ecfiles::Write_Data_File(path, *w, g, 0, true).ok);
    return path;
}

QImage plot_of(TChild_ExpF& w) {
    return w.Plot_Bitmap;
}

} // namespace

// A CA window in a transformed view, a blank subtracted: the view, its fits and what the plot
// and the report draw are those of the subtracted data.
TEST_F(Report_Commands_Test, SubtractionInACaTransformedViewShowsTheNewCurveAndSlope) {
    for (int16_t view : {1, 2, 3}) {
        SCOPED_TRACE(view);
        const std::string file = Ca_File(Path("w.CA0"), true, 20000, 3);  // 100 uA
        const std::string blank = Ca_File(Path("b.CA0"), false, 3000, 4); // 10 uA: 300 counts
        ui.files.push_back(QString::fromStdString(file));
        main->Open1Click();
        TChild_ExpF* w = Exp_Window(G().Active_Slot);
        ASSERT_NE(w, nullptr);
        std::vector<int32_t> raw(w->Raw_Data.begin(),
                                 w->Raw_Data.begin() + w->EXParameters.Points_Expected + 1);
        if (view == 1) w->QvsT1Click();
        if (view == 2) w->QvssqrtT1Click();
        if (view == 3) w->Ivs1sqrtT1Click();
        ASSERT_EQ(w->CAParameters.Reg_On, view);
        const double before = w->Alt_Y[static_cast<size_t>(w->EXParameters.Points_Expected)];

        ui.files.push_back(QString::fromStdString(blank));
        main->FileSubtraction1Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // The view the rule gives: the window's data less 300 counts, transformed afresh.
        App_Globals g;
        auto e = fixture::New_Window(g, Tech_CA, 1);
        e->CAParameters = w->CAParameters;
        e->EXParameters = w->EXParameters;
        const int32_t n = e->EXParameters.Points_Expected;
        for (int32_t i = 0; i <= n; ++i) {
            const auto k = static_cast<size_t>(i);
            e->Raw_Data[k] = raw[k] - 300;
            e->Y_Data[k] = e->EXParameters.Sign * e->Raw_Data[k];
        }
        const ca_transform::Factors f = ca_transform::Convert_CA_Data(*e, view);
        ca_transform::Reg_Arrays arrays;
        ca_transform::Calc_Reg(*e, f, {}, arrays);
        ASSERT_NE(e->Alt_Y[static_cast<size_t>(n)], before);
        for (int32_t i = 1; i <= n; ++i)
            ASSERT_DOUBLE_EQ(w->Alt_Y[static_cast<size_t>(i)], e->Alt_Y[static_cast<size_t>(i)])
                << i;
        EXPECT_EQ(w->Y_Min, e->Y_Min);
        EXPECT_EQ(w->Y_Max, e->Y_Max);
        if (view != 1) {
            for (size_t k = 0; k < 12; ++k)
                EXPECT_DOUBLE_EQ(w->CAParameters.Reg_Results[k], e->CAParameters.Reg_Results[k])
                    << k;
        }
        // The plot is the view drawn again from the data.
        const QImage shown = plot_of(*w);
        w->Draw_Whole_Plot();
        EXPECT_EQ(shown, plot_of(*w));
        w->EXParameters.Unsaved = false;
        ASSERT_TRUE(w->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Smoothing while a transformed view shows: the view shows the smoothed data transformed,
// never the current under the transformed axis, and the log's peak lines keep the current's
// units.
TEST_F(Report_Commands_Test, SmoothingInATransformedViewDrawsThatView) {
    struct Case {
        const char* name;
        int16_t tech;
        int16_t view;
    };
    const Case cases[] = {{"CV semi-integral", Tech_CV, 1},
                          {"CV semi-derivative", Tech_CV, 2},
                          {"CA Q vs T", Tech_CA, 1},
                          {"CA Q vs sqrt(T)", Tech_CA, 2},
                          {"CA I vs 1/sqrt(T)", Tech_CA, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file;
        if (c.tech == Tech_CV) {
            App_Globals g;
            auto cv = fixture::New_Window(g, Tech_CV, 0);
            ASSERT_FALSE(Set_All_Para_to_Run_the_Exp(*cv).Error.has_value());
            const int32_t n = cv->EXParameters.Points_Expected;
            for (int32_t i = 0; i <= n; ++i) {
                const double u = (i - 0.3 * n) / (0.03 * n);
                cv->Raw_Data[static_cast<size_t>(i)] =
                    static_cast<int32_t>(2000.0 * i / n - 15000.0 * std::exp(-u * u)) +
                    (i % 3) * 40;
            }
            cv->EXParameters.Peak_Shape = 0;
            cv->Has_Data = true;
            file = Path("cv.CV0");
            ASSERT_TRUE(ecfiles::Write_Data_File(file, *cv, g, 0, true).ok);
        } else {
            file = Ca_File(Path("ca.CA0"), true, 20000, 3);
        }
        ui.files.push_back(QString::fromStdString(file));
        main->Open1Click();
        TChild_ExpF* w = Exp_Window(G().Active_Slot);
        ASSERT_NE(w, nullptr);
        if (c.view == 1) w->QvsT1Click();
        if (c.view == 2) w->QvssqrtT1Click();
        if (c.view == 3) w->Ivs1sqrtT1Click();
        const std::string label = w->Y_Label;
        ASSERT_EQ(label.find("Current (uA)"), std::string::npos);
        w->Memo1->clear();
        w->Smooth_MPA(2);
        EXPECT_EQ(w->Y_Label.substr(0, 8), label.substr(0, 8)) << "the view stays";
        const QImage shown = plot_of(*w);
        w->Draw_Whole_Plot();
        EXPECT_EQ(shown, plot_of(*w)) << "the smoothing drew the view";
        // The transformed curve is that of the smoothed data.
        App_Globals g;
        auto e = fixture::New_Window(g, c.tech, 1);
        e->EXParameters = w->EXParameters;
        e->CVParameters = w->CVParameters;
        e->CAParameters = w->CAParameters;
        e->X_Data = w->X_Data;
        e->Seg_Ends = w->Seg_Ends;
        e->FS_Value = w->FS_Value;
        e->Count_Span = w->Count_Span;
        e->Y_Data = w->Y_Data;
        if (c.tech == Tech_CV)
            Cal_XY(*e, c.view);
        else
            ca_transform::Convert_CA_Data(*e, c.view);
        const auto n = static_cast<size_t>(w->EXParameters.Points_Expected);
        for (size_t i = 1; i <= n; ++i)
            ASSERT_DOUBLE_EQ(w->Alt_Y[i], e->Alt_Y[i]) << i;
        const QString log = w->Memo1->toPlainText();
        if (c.tech == Tech_CV) {
            EXPECT_TRUE(log.contains(QStringLiteral(" (uA), "))) << log.toStdString();
            EXPECT_TRUE(log.contains(QStringLiteral(" (uC)"))) << log.toStdString();
        }
        EXPECT_FALSE(log.contains(QStringLiteral("1/2)"))) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("1/C)"))) << log.toStdString();
        w->EXParameters.Unsaved = false;
        ASSERT_TRUE(w->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(Report_Commands_Test, NotesDialogEditsACopyUntilApply) {
    TChild_ExpF* w = Cv_Window("run.CV0");
    w->Notes_Lines[1] = "one";
    w->Notes_Lines[3] = "three";
    TCommentF* notes = Forms().CommentF;
    ASSERT_NE(notes, nullptr);
    EXPECT_FALSE(notes->HelpBitBtn4->isVisibleTo(notes));

    notes->FormShow();
    EXPECT_EQ(notes->Notes->toPlainText(), QStringLiteral("one\nthree"));
    notes->BtClearClick();
    notes->SBExitClick();
    EXPECT_EQ(w->Notes_Lines[1], "one"); // Clear All and Exit change nothing
    EXPECT_FALSE(w->EXParameters.Unsaved);

    notes->FormShow();
    notes->Edits[14]->setText(QStringLiteral("SCE"));
    QStringList sixteen;
    for (int i = 1; i <= 16; ++i)
        sixteen << QString::number(i);
    notes->Notes->setPlainText(sixteen.join(QLatin1Char('\n')));
    notes->SBApplyClick();
    EXPECT_EQ(w->Notes_Info[14], "SCE");
    EXPECT_EQ(w->Notes_Lines[2], "2"); // the empty line is gone, the rest moved up
    EXPECT_EQ(w->Notes_Lines[15], "15");
    EXPECT_TRUE(w->EXParameters.Unsaved);

    notes->BtClearClick();
    notes->SBApplyClick();
    EXPECT_EQ(w->Notes_Info[14], "");
    EXPECT_EQ(w->Notes_Lines[1], "");
}

TEST_F(Report_Commands_Test, UnsavedNotesOfAWindowWithoutDataAreNotLostSilently) {
    TChild_ExpF* w = Cv_Window("run.CV0");
    w->EXParameters.Unsaved = true; // notes applied, no data
    ui.answers = {Answer::No};
    EXPECT_FALSE(w->close());
    EXPECT_EQ(ui.count(QStringLiteral("question")), 1);
    EXPECT_NE(Exp_Window(0), nullptr);
    ui.answers = {Answer::Yes};
    EXPECT_TRUE(w->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Exp_Window(0), nullptr);
}

TEST_F(Report_Commands_Test, NotesAndAboutAreShownFromTheMenus) {
    Cv_Window("run.CV0");
    ASSERT_NE(Forms().LX_LinkF, nullptr);
    // What the connection learnt of the library and the firmware shows in the box.
    Forms().LX_LinkF->About_CommVer = QStringLiteral("Orvo Travhub Ver. 1.03");
    Forms().LX_LinkF->About_Firmware = QStringLiteral("Firmware Ver. 2.15");
    main->Notes1Click();
    main->About1Click();
    EXPECT_EQ(ui.count(QStringLiteral("modal")), 2);
    EXPECT_EQ(Forms().AboutBox->ProductName->text(),
              QStringLiteral("Orvo Quorvel-EC - Ver. 2.12.76_USB"));
    EXPECT_EQ(Forms().AboutBox->CommVer->text(), QStringLiteral("Orvo Travhub Ver. 1.03"));
    EXPECT_EQ(Forms().AboutBox->ECECVer->text(), QStringLiteral("Firmware Ver. 2.15"));
}

} // namespace
