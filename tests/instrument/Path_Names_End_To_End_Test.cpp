// Every place where a user names a file or a folder, with a folder and a file name of
// non-ASCII letters ("Lösung/Zn-ß"), through the real forms and the simulated instrument: the
// file is written under the name as typed, the folder lists it, the program reads it back,
// and the window shows the name as typed.
#include "datafiles/File_Commands.h"
#include "datafiles/TECConvertF.h"
#include "datafiles/TOSetopF.h"
#include "datafiles/TOverlayF.h"
#include "datafiles/TSavePDFF.h"
#include "instrument/TEng_TestF.h"
#include "instrument/TSqn_RunF.h"
#include "records/app_globals.h"
#include "records/golb_var.h"
#include "records/technique_table.h"
#include "sim_run_fixture.h"
#include "techniques/TCV_ParaF.h"
#include "techniques/TMulRunF.h"
#include "workspace/App_Forms.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/TMainForm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

using sim::k_second;

namespace {

const QString Folder_Name = QStringLiteral("L\u00f6sung");
const QString Short_Name = QStringLiteral("Zn-\u00df");
// The name the places are given: Short_Name, or a long name made for the place (see
// Long_Name below).
QString Name = Short_Name;

// The bytes the file system names a path by.
std::string bytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

class Path_Names : public e2e::Sim_Run_Fixture {
public:
    void SetUp() override {
        Start_Program(nullptr);
        ASSERT_TRUE(dir_.isValid());
        connect_instrument();
    }

    TMainForm& main() { return *Forms().MainForm; }
    TSqn_RunF& seq() { return *Forms().Sqn_RunF; }

    // A fresh "…/<row>/Lösung" for a row, the working folder elsewhere, so that a place
    // that does not take the folder it was given writes somewhere else.
    QString new_folder(int row) {
        const QString parent = dir_.filePath(QString::number(row));
        const QString folder = parent + QLatin1Char('/') + Folder_Name;
        EXPECT_TRUE(QDir().mkpath(folder));
        golb::Folders().WorkingDir = bytes(parent);
        return folder;
    }

    // File › Save of the active window to `path`.
    void save_as(const QString& path) {
        ui_.files.push_back(path);
        main().Save1Click();
        EXPECT_TRUE(G().Save_OK) << ui_.texts().join(" | ").toStdString();
    }

    // A CV data file at `path`, written by File › Save from a window that ran.
    void cv_file(const QString& path) {
        ASSERT_NE(ran_cv_window(), nullptr);
        save_as(path);
    }

    // The sequence window over the open windows, showing, with the runs to come.
    void show_sequence() {
        main().Show_New_Sequence();
        seq().show();
    }

    QStringList log() const { return ui_.texts(); }

    void reopen(const QString& path);
    // Every place in turn, with Short_Name (letter empty) or names of 255 bytes made of
    // `letter`.
    void every_place(const QString& letter);

