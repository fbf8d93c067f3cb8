// The CA transforms in their window: the regression dialog, its zoom edits, the exports of a
// transformed curve and the regression block of the results text.
#include "Main_Test_Support.h"
#include "datafiles/TSavePDFF.h"
#include "datafiles/report_texts.h"
#include "records/real_text.h"
#include "techniques/ca_transform.h"
#include "workspace/TCA_RegF.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <cmath>

namespace {

class CA_Window : public Program_Fixture {
protected:
    // A CA window holding a double step: a Cottrell-like current falling as 1/sqrt(t) in each
    // step (of opposite signs), 1000 points at 1 ms, 10 uA full scale.
    TChild_ExpF* ca_window(double height = 20000) {
        EXPECT_TRUE(main->Create_New(golb::Tech_CA, false, {}));
        TChild_ExpF* w = window(G().Active_Slot);
        w->CAParameters.T1 = w->CAParameters.T2 = 500;
        w->CAParameters.Interval_Index = 5;
        w->CAParameters.Gain_Filter.FS_Index = 4;
        w->EXParameters.Points_Expected = 1000;
        w->Y_Data[0] = 0;
        for (int i = 1; i <= 1000; ++i) {
            const double t = i <= 500 ? i : i - 500;
            const double sign = i <= 500 ? 1.0 : -1.0;
            w->Y_Data[static_cast<size_t>(i)] =
                static_cast<int32_t>(std::nearbyint(sign * height / std::sqrt(t)));
        }
        w->Has_Data = true;
        return w;
    }
    TCA_RegF& reg() { return *Forms().CA_RegF; }
    QStringList memo() { return reg().Memo1->toPlainText().split('\n'); }
};

TEST_F(CA_Window, TheViewFitsThroughTheDialogAndTheDialogRecalculatesOnShow) {
    TChild_ExpF* w = ca_window();
    w->Convert_CA_Data(ca_transform::View_Q_vs_Sqrt_T);
    // The charge of a Cottrell current grows as sqrt(t): a straight line.
    EXPECT_GT(w->CAParameters.Reg_Results[2], 0.999);
    EXPECT_EQ(memo().size(), 8);
    EXPECT_EQ(reg().ED_x2->text(), QString::number(w->X_Max));
    EXPECT_EQ(reg().Reg_Saved[3], w->Y_Max);

    // Showing the dialog lists the fit again, once, with the weighting chosen.
    reg().CB_W->setCurrentIndex(2);
    ui.on_modal = [&](QDialog& d) {
        d.show();
        d.hide();
        return 0;
    };
    w->Show_CA_Regression();
    EXPECT_TRUE(reg().isHidden());
    const QStringList lines = memo();
    ASSERT_EQ(lines.size(), 8);
    const double slope = w->CAParameters.Reg_Results[0] * w->CA_Y_Factor / w->CA_X_Factor;
    EXPECT_EQ(lines[0],
              "Q_vs_sqrt(T) Slope 1 = " + QString::fromStdString(golb::format_real(slope)));
    EXPECT_TRUE(reg().Bt_Print->isEnabled());
    reg().Bt_ClearClick();
    EXPECT_TRUE(reg().Memo1->toPlainText().isEmpty());
    EXPECT_FALSE(reg().Bt_Print->isEnabled());
}

TEST_F(CA_Window, TheDialogIsOnlyForTheSquareRootViews) {
    TChild_ExpF* w = ca_window();
    w->Convert_CA_Data(ca_transform::View_Q_vs_T);
    w->Show_CA_Regression();
    EXPECT_TRUE(modal.empty());
    w->Convert_CA_Data(ca_transform::View_I_vs_Inv_Sqrt_T);
    w->Show_CA_Regression();
    ASSERT_EQ(modal.size(), 1u);
    EXPECT_EQ(modal[0], &reg());
}

TEST_F(CA_Window, ZoomEditsAreCheckedAndUnZoomGivesTheFitRangesBack) {
    TChild_ExpF* w = ca_window();
    w->Convert_CA_Data(ca_transform::View_Q_vs_Sqrt_T);
    reg().Open_For(*w);
    const std::array<int32_t, 4> saved = reg().Reg_Saved;

    struct Case {
        const char* text;
        QString message;
    };
    const Case refused[] = {
        {"1001", "Error: in window corrdinate range: -1000 to 1000"},
        {"-1001", "Error: in window corrdinate range: -1000 to 1000"},
        {"2.5", "'2.5' is not a valid integer value"},
    };
    for (const Case& c : refused) {
        ui.clear();
        reg().ED_y2->setText(QString::fromLatin1(c.text));
        reg().Bt_ZoomClick();
        EXPECT_TRUE(reg().Coord_Error) << c.text;
        EXPECT_EQ(ui.texts(), QStringList{c.message}) << c.text;
        EXPECT_EQ(reg().ED_y2->text(), QString::number(saved[3])) << c.text; // reset
        EXPECT_EQ(w->Y_Max, saved[3]);
    }

    // Limits that leave no range, or run the wrong way, are refused as the manual zoom
    // refuses them; the window keeps its ranges.
    const std::array<std::array<const char*, 4>, 4> no_range = {{
        {"5", "5", "-10", "10"},
        {"9", "2", "-10", "10"},
        {"1", "9", "3", "3"},
        {"1", "9", "10", "-10"},
    }};
    for (const auto& limits : no_range) {
        ui.clear();
        reg().ED_x1->setText(limits[0]);
        reg().ED_x2->setText(limits[1]);
        reg().ED_y1->setText(limits[2]);
        reg().ED_y2->setText(limits[3]);
        reg().Bt_ZoomClick();
        EXPECT_EQ(ui.texts(), QStringList{"Errors in the Limits"}) << limits[0] << limits[1];
        EXPECT_EQ((std::array<int32_t, 4>{w->X_Min, w->X_Max, w->Y_Min, w->Y_Max}), saved);
        EXPECT_EQ(reg().ED_x1->text(), QString::number(saved[0]));
    }

    reg().ED_x1->setText("1");
    reg().ED_x2->setText("1000");
    reg().ED_y1->setText("-1000");
    reg().ED_y2->setText("5");
    reg().Bt_ZoomClick();
    EXPECT_FALSE(reg().Coord_Error);
    EXPECT_EQ((std::array<int32_t, 4>{w->X_Min, w->X_Max, w->Y_Min, w->Y_Max}),
              (std::array<int32_t, 4>{1, 1000, -1000, 5}));
    reg().Bt_UnZoomClick();
    EXPECT_EQ((std::array<int32_t, 4>{w->X_Min, w->X_Max, w->Y_Min, w->Y_Max}), saved);
    EXPECT_EQ(reg().ED_x1->text(), QString::number(saved[0]));
}

// Print and Save to PDF are the main window's commands on the window shown.
TEST_F(CA_Window, PrintAndSaveToPdfOfTheTransformedView) {
    QTemporaryDir folder;
    TChild_ExpF* w = ca_window();
    const std::string path = QFile::encodeName(folder.path()).toStdString() + "/run.CA0";
    w->Data_Path = path;
    w->setWindowTitle(QString::fromStdString("CW1 - " + path));
    w->Convert_CA_Data(ca_transform::View_Q_vs_Sqrt_T);
    reg().Open_For(*w);

    reg().Bt_PrintClick();
    EXPECT_EQ(ui.count("print"), 1); // refused by the test: nothing printed

    reg().BiBt_SavetoPDFClick();
    const QString pdf = folder.path() + "/run_CA2.pdf";
    ASSERT_TRUE(QFile::exists(pdf)) << ui.texts().join(" | ").toStdString();
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString page = QString::fromLatin1(text.readAllStandardOutput());
    EXPECT_TRUE(page.contains("Reg. Window = 80% of data, Reg. Weight = 1")) << page.toStdString();
    EXPECT_TRUE(page.contains("Q_vs_sqrt(T) r 2 =")) << page.toStdString();
}

// Exports go beside the data file, named after it, whatever name the window's file had.
TEST_F(CA_Window, ExportOfTheShownCurve) {
    QTemporaryDir folder;
    TChild_ExpF* w = ca_window();
    const std::string base = QFile::encodeName(folder.path()).toStdString();
    w->EXParameters.File_Name = "Run1";
    w->Data_Path = base + "/Run1.CA0";
    w->Convert_CA_Data(ca_transform::View_Q_vs_Sqrt_T);
    w->Save_CA_Converted_Data(ca_transform::View_Q_vs_Sqrt_T);
    EXPECT_TRUE(ui.shown.empty()) << ui.texts().join(" | ").toStdString();

    QFile file(folder.path() + "/Run1_CA_Q_vs_sqT.dat");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (int k = 0; k + 1 < lines.size(); ++k)
        ASSERT_TRUE(lines[k].endsWith('\r')) << k; // text lines end in CR LF

    ASSERT_EQ(lines.size(), 1002); // header, 1000 points, the last line's end
    EXPECT_EQ(lines[0], QByteArray::fromStdString(w->X_Label + ", " + w->Y_Label + "\r"));
    EXPECT_EQ(lines[0].left(22), "Sqrt(Time [Sec]) xE-2,");
    EXPECT_EQ(lines[500].toStdString(),
              golb::format_real(w->Alt_X[500]) + ", " + golb::format_real(w->Alt_Y[500]) + "\r");
    EXPECT_TRUE(lines[1001].isEmpty());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 1); // nothing else left
}

