// The file overlay end to end over the spare window: data files written by the data-file
// writer, New and Add in the set-up dialog, Apply, the mouse zoom, saving and loading the
// list, the PDF page, and the spare window and the active slot given back at the close.
#include "datafiles/TOSetopF.h"
#include "datafiles/TOverlayF.h"
#include "datafiles/TSavePDFF.h"
#include "datafiles/data_file.h"
#include "datafiles/experiment_fixture.h"
#include "datafiles/overlay_files.h"
#include "datafiles/overlay_plot.h"
#include "datafiles/pdf_text.h"
#include "records/app_globals.h"
#include "records/golb_var.h"
#include "workspace/App_Forms.h"
#include "workspace/Main_Test_Support.h"
#include "workspace/Main_Widgets.h"
#include "workspace/TChild_ExpF.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

using namespace golb;
using namespace overlay;

namespace {

class Overlay_Test : public Main_Fixture {
protected:
    QTemporaryDir data_dir;
    QTemporaryDir user_data;
    Test_Main* main = nullptr;
    TOverlayF* o = nullptr;
    TOSetopF* setup = nullptr;

    void SetUp() override {
        qputenv("XDG_DATA_HOME", user_data.path().toUtf8());
        Main_Fixture::SetUp();
        main = make_main();
        o = Forms().OverlayF;
        setup = Forms().OSetopF;
        ASSERT_TRUE(o && setup);
    }
    std::string Path(const std::string& name) const {
        return data_dir.path().toStdString() + "/" + name;
    }
    // An LSV run from -200 mV to +100 mV (301 points), the current raw × k at point k.
    std::string Lsv_File(const std::string& name, int32_t raw, int16_t sign = -1) const {
        App_Globals g;
        auto w = fixture::New_Window(g, Tech_LSV, 0);
        w->LSVParameters.E_Initial = -200;
        w->LSVParameters.E_Final = 100;
        w->LSVParameters.Gain_Filter.FS_Index = 5; // 1 uA
        w->EXParameters.Sign = sign;
        w->EXParameters.Points_Expected = 300;
        w->EXParameters.Points_Received = 300;
        for (int k = 0; k <= 300; ++k)
            w->Raw_Data[static_cast<size_t>(k)] = raw * (k - 150);
        w->Has_Data = true;
        const std::string path = Path(name);
        EXPECT_TRUE(ecfiles::Write_Data_File(path, *w, g, 0, true).ok);
        return path;
    }
    // Chooses the LSV kind in the set-up dialog's data folder and selects the named files.
    void Select(std::initializer_list<const char*> names) {
        setup->Set_Folder(data_dir.path().toStdString());
        setup->FilterComboBox1->setCurrentIndex(1); // Linear Sweep Voltammetry
        setup->FileListBox1->clearSelection();
        for (const char* name : names) {
            const auto found =
                setup->FileListBox1->findItems(QString::fromUtf8(name), Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << name;
            found.front()->setSelected(true);
        }
    }
    // Runs the File Overlay command; body works inside the shown overlay window.
    void With_Overlay(const std::function<void()>& body) {
        ui.on_modal = [this, body](QDialog& d) {
            if (&d != o) return static_cast<int>(QDialog::Rejected);
            o->show();
            body();
            o->Exit1Click();
            return static_cast<int>(QDialog::Rejected);
        };
        main->FileOverlay1Click();
        ui.on_modal = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The base a.LSV0 and the added b.LSV0 and c.LSV0.
    void Three_Files() {
        Lsv_File("a.LSV0", 2);
        Lsv_File("b.LSV0", 4);
        Lsv_File("c.LSV0", 60); // thirty times the base
        Select({"a.LSV0"});
        setup->NewBtClick();
        Select({"b.LSV0", "c.LSV0"});
        setup->AddBtClick();
    }
    QStringList Memo() const { return o->Memo1->toPlainText().split(QLatin1Char('\n')); }
};

TEST_F(Overlay_Test, OverlaysThreeFilesThroughTheSpareWindowAndGivesTheSlotBack) {
    ASSERT_TRUE(main->Create_New(Tech_CV, false, "kept"));
    ASSERT_EQ(G().Active_Slot, 0);
    With_Overlay([this] {
        EXPECT_EQ(G().Active_Slot, App_Globals::Spare_Slot);
        ASSERT_NE(Exp_Window(App_Globals::Spare_Slot), nullptr);
        EXPECT_TRUE(main->Overlay_Showing());
        Three_Files();
        EXPECT_EQ(o->S.OL_Count, 3);
        EXPECT_EQ(o->S.OL_Files[1], Path("a_LSV.dao"));
        EXPECT_EQ(o->S.OL_Data_Files[3], Path("c.LSV0"));
        EXPECT_EQ(setup->ED_FN->text(), QStringLiteral("a.LSV0"));
        EXPECT_EQ(setup->ListBox1->count(), 2);
        EXPECT_EQ(Memo(), (QStringList{"File list :", "1:a.LSV0", "2:b.LSV0", "3:c.LSV0"}));
        EXPECT_EQ(o->StatusBar1->text(1), QStringLiteral("IUPAC"));

        // The base file's ".dao": 301 points, volts and amperes (1 uA over the count span).
        const Dao_Read base = Read_Dao_File(o->S.OL_Files[1]);
        ASSERT_TRUE(base.ok) << base.error;
        ASSERT_EQ(base.points.size(), 301u);
        EXPECT_DOUBLE_EQ(base.points[0].x, -0.2);
        EXPECT_DOUBLE_EQ(base.points[300].x, 0.1);
        const TChild_ExpF* spare = Exp_Window(App_Globals::Spare_Slot);
        EXPECT_DOUBLE_EQ(base.points[300].y, -1.0 * 1e-6 * 2 / spare->Count_Span * 300);
        EXPECT_EQ(o->S.OL_X_Label, "Potential (V x e-1)");
        EXPECT_EQ(setup->EdXMin->text(), QStringLiteral("-2.000e-1"));
        EXPECT_EQ(setup->EdXMax->text(), QStringLiteral("1.000e-1"));
        // File 3 is much larger than the base: warned of, added all the same.
        EXPECT_EQ(ui.count(QStringLiteral("message")), 1);
        EXPECT_TRUE(ui.texts().contains(
            QStringLiteral("Warning : Y scale for new data file is much greater than base file.")));

        // Every curve shows: red, blue and purple pixels in the image.
        std::set<QRgb> colors;
        for (int y = 0; y < o->Bitmap.height(); ++y)
            for (int x = 0; x < o->Bitmap.width(); ++x)
                colors.insert(o->Bitmap.pixel(x, y) & 0xFFFFFF);
        for (QRgb c : {0xFF0000u, 0x0000FFu, 0x800080u})
            EXPECT_TRUE(colors.count(c)) << std::hex << c;

        // Deleting the first added file moves file 3 down to 2.
        setup->ListBox1->item(0)->setSelected(true);
        setup->DeleteBtClick();
        EXPECT_EQ(o->S.OL_Count, 2);
        EXPECT_EQ(o->S.OL_Data_Files[2], Path("c.LSV0"));
        EXPECT_EQ(o->S.OL_Data_Files[3], "");
    });
    EXPECT_EQ(G().Active_Slot, 0);
    EXPECT_EQ(Exp_Window(App_Globals::Spare_Slot), nullptr);
    EXPECT_FALSE(G().Spare_In_Use);
    EXPECT_FALSE(main->Overlay_Showing());
    // The state lives on for the next time.
    EXPECT_EQ(o->S.OL_Count, 2);
}

// Every current curve of one overlay follows the base file's convention: a POLAROGRAPHIC file
// added to an IUPAC base gives the same amperes as an IUPAC copy of it. A POLAROGRAPHIC base
// puts the potential axis from high to low.
TEST_F(Overlay_Test, CurrentsFollowTheBaseConventionAndAPolarographicBaseRunsHighToLow) {
    With_Overlay([this] {
        Lsv_File("a.LSV0", 2);
        Lsv_File("i.LSV0", 4);
        Lsv_File("p.LSV0", 4, +1);
        Select({"a.LSV0"});
        setup->NewBtClick();
        Select({"i.LSV0", "p.LSV0"});
        setup->AddBtClick();
        ASSERT_EQ(o->S.OL_Count, 3);
        const Dao_Read iupac = Read_Dao_File(o->S.OL_Files[2]);
        const Dao_Read polar = Read_Dao_File(o->S.OL_Files[3]);
        ASSERT_TRUE(iupac.ok && polar.ok);
        ASSERT_EQ(iupac.points.size(), polar.points.size());
        for (size_t k = 0; k < iupac.points.size(); ++k) {
            EXPECT_DOUBLE_EQ(polar.points[k].x, iupac.points[k].x) << k;
            EXPECT_DOUBLE_EQ(polar.points[k].y, iupac.points[k].y) << k;
        }
        EXPECT_LT(o->S.OL_X_Min, o->S.OL_X_Max);

        Lsv_File("q.LSV0", 2, +1);
        Select({"q.LSV0"});
        setup->NewBtClick();
        EXPECT_EQ(o->S.OL_Sign, 1);
        EXPECT_EQ(o->StatusBar1->text(1), QStringLiteral("POLAROGRAPHIC"));
        EXPECT_GT(o->S.OL_X_Min, o->S.OL_X_Max); // the left end is the highest potential
        const Dao_Read base = Read_Dao_File(o->S.OL_Files[1]);
        ASSERT_TRUE(base.ok);
        EXPECT_GT(base.points[300].y, 0.0); // raw 300 under the POLAROGRAPHIC sign
    });
}

TEST_F(Overlay_Test, ANonAsciiBaseLoadsAndSameStemFilesKeepTheirOwnCurves) {
    const std::string base = Lsv_File("b\xc3\xa9se.LSV0", 2); // "bése" as the file system holds it
    Lsv_File("same.1.LSV0", 4);
    Lsv_File("same.2.LSV0", 8);
    With_Overlay([&] {
        Select({"b\xc3\xa9se.LSV0"});
        setup->NewBtClick();
        EXPECT_EQ(ui.count(QStringLiteral("message")), 0) << ui.texts().join('|').toStdString();
        ASSERT_EQ(o->S.OL_Count, 1);
        EXPECT_EQ(o->S.OL_Data_Files[1], base);
        EXPECT_EQ(o->S.OL_Files[1], Path("b\xc3\xa9se_LSV.dao"));

        Select({"same.1.LSV0", "same.2.LSV0"});
        setup->AddBtClick();
        ASSERT_EQ(o->S.OL_Count, 3);
        EXPECT_NE(o->S.OL_Files[2], o->S.OL_Files[3]);
        const Dao_Read one = Read_Dao_File(o->S.OL_Files[2]);
        const Dao_Read two = Read_Dao_File(o->S.OL_Files[3]);
        ASSERT_TRUE(one.ok && two.ok);
        ASSERT_EQ(one.points.size(), two.points.size());
        // File 3's currents are twice file 2's, point by point.
        ASSERT_NE(one.points[0].y, 0.0);
        for (size_t k = 0; k < one.points.size(); ++k)
            EXPECT_NEAR(two.points[k].y, 2 * one.points[k].y, 1e-13 * std::fabs(two.points[k].y))
                << k; // to the 15 digits the file keeps
    });
}

// The PDF's legend names a file as typed ("bése"), not as the bytes' Latin-1 reading.
TEST_F(Overlay_Test, PdfLegendShowsANonAsciiNameAsTyped) {
    const std::string base = Lsv_File("b\xc3\xa9se.LSV0", 2);
    With_Overlay([&] {
        Select({"b\xc3\xa9se.LSV0"});
        setup->NewBtClick();
        ASSERT_EQ(o->S.OL_Count, 1);
        ui.clear();
        o->SavetoPDF1Click();
        EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();
    });
    const QString text = Pdf_Text(QString::fromStdString(Path("b\xc3\xa9se_LSV_dao_OL.pdf")));
    EXPECT_TRUE(text.contains(QString::fromStdString("1, " + base))) << text.toStdString();
}

TEST_F(Overlay_Test, AFlatBaseTakesItsScaleFromTheFirstFileWithARange) {
    Lsv_File("flat.LSV0", 0);
    Lsv_File("real.LSV0", 4);
    With_Overlay([&] {
        Select({"flat.LSV0"});
        setup->NewBtClick();
        Select({"real.LSV0"});
        setup->AddBtClick();
        ASSERT_EQ(o->S.OL_Count, 2);
        EXPECT_EQ(ui.count(QStringLiteral("message")), 0) << ui.texts().join('|').toStdString();
        const Dao_Read real = Read_Dao_File(o->S.OL_Files[2]);
        ASSERT_TRUE(real.ok);
        const Extremes e = Extremes_Of(real.points);
        ASSERT_LT(e.y_min, e.y_max);
        EXPECT_DOUBLE_EQ(o->S.OL_Y_Min, e.y_min * o->S.OL_Y_Factor);
        EXPECT_DOUBLE_EQ(o->S.OL_Y_Max, e.y_max * o->S.OL_Y_Factor);
    });
}

TEST_F(Overlay_Test, NoWindowBeforeTheOverlayLeavesNoActiveSlot) {
    With_Overlay([] {});
    EXPECT_EQ(G().Active_Slot, -1);
    EXPECT_EQ(Exp_Window(App_Globals::Spare_Slot), nullptr);
}

// The set-up dialog reaches the overlay only through what the overlay hands it when it
// shows: once the overlay window has gone, the dialog's buttons do nothing to it.
TEST_F(Overlay_Test, TheSetupDialogLetsGoOfAnOverlayThatHasGone) {
    Lsv_File("a.LSV0", 2);
    With_Overlay([] {});
    ASSERT_EQ(setup->Overlay.state, &o->S);
    delete Forms().OverlayF.made();
    Forms().OverlayF.made() = nullptr;
    o = nullptr;
    EXPECT_EQ(setup->Overlay.state, nullptr);
    Select({"a.LSV0"});
    setup->NewBtClick();
    EXPECT_EQ(setup->ED_FN->text(), QStringLiteral("a.LSV0"));
    setup->ApplyBtClick();
    setup->DeleteBtClick();
    setup->GrphTypeCBChange();
}

TEST_F(Overlay_Test, AddStopsAtTenFiles) {
    for (int i = 0; i < 11; ++i)
        Lsv_File("f" + std::to_string(i) + ".LSV0", 10);
    With_Overlay([this] {
        Select({"f0.LSV0"});
        setup->NewBtClick();
        Select({"f1.LSV0", "f2.LSV0", "f3.LSV0", "f4.LSV0", "f5.LSV0", "f6.LSV0", "f7.LSV0",
                "f8.LSV0", "f9.LSV0", "f10.LSV0"});
        ui.clear();
        setup->AddBtClick();
        EXPECT_EQ(o->S.OL_Count, 10);
        EXPECT_EQ(ui.texts(), QStringList{"Error: in total # files: Limit is 10"});
        ui.clear();
        setup->AddBtClick();
        EXPECT_EQ(o->S.OL_Count, 10);
        EXPECT_EQ(ui.texts(), QStringList{"Error: in total # files: Limit is 10"});
    });
}

TEST_F(Overlay_Test, ARefusedFileTakesNoPlaceAndIsNotDrawnAgain) {
    Lsv_File("a.LSV0", 2);
    Lsv_File("c.LSV0", 4);
    std::string why;
    ASSERT_TRUE(Write_Text_File(Path("b.LSV0"), "not a data file", why)) << why;
    With_Overlay([this] {
        Select({"a.LSV0"});
        setup->NewBtClick();
        Select({"b.LSV0", "c.LSV0"});
        ui.clear();
        setup->AddBtClick();
        ASSERT_EQ(ui.count(QStringLiteral("message")), 1);
        EXPECT_TRUE(ui.texts().front().contains(QStringLiteral("b.LSV0")));
        EXPECT_EQ(o->S.OL_Count, 2);
        EXPECT_EQ(o->S.OL_Data_Files[2], Path("c.LSV0"));
        EXPECT_EQ(setup->ListBox1->count(), 1);
        EXPECT_EQ(Memo(), (QStringList{"File list :", "1:a.LSV0", "2:c.LSV0"}));
    });
}

TEST_F(Overlay_Test, ApplyRefusesASymbolGapOfZeroAndFreezesHandSetLimits) {
    With_Overlay([this] {
        Three_Files();
        ui.clear();
        setup->SymbolCB->setChecked(true);
        setup->IntEd->setText(QStringLiteral("0"));
        setup->TitleEd->setText(QStringLiteral("New title"));
        setup->ApplyBtClick();
        EXPECT_EQ(ui.texts(), QStringList{"Error: Symbol gap"});
        EXPECT_FALSE(o->S.OL_Symbols);
        EXPECT_EQ(o->S.OL_Title, "Test Overlay files");

        ui.clear();
        setup->IntEd->setText(QStringLiteral("25"));
        setup->FreezeAxesCB->setChecked(true);
        setup->FreezeAxesCBClick();
        EXPECT_TRUE(setup->EdXMin->isEnabled());
        setup->EdXMin->setText(QStringLiteral("0.05"));
        setup->EdXMax->setText(QStringLiteral("-0.1"));
        setup->EdYMin->setText(QStringLiteral("-2e-6"));
        setup->EdYMax->setText(QStringLiteral("2e-6"));
        setup->ApplyBtClick();
        EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(o->S.OL_Symbols);
        EXPECT_EQ(o->S.OL_Symbol_Interval, 25);
        EXPECT_EQ(o->S.OL_Title, "New title");
        EXPECT_TRUE(o->S.OL_Frozen);
        EXPECT_FALSE(o->ZoomOut1->isEnabled());
        // The x limits follow the axis (low to high), in tenths of a volt.
        EXPECT_DOUBLE_EQ(o->S.OL_X_Min, -1.0);
        EXPECT_DOUBLE_EQ(o->S.OL_X_Max, 0.5);
        EXPECT_EQ(setup->EdXMin->text(), QStringLiteral("-1.000e-1"));
        EXPECT_EQ(setup->EdYMax->text(), QStringLiteral("2.000e-6"));

        ui.clear();
        setup->EdYMax->setText(QStringLiteral("high"));
        setup->ApplyBtClick();
        EXPECT_EQ(ui.texts(), QStringList{"Errors in the Limits"});
        EXPECT_DOUBLE_EQ(o->S.OL_X_Min, -1.0);
    });
}

TEST_F(Overlay_Test, MouseBandZoomsAndANarrowBandOnlyRedraws) {
    With_Overlay([this] {
        Three_Files();
        auto drag = [this](QPoint from, QPoint to) {
            auto send = [this](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
                QMouseEvent e(type, QPointF(at), QPointF(o->OIMGFrame->mapToGlobal(at)),
                              Qt::LeftButton, buttons, Qt::NoModifier);
                QCoreApplication::sendEvent(o->OIMGFrame, &e);
            };
            send(QEvent::MouseButtonPress, from, Qt::LeftButton);
            send(QEvent::MouseMove, to, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, to, Qt::NoButton);
        };
        const Overlay_State before = o->S;
        const int l = o->S.OL_Left, r = o->S.OL_Right, t = o->S.OL_Top, b = o->S.OL_Bottom;
        drag({l + 10, t + 10}, {l + 12, b - 10}); // far narrower than 0.1 V
        EXPECT_EQ(o->S.OL_X_Min, before.OL_X_Min);
        EXPECT_EQ(o->S.OL_X_Max, before.OL_X_Max);
        drag({l, b}, {(l + r) / 2, t});
        EXPECT_DOUBLE_EQ(o->S.OL_X_Min, before.OL_X_Min);
        EXPECT_NEAR(o->S.OL_X_Max, (before.OL_X_Min + before.OL_X_Max) / 2, 0.01);
        EXPECT_FALSE(o->StatusBar1->text(0).isEmpty());

        o->ZoomOut1Click();
        EXPECT_DOUBLE_EQ(o->S.OL_X_Max, before.OL_X_Max);
    });
}

TEST_F(Overlay_Test, SavesAndLoadsTheListAndRefusesABadListWhole) {
    With_Overlay([this] {
        Three_Files();
        ui.files.push_back(QString::fromStdString(Path("set.data.txt")));
        o->OSaveClick();
        const std::string list = Path("set.ovl");
        ASSERT_TRUE(QFile::exists(QString::fromStdString(list)));
        EXPECT_EQ(Memo().back(), QString::fromStdString(">> Save >> " + list));

        // A list of eleven files and one with a symbol gap of 0 are refused; nothing changes.
        for (const std::string& text : {std::string("0\r\n1\r\n20\r\nT\r\n0\r\n11\r\n"),
                                        std::string("0\r\n1\r\n0\r\nT\r\n0\r\n0\r\n")}) {
            std::string why;
            ASSERT_TRUE(Write_Text_File(Path("bad.ovl"), text, why)) << why;
            ui.clear();
            ui.files.push_back(QString::fromStdString(Path("bad.ovl")));
            o->OLoadClick();
            ASSERT_EQ(ui.count(QStringLiteral("message")), 1);
            EXPECT_TRUE(ui.texts().back().startsWith(QStringLiteral("The file ")));
            EXPECT_EQ(o->S.OL_Count, 3);
            EXPECT_EQ(setup->ListBox1->count(), 2);
        }

        // Back to a new overlay of one file, then the saved list brings the three again.
        Select({"a.LSV0"});
        // Its ".dao" is there from the first overlay: replaced after the user's "yes".
        ui.answers.push_back(Answer::Yes);
        setup->NewBtClick();
        ASSERT_EQ(o->S.OL_Count, 1);
        QFile::remove(QString::fromStdString(Path("c_LSV.dao")));
        ui.clear();
        ui.files.push_back(QString::fromStdString(list));
        // The ".dao" files of a and b are there: one question about both, before the load.
        ui.answers.push_back(Answer::Yes);
        o->OLoadClick();
        EXPECT_EQ(ui.count(QStringLiteral("question")), 1) << ui.texts().join('|').toStdString();
        EXPECT_TRUE(ui.texts().join('|').contains(QStringLiteral("a_LSV.dao\nalready exists, "
                                                                 "and 1 more")))
            << ui.texts().join('|').toStdString();
        EXPECT_EQ(o->S.OL_Count, 3);
        EXPECT_TRUE(QFile::exists(QString::fromStdString(Path("c_LSV.dao"))));
        EXPECT_EQ(setup->ED_FN->text(), QStringLiteral("a.LSV0"));
        EXPECT_EQ(setup->ListBox1->count(), 2);
        EXPECT_EQ(o->S.OL_List_File, list);
    });
}

TEST_F(Overlay_Test, PdfPageHoldsThePlotTextsAndTheLegend) {
    With_Overlay([this] {
        Three_Files();
        ui.clear();
        o->SavetoPDF1Click();
        EXPECT_TRUE(ui.texts().isEmpty()) << ui.texts().join(QLatin1Char('|')).toStdString();
    });
    // Only the file name's first dot is turned into "_".
    EXPECT_EQ(TSavePDFF::Overlay_Report_Name("/d/my.data/run_CV.dao"), "run_CV_dao_OL.pdf");
    const QString pdf = QString::fromStdString(Path("a_LSV_dao_OL.pdf"));
    ASSERT_TRUE(QFile::exists(pdf));
    const QString text = Pdf_Text(pdf);
    EXPECT_EQ(text.count(QLatin1Char('\f')), 1) << text.toStdString();
    for (const QString& s :
         {QStringLiteral("Test Overlay files"), QStringLiteral("Potential (V x e-1)"),
          QStringLiteral("-2.000"), QStringLiteral("1.000"),
          QString::fromStdString("1, " + Path("a.LSV0")),
          QString::fromStdString("3, " + Path("c.LSV0"))})
        EXPECT_TRUE(text.contains(s)) << s.toStdString() << "\n" << text.toStdString();

    // Laid out as the report's page (plot from 350 tenths of a millimetre at the left): the
    // y label reads upwards with its foot 18 mm from the page's edge, clear of the y tick
    // texts, which start 14 mm left of the plot.
    const QVector<Pdf_Word> words = Pdf_Words(pdf);
    ASSERT_FALSE(words.isEmpty());
    auto pt = [](double tenths) { return tenths * 72.0 / 254.0; };
    const double L = 350;
    QVector<Pdf_Word> y_label, y_ticks;
    for (const Pdf_Word& w : words) {
        if (w.text == QStringLiteral("Current") && w.y_max - w.y_min > w.x_max - w.x_min)
            y_label.push_back(w);
        if (std::abs(w.x_min - pt(L - 140)) < 1.0) y_ticks.push_back(w);
    }
    ASSERT_EQ(y_label.size(), 1);
    EXPECT_NEAR(y_label[0].x_max, pt(L - 170), 1.5);
    EXPECT_EQ(y_ticks.size(), 5);
    for (const Pdf_Word& tick : y_ticks)
        EXPECT_LE(y_label[0].x_max, tick.x_min) << tick.text.toStdString();
}

} // namespace