    QTemporaryDir dir_;
    int row_ = 0;
};

// What a row leaves: the file it wrote, and whether that is a data file the File menu opens.
struct Written {
    QString path;
    bool data_file = false;
};

struct Place {
    const char* name;
    // Bytes the place adds to the name in the longest file name it writes ("_1_0001.CV0":
    // 11): a long name is made so that this file name is 255 bytes, the file system's
    // limit.
    int added;
    // Writes through the place into `folder` (which it makes its own) and checks what the
    // place itself shows; returns what it wrote.
    std::function<Written(Path_Names& t, const QString& folder)> write;
};

const Place Places[] = {
    {"File › Save, then Open and the recent files", 4,
     [](Path_Names& t, const QString& folder) {
         const QString path = folder + QLatin1Char('/') + Name + QStringLiteral(".CV0");
         t.cv_file(path);
         EXPECT_EQ(Exp_Window(G().Active_Slot)->windowTitle(), QStringLiteral("CW1 - ") + path);
         EXPECT_EQ(golb::Folders().WorkingDir, bytes(folder));
         return Written{path, true};
     }},
    {"Run Options: folder and base name of a series saved automatically", 8,
     [](Path_Names& t, const QString& folder) {
         TChild_ExpF* w = t.short_cv_window();
         TMulRunF& options = *MulRunF();
         options.FormShow();
         t.ui_.folder = folder;
         options.DirectoryListBox1Click();
         EXPECT_EQ(options.Label5->text(), folder);
         options.ED_NRuns->setText("1");
         options.ED_SRNum->setText("1");
         options.ED_FileName->setText(Name);
         options.CB_AutoSave->setChecked(true);
         options.SBApply->click();
         EXPECT_TRUE(w->BetweenExp.Series_Armed) << t.log().join(" | ").toStdString();
         t.main().RunStopBtn->click();
         EXPECT_TRUE(G().Run_Active);
         EXPECT_EQ(w->windowTitle(), QStringLiteral("CW1 - ") + Name + QStringLiteral("0001.CV0"));
         t.finish_run();
         options.FormShow();
         EXPECT_EQ(options.ED_FileName->text(), Name);
         return Written{folder + QLatin1Char('/') + Name + QStringLiteral("0001.CV0"), true};
     }},
    {"Sequence window: folder and file name of the steps", 11,
     [](Path_Names& t, const QString& folder) {
         t.short_cv_window();
         t.show_sequence();
         t.ui_.folder = folder;
         t.seq().DirectoryListBox1Click();
         EXPECT_EQ(t.seq().Lb_Path->text(), folder);
         t.seq().ED_FN->setText(Name);
         t.seq().RunStopBtn->click();
         t.run_sequence_step();
         EXPECT_FALSE(t.seq().Memo1->toPlainText().contains(QStringLiteral("Save failed")))
             << t.seq().Memo1->toPlainText().toStdString();
         t.seq().close();
         return Written{folder + QLatin1Char('/') + Name + QStringLiteral("_1_0001.CV0"), true};
     }},
    {"Sequence window: Save and Load of the set-up, then its steps", 11,
     [](Path_Names& t, const QString& folder) {
         t.short_cv_window();
         t.show_sequence();
         t.ui_.folder = folder;
         t.seq().DirectoryListBox1Click();
         const QString setup = folder + QLatin1Char('/') + Name + QStringLiteral(".seq");
         t.ui_.clear();
         t.ui_.files.push_back(setup);
         t.seq().Bt_SaveClick();
         EXPECT_EQ(t.ui_.file_requests.back().folder, folder);
         EXPECT_TRUE(QFileInfo::exists(setup));
         t.seq().close();

         // Loaded again, from elsewhere: its folder and name are the steps' folder and name.
         t.seq().ED_FN->setText(QStringLiteral("Test"));
         t.ui_.folder = t.dir_.path();
         t.seq().DirectoryListBox1Click();
         t.ui_.files.push_back(setup);
         t.seq().Bt_LoadClick();
         EXPECT_EQ(t.seq().ED_FN->text(), Name);
         EXPECT_EQ(t.seq().Lb_Path->text(), folder);
         EXPECT_EQ(golb::Folders().WorkingDir, bytes(folder));
         t.ui_.clear();
         t.ui_.files.push_back(setup);
         t.seq().Bt_LoadClick(); // the dialog opens in the set-up's folder
         EXPECT_EQ(t.ui_.file_requests.back().folder, folder);
         t.seq().show();
         t.seq().RunStopBtn->click();
         t.run_sequence_step();
         EXPECT_FALSE(t.seq().Memo1->toPlainText().contains(QStringLiteral("Save failed")))
             << t.seq().Memo1->toPlainText().toStdString();
         t.seq().close();
         return Written{folder + QLatin1Char('/') + Name + QStringLiteral("_1_0001.CV0"), true};
     }},
    {"Engineering window: the command-file list", 6,
     [](Path_Names& t, const QString& folder) {
         const QString command = folder + QLatin1Char('/') + Name + QStringLiteral(".cmd");
         const QString list = folder + QLatin1Char('/') + Name + QStringLiteral(".pelmo");
         std::ofstream(bytes(command), std::ios::binary) << "1\r\n";
         std::ofstream(bytes(list), std::ios::binary) << bytes(command) << "\r\n";
         TEng_TestF& e = *Forms().Eng_TestF;
         e.show();
         t.ui_.files.push_back(list);
         e.Bt_BrowseClick();
         EXPECT_EQ(e.Edit1->text(), list);
         EXPECT_EQ(e.ListBox1->count(), 1);
         if (e.ListBox1->count() == 1) {
             EXPECT_EQ(e.ListBox1->item(0)->text(), command);
             e.ListBox1->setCurrentRow(0);
             e.ListBox1Click();
         }
         EXPECT_EQ(e.Memo3->toPlainText(), QStringLiteral("1\n"));
         e.Memo3->setPlainText(QStringLiteral("2"));
         e.Bt_Save_TextClick();
         e.close();
         QFile written(command);
         EXPECT_TRUE(written.open(QIODevice::ReadOnly));
         EXPECT_TRUE(written.readAll().startsWith("2"));
         return Written{command, false};
     }},
    {"File › Convert to Text File", 7,
     [](Path_Names& t, const QString& folder) {
         t.cv_file(folder + QLatin1Char('/') + Name + QStringLiteral(".CV0"));
         t.close_windows();
         t.convert_to_text(folder, {Name + QStringLiteral(".CV0")});
         return Written{folder + QLatin1Char('/') + Name + QStringLiteral("_CV.dat"), false};
     }},
    {"File › Read ORV Mk7 File, then File › Save", 4,
     [](Path_Names& t, const QString& folder) {
         const QString text = folder + QLatin1Char('/') + Name + QStringLiteral(".txt");
         std::ofstream(bytes(text), std::ios::binary)
             << "ORV Mk7\r\n12/03/98\r\nTEST1\r\nCyclic Voltammetry\r\n\r\nParameters:\r\n"
                "Init E (mV) = 0\r\nHigh E (mV) = 300\r\nLow E (mV) = -100\r\n"
                "Scan Direction = P\r\nScan Rate = 100\r\nNumber of Segments = 2\r\n"
                "Sample Interval (mV) = 1\r\nQuiet Time (sec) = 2\r\n"
                "Sensitivity (A/V) = 1e-6\r\n"
                "#\r\n0.1, 5e-6\r\n0.1, -2.5e-6\r\n0.1, 1e-5\r\n*\r\n"
                "#\r\n0.1, 5e-6\r\n0.1, -2.5e-6\r\n0.1, 1e-5\r\n*\r\n";
         t.ui_.files.push_back(text);
         t.main().asIUPAC1Click();
         TChild_ExpF* w = Exp_Window(G().Active_Slot);
         EXPECT_NE(w, nullptr) << t.log().join(" | ").toStdString();
         if (w) {
             EXPECT_TRUE(w->Memo1->toPlainText().contains(text));
         }
         EXPECT_EQ(golb::Folders().WorkingDir, bytes(folder));
         const QString path = folder + QLatin1Char('/') + Name + QStringLiteral(".CV0");
         t.ui_.clear();
         t.save_as(path);
         EXPECT_EQ(t.ui_.file_requests.back().folder, folder);
         return Written{path, true};
     }},
    {"Graph-Display › File Overlay: the .dao and the .ovl", 7,
     [](Path_Names& t, const QString& folder) {
         t.cv_file(folder + QLatin1Char('/') + Name + QStringLiteral(".CV0"));
         t.close_windows();
         const QString list = folder + QLatin1Char('/') + Name + QStringLiteral(".ovl");
         t.with_overlay(folder, [&](TOverlayF& o, TOSetopF& setup) {
             const auto found =
                 setup.FileListBox1->findItems(Name + QStringLiteral(".CV0"), Qt::MatchExactly);
             EXPECT_EQ(found.size(), 1);
             if (found.size() == 1) found.front()->setSelected(true);
             setup.NewBtClick();
             EXPECT_EQ(o.S.OL_Count, 1) << t.log().join(" | ").toStdString();
             EXPECT_TRUE(
                 QFileInfo::exists(folder + QLatin1Char('/') + Name + QStringLiteral("_CV.dao")));
             t.ui_.files.push_back(list);
             o.OSaveClick();
             // Loading the list converts its file again: its ".dao" is replaced on a "yes".
             t.ui_.files.push_back(list);
             t.ui_.answers.push_back(Answer::Yes);
             o.OLoadClick();
             EXPECT_EQ(t.ui_.count(QStringLiteral("question")), 1);
             EXPECT_EQ(o.S.OL_List_File, bytes(list));
             EXPECT_EQ(o.S.OL_Count, 1);
             EXPECT_EQ(setup.ED_FN->text(), Name + QStringLiteral(".CV0"));
         });
         return Written{list, false};
     }},
    {"File › Print › Save to PDF", 8,
     [](Path_Names& t, const QString& folder) {
         t.cv_file(folder + QLatin1Char('/') + Name + QStringLiteral(".CV0"));
         TSavePDFF* report = Save_PDF_Form();
         EXPECT_TRUE(report->PDF_Tech_Graph());
         EXPECT_TRUE(report->Write_PDF_File()) << t.log().join(" | ").toStdString();
         return Written{folder + QLatin1Char('/') + Name + QStringLiteral("_CV0.pdf"), false};
     }},
    {"File › Print › Save to PDF of a data file whose name is as long as any", 4,
     [](Path_Names& t, const QString& folder) {
         // The data file's name is the longest there is: the report's own name, four bytes
         // longer, is shortened to fit, by whole letters before its "_CV0.pdf".
         t.cv_file(folder + QLatin1Char('/') + Name + QStringLiteral(".CV0"));
         TSavePDFF* report = Save_PDF_Form();
         EXPECT_TRUE(report->PDF_Tech_Graph());
         EXPECT_TRUE(report->Write_PDF_File()) << t.log().join(" | ").toStdString();
         const int room = 255 - int(QByteArray("_CV0.pdf").size());
         QString stem;
         for (const QChar letter : Name) {
             if (int((stem + letter).toUtf8().size()) > room) break;
             stem += letter;
         }
         EXPECT_EQ(report->PDF_Path,
                   bytes(folder + QLatin1Char('/') + stem + QStringLiteral("_CV0.pdf")));
         return Written{folder + QLatin1Char('/') + stem + QStringLiteral("_CV0.pdf"), false};
     }},
    {"The window's pop-up: a semi-integral saved to a file", 18,
     [](Path_Names& t, const QString& folder) {
         t.cv_file(folder + QLatin1Char('/') + Name + QStringLiteral(".CV0"));
         TChild_ExpF* w = Exp_Window(G().Active_Slot);
         const QString path =
             folder + QLatin1Char('/') + Name + QStringLiteral("_Semi_Integral.dat");
         if (!w) return Written{path, false};
         w->QvsT1->trigger();
         w->Memo1->clear();
         w->Reverse1->trigger();
         EXPECT_EQ(w->Memo1->toPlainText(), path);
         return Written{path, false};
     }},
};

} // namespace