// A file that cannot be written says why, and leaves nothing behind.
TEST_F(CA_Window, AnExportThatCannotBeWritten) {
    QTemporaryDir folder;
    TChild_ExpF* w = ca_window();
    const QString missing = folder.path() + "/gone";
    w->Data_Path = QFile::encodeName(missing).toStdString() + "/Run1.CA0";
    w->Convert_CA_Data(ca_transform::View_Q_vs_T);
    w->Save_CA_Converted_Data(ca_transform::View_Q_vs_T);
    ASSERT_EQ(ui.count("message"), 1);
    const QString text = ui.shown.back().text;
    EXPECT_TRUE(text.startsWith("Cannot write the file " + missing + "/Run1_CA_Q_vs_T.dat: "))
        << text.toStdString();
    EXPECT_TRUE(text.contains("No such file or directory")) << text.toStdString();

    // A folder in the file's place: the folder stays, nothing is written into it.
    ASSERT_TRUE(QDir(folder.path()).mkdir("Run2_CA_Q_vs_T.dat"));
    w->Data_Path = QFile::encodeName(folder.path()).toStdString() + "/Run2.CA0";
    ui.clear();
    w->Save_CA_Converted_Data(ca_transform::View_Q_vs_T);
    EXPECT_EQ(ui.count("message"), 1);
    EXPECT_TRUE(QFileInfo(folder.path() + "/Run2_CA_Q_vs_T.dat").isDir());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 0);
}