// File › Open lists a data file among its technique's files and opens it, and so do the
// recent files; each window names it as typed.
void Path_Names::reopen(const QString& path) {
    const QString folder = QFileInfo(path).path();
    const QString name = QFileInfo(path).fileName();
    const auto& type = technique::file_type(golb::Tech_CV);
    EXPECT_TRUE(QDir(folder)
                    .entryList({QString::fromLatin1(type.Pattern.c_str())}, QDir::Files)
                    .contains(name));
    ui_.clear();
    ui_.files.push_back(path);
    main().Open1Click();
    TChild_ExpF* opened = Exp_Window(G().Active_Slot);
    ASSERT_NE(opened, nullptr) << ui_.texts().join(" | ").toStdString();
    EXPECT_TRUE(opened->Has_Data);
    EXPECT_EQ(opened->windowTitle(), QStringLiteral("CW1 - ") + path);
    EXPECT_EQ(opened->Data_Path, bytes(path));
    close_windows();

    QAction* recent = nullptr;
    for (QAction* a : main().File1->actions())
        if (a->text() == path) recent = a;
    ASSERT_NE(recent, nullptr);
    ui_.clear();
    recent->trigger();
    opened = Exp_Window(G().Active_Slot);
    ASSERT_NE(opened, nullptr) << ui_.texts().join(" | ").toStdString();
    EXPECT_EQ(opened->windowTitle(), QStringLiteral("CW1 - ") + path);
    EXPECT_TRUE(ui_.texts().isEmpty()) << ui_.texts().join(" | ").toStdString();
    close_windows();
}

// A name whose longest file at a place is 255 bytes: the letter repeated as often as it fits
// (a CJK letter is three bytes in UTF-8), then "x" up to the length.
QString Long_Name(const QString& letter, int added) {
    const int letter_bytes = int(letter.toUtf8().size());
    const int bytes = 255 - added;
    QString name = QStringLiteral("Zn");
    while (int(name.toUtf8().size()) + letter_bytes <= bytes)
        name += letter;
    while (int(name.toUtf8().size()) < bytes)
        name += QLatin1Char('x');
    return name;
}

void Path_Names::every_place(const QString& letter) {
    for (const Place& place : Places) {
        Name = letter.isEmpty() ? Short_Name : Long_Name(letter, place.added);
        SCOPED_TRACE(std::string(place.name) + ", a name of " +
                     std::to_string(Name.toUtf8().size()) + " bytes");
        const QString folder = new_folder(++row_);
        ui_.clear();
        const Written written = place.write(*this, folder);
        EXPECT_FALSE(G().Run_Active);

        // The file is there under the name as typed, and its folder lists it.
        const QString name = QFileInfo(written.path).fileName();
        EXPECT_TRUE(QFileInfo::exists(written.path)) << written.path.toStdString();
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).filter(name), QStringList{name})
            << QDir(folder).entryList(QDir::Files).join(" ").toStdString();
        close_windows();
        if (written.data_file) reopen(written.path);
    }
    Name = Short_Name;
}

TEST_F(Path_Names, EveryPlaceWritesUnderTheNameAsTypedAndReadsItBack) {
    every_place({});
}

// Names up to the file system's limit: each place's longest file name is 255 bytes, in
// ASCII and in CJK letters, and every place writes and reads it back; a report named after a
// data file of 255 bytes gets a name that fits.
TEST_F(Path_Names, EveryPlaceTakesNamesOf255Bytes) {
    every_place(QStringLiteral("a"));
    every_place(QStringLiteral("\u4e9c"));
}