// The results text of a window in a transformed view ends with the regression block: the
// dialog's window and weighting, then the fit lines of that window.
TEST_F(CA_Window, ResultsTextHoldsTheWindowsOwnRegression) {
    TChild_ExpF* a = ca_window(20000);
    a->Convert_CA_Data(ca_transform::View_Q_vs_Sqrt_T);
    const std::vector<std::string> a_lines = [&] {
        std::vector<std::string> out;
        for (const QString& l : memo())
            out.push_back(l.toStdString());
        return out;
    }();
    // Controls changed after the fit do not rename the fit: the block names the settings
    // the listed fit was made with (80 %, weight 1 at the dialog's start).
    reg().SpE_RW->setValue(50);
    reg().CB_W->setCurrentIndex(1);

    auto results = [&](TChild_ExpF* w) {
        TSavePDFF* report = Save_PDF_Form();
        EXPECT_TRUE(report->Write_Results_Text(*w));
        return report->Read_Block(reports::Results_Block).value_or(std::vector<std::string>{});
    };
    std::vector<std::string> expected = {
        "Reg. Data::", "[Reg. Window = 80% of data, Reg. Weight = 1]", std::string(31, '-')};
    expected.insert(expected.end(), a_lines.begin(), a_lines.end());
    EXPECT_EQ(results(a), expected);

    // A new fit with those settings is named by them.
    reg().Memo1->clear();
    a->Convert_CA_Data(ca_transform::View_Q_vs_Sqrt_T);
    std::vector<std::string> refit = {
        "Reg. Data::", "[Reg. Window = 50% of data, Reg. Weight = 1/x]", std::string(31, '-')};
    for (const QString& l : memo())
        refit.push_back(l.toStdString());
    EXPECT_EQ(results(a), refit);
    EXPECT_NE(refit[3], a_lines[0]); // the fit itself changed with them

    // Another window's fit in the dialog does not enter this window's report.
    TChild_ExpF* b = ca_window(5000);
    b->Convert_CA_Data(ca_transform::View_Q_vs_Sqrt_T);
    const QStringList listed = memo(); // the memo goes on below a's lines
    ASSERT_EQ(listed.size(), 16);
    EXPECT_NE(listed[8].toStdString(), refit[3]);
    EXPECT_EQ(results(a), refit);

    // The data view has no regression block.
    a->Convert_CA_Data(ca_transform::View_Data);
    EXPECT_TRUE(results(a).empty());
}

} // namespace
