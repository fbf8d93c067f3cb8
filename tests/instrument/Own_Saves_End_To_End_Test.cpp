// No file is replaced without the user's word, through the real forms and the simulated
// instrument: each way the program saves (File › Save, a series saved automatically, a
// sequence run again, an export, an overlay's ".dao", Convert to Text of three files, the
// overlay's ".dao" of three files added at once, Save to PDF) against what is under its names
// (nothing, a file, a read-only file, a link that names a file not there yet). Over nothing
// the save is made without a question; over files the user is asked once, naming the first
// and how many more (File › Save: its dialog asks), and a "no" keeps every file as it was; a
// read-only file is never replaced, nothing of the work is written and the user is told why;
// a link keeps naming its file, which is the one written. A window holding an unsaved run
// keeps it (its data, unsaved, its points) whatever the answer.
#include "datafiles/TECConvertF.h"
#include "datafiles/TOSetopF.h"
#include "datafiles/TOverlayF.h"
#include "datafiles/TSavePDFF.h"
#include "instrument/TEng_TestF.h"
#include "instrument/TSqn_RunF.h"
#include "records/app_globals.h"
#include "records/golb_var.h"
#include "sim_run_fixture.h"
#include "techniques/TCV_ParaF.h"
#include "techniques/TMulRunF.h"
#include "techniques/run_options.h"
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
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using sim::k_second;

namespace {

std::string bytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Own_Saves : public e2e::Sim_Run_Fixture {
public:
    void SetUp() override {
        Start_Program(nullptr);
        ASSERT_TRUE(dir_.isValid());
        connect_instrument();
    }

    TMainForm& main() { return *Forms().MainForm; }
    TSqn_RunF& seq() { return *Forms().Sqn_RunF; }

    QString new_folder(const QString& name) {
        const QString folder = dir_.filePath(name);
        EXPECT_TRUE(QDir().mkpath(folder));
        golb::Folders().WorkingDir = bytes(folder);
        return folder;
    }

    // A CV data file written by File › Save from a window that ran.
    void cv_file(const QString& path) {
        ASSERT_NE(ran_cv_window(), nullptr);
        ui_.files.push_back(path);
        main().Save1Click();
        ASSERT_TRUE(G().Save_OK) << ui_.texts().join(" | ").toStdString();
    }

    QTemporaryDir dir_;
};

enum class There { Nothing, File, Read_Only, Link };

// What a row did: the files it writes (in order), and whether the user's word was asked.
struct Outcome {
    std::vector<QString> paths;
    bool dialog_asked = false; // a save dialog that asks before overwriting chose the name
    bool data_kept = true;     // the window holding an unsaved run still holds it
};

struct Saver {
    const char* name;
    // The save into `folder`, with `there` put under its names first.
    std::function<Outcome(Own_Saves& t, const QString& folder, There there)> save;
};

// What is under the names before the save: the earlier content stays unless the user agreed.
const QByteArray Earlier = "earlier file\r\n";

// Where a link put at `path` points: a file of the same name in the folder "linked" beside it,
// not there yet.
QString Link_Target(const QString& path) {
    const QFileInfo info(path);
    return info.path() + QStringLiteral("/linked/") + info.fileName();
}

void put_earlier(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Earlier);
}

// Puts `there` under the names: every name for a file or a link; for a read-only file the
// middle name only (the others free), so that one refusal stands among names to be written.
void prepare(const std::vector<QString>& paths, There there) {
    for (size_t i = 0; i < paths.size(); ++i) {
        const QString& path = paths[i];
        QFile::remove(path);
        QFile::remove(Link_Target(path));
        switch (there) {
        case There::Nothing:
            break;
        case There::File:
            put_earlier(path);
            break;
        case There::Read_Only:
            if (i == paths.size() / 2) {
                put_earlier(path);
                ::chmod(bytes(path).c_str(), 0444);
            }
            break;
        case There::Link:
            QDir().mkpath(QFileInfo(Link_Target(path)).path());
            ASSERT_EQ(::symlink(bytes(Link_Target(path)).c_str(), bytes(path).c_str()), 0);
            break;
        }
    }
}

bool asked_about(const Scripted_Ui_Services& ui, const QString& path) {
    for (const auto& s : ui.shown)
        if (s.what == QStringLiteral("question") && s.text.contains(path)) return true;
    return false;
}

// The unsaved run of a window, to be found again after the save.
struct Run_Held {
    QPointer<TChild_ExpF> w;
    int32_t points = 0;
    explicit Run_Held(TChild_ExpF* window) : w(window) {
        if (w) points = w->EXParameters.Points_Received;
        EXPECT_TRUE(w && w->Has_Data && w->EXParameters.Unsaved && points > 0);
    }
    bool kept() const {
        return w && w->Has_Data && w->EXParameters.Unsaved &&
               w->EXParameters.Points_Received == points;
    }
};

// Three CV data files Zn1.CV0 … Zn3.CV0 (and `more` further ones) in the folder, written by
// File › Save from a window that ran; then no window is open.
QStringList three_data_files(Own_Saves& t, const QString& folder, const QStringList& more = {}) {
    const QStringList names = QStringList{"Zn1.CV0", "Zn2.CV0", "Zn3.CV0"} + more;
    t.cv_file(folder + QLatin1Char('/') + names.front());
    for (const QString& name : names.mid(1))
        EXPECT_TRUE(QFile::copy(folder + QLatin1Char('/') + names.front(),
                                folder + QLatin1Char('/') + name));
    t.close_windows();
    return names;
}

using e2e::Sim_Run_Fixture;

const Saver Savers[] = {
    {"File › Save",
     [](Own_Saves& t, const QString& folder, There there) {
         TChild_ExpF* w = t.ran_cv_window();
         const QString path = folder + QStringLiteral("/Zn.CV0");
         prepare({path}, there);
         t.ui_.clear();
         t.ui_.files.push_back(path);
         t.main().Save1Click();
         Outcome o{{path}};
         o.dialog_asked =
             !t.ui_.file_requests.empty() && t.ui_.file_requests.back().overwrite_prompt;
         o.data_kept = w && w->Has_Data && (G().Save_OK || w->EXParameters.Unsaved);
         return o;
     }},
    {"a series saved automatically",
     [](Own_Saves& t, const QString& folder, There there) {
         const QString path = folder + QStringLiteral("/Zn0001.CV0");
         TChild_ExpF* w = t.short_cv_window();
         TMulRunF& options = *MulRunF();
         options.FormShow();
         t.ui_.folder = folder;
         options.DirectoryListBox1Click();
         options.ED_NRuns->setText("1");
         options.ED_SRNum->setText("1");
         options.ED_FileName->setText(QStringLiteral("Zn"));
         options.CB_AutoSave->setChecked(true);
         options.SBApply->click();
         EXPECT_TRUE(w->BetweenExp.Series_Armed);
         prepare({path}, there);
         t.ui_.clear();
         t.main().RunStopBtn->click();
         // Refused or not agreed to: nothing runs.
         if (G().Run_Active) t.finish_run();
         return Outcome{{path}};
     }},
    {"a sequence run again",
     [](Own_Saves& t, const QString& folder, There there) {
         const QString path = folder + QStringLiteral("/Zn_1_0001.CV0");
         t.short_cv_window();
         t.main().Show_New_Sequence();
         t.seq().show();
         t.ui_.folder = folder;
         t.seq().DirectoryListBox1Click();
         t.seq().ED_FN->setText(QStringLiteral("Zn"));
         t.seq().RunStopBtn->click();
         t.run_sequence_step();
         EXPECT_TRUE(QFileInfo::exists(path));
         // The first run's file, or what the row puts there, before RUN again.
         if (there != There::File)
             prepare({path}, there);
         else {
             // The first run's own file is the one at stake.
             QFile f(path);
             EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(Earlier);
         }
         t.ui_.clear();
         t.seq().RunStopBtn->click();
         QCoreApplication::processEvents();
         if (G().Run_Active) t.run_sequence_step();
         t.seq().close();
         return Outcome{{path}};
     }},
    {"an export (the semi-integral)",
     [](Own_Saves& t, const QString& folder, There there) {
         const QString path = folder + QStringLiteral("/Zn_Semi_Integral.dat");
         t.cv_file(folder + QStringLiteral("/Zn.CV0"));
         TChild_ExpF* w = Exp_Window(G().Active_Slot);
         prepare({path}, there);
         t.ui_.clear();
         if (w) {
             w->QvsT1->trigger();
             w->Memo1->clear();
             w->Reverse1->trigger();
         }
         Outcome o{{path}};
         o.data_kept = w && w->Has_Data;
         return o;
     }},
    {"an overlay's .dao",
     [](Own_Saves& t, const QString& folder, There there) {
         const QString path = folder + QStringLiteral("/Zn_CV.dao");
         t.cv_file(folder + QStringLiteral("/Zn.CV0"));
         t.close_windows();
         prepare({path}, there);
         t.ui_.clear();
         t.with_overlay(folder, [](TOverlayF&, TOSetopF& setup) {
             Sim_Run_Fixture::select_named(setup.FileListBox1, {QStringLiteral("Zn.CV0")});
             setup.NewBtClick();
         });
         return Outcome{{path}};
     }},
    {"Convert to Text of three files",
     [](Own_Saves& t, const QString& folder, There there) {
         const QStringList names = three_data_files(t, folder);
         const Run_Held run(t.ran_cv_window());
         Outcome o;
         for (const QString& name : names)
             o.paths.push_back(folder + QLatin1Char('/') + QFileInfo(name).baseName() +
                               QStringLiteral("_CV.dat"));
         prepare(o.paths, there);
         t.ui_.clear();
         t.convert_to_text(folder, names);
         o.data_kept = run.kept();
         return o;
     }},
    {"the overlay's .dao of three files added at once",
     [](Own_Saves& t, const QString& folder, There there) {
         const QStringList names = three_data_files(t, folder, {QStringLiteral("Base.CV0")});
         const Run_Held run(t.ran_cv_window());
         Outcome o;
         for (const QString& name : names.mid(0, 3))
             o.paths.push_back(folder + QLatin1Char('/') + QFileInfo(name).baseName() +
                               QStringLiteral("_CV.dao"));
         prepare(o.paths, there);
         t.with_overlay(folder, [&](TOverlayF& overlay, TOSetopF& setup) {
             Sim_Run_Fixture::select_named(setup.FileListBox1, {QStringLiteral("Base.CV0")});
             setup.NewBtClick();
             EXPECT_EQ(overlay.S.OL_Count, 1);
             t.ui_.clear();
             Sim_Run_Fixture::select_named(setup.FileListBox1, names.mid(0, 3));
             setup.AddBtClick();
             // Added are exactly the files whose ".dao" was written.
             int written = 0;
             for (const QString& path : o.paths)
                 written += QFileInfo::exists(path) && contents(path) != Earlier ? 1 : 0;
             EXPECT_EQ(overlay.S.OL_Count, 1 + written);
         });
         o.data_kept = run.kept();
         return o;
     }},
    {"Save to PDF",
     [](Own_Saves& t, const QString&, There there) {
         const Run_Held run(t.ran_cv_window());
         TSavePDFF* report = Save_PDF_Form();
         EXPECT_TRUE(report->PDF_Tech_Graph());
         const QString path = QString::fromStdString(report->PDF_Path);
         Outcome o{{path}};
         prepare(o.paths, there);
         t.ui_.clear();
         report->Write_PDF_File();
         o.data_kept = run.kept();
         return o;
     }},
};

// What a row left: checked against what was there and the user's answer ("no" to every
// question unless `yes`).
void check(const Scripted_Ui_Services& ui, const Outcome& o, There there, bool yes) {
    const QString shown = ui.texts().join(" | ");
    const QString first = o.paths.front();
    const int questions = ui.count(QStringLiteral("question"));
    switch (there) {
    case There::Nothing:
        for (const QString& path : o.paths) {
            EXPECT_TRUE(QFileInfo::exists(path))
                << path.toStdString() << ": " << shown.toStdString();
            EXPECT_NE(contents(path), Earlier);
        }
        EXPECT_EQ(questions, 0) << shown.toStdString();
        break;
    case There::File:
        if (o.dialog_asked) {
            // The user chose the name in a dialog that asked before overwriting.
            EXPECT_NE(contents(first), Earlier);
            break;
        }
        // One question, naming the first file and how many more there are.
        EXPECT_EQ(questions, 1) << shown.toStdString();
        EXPECT_TRUE(asked_about(ui, first)) << shown.toStdString();
        if (o.paths.size() > 1) {
            EXPECT_TRUE(shown.contains(QStringLiteral("and %1 more").arg(o.paths.size() - 1)))
                << shown.toStdString();
        }
        for (const QString& path : o.paths) {
            if (yes)
                EXPECT_NE(contents(path), Earlier) << path.toStdString() << " not replaced";
            else
                EXPECT_EQ(contents(path), Earlier) << path.toStdString() << " replaced after a no";
        }
        break;
    case There::Read_Only: {
        // Nothing of the work is written, and the user is told which file stands in the way.
        const QString locked = o.paths[o.paths.size() / 2];
        EXPECT_EQ(contents(locked), Earlier) << "a read-only file replaced";
        for (const QString& path : o.paths) {
            if (path == locked) continue;
            EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString() << " written";
        }
        EXPECT_EQ(questions, 0) << shown.toStdString();
        EXPECT_TRUE(shown.contains(locked) && shown.contains(QStringLiteral("read-only")))
            << shown.toStdString();
        for (const QString& path : o.paths)
            ::chmod(bytes(path).c_str(), 0644);
        break;
    }
    case There::Link:
        // Nothing is replaced: the link keeps naming its file, which now holds the save.
        EXPECT_EQ(questions, 0) << shown.toStdString();
        for (const QString& path : o.paths) {
            EXPECT_TRUE(QFileInfo(path).isSymLink()) << path.toStdString() << " replaced";
            EXPECT_TRUE(QFileInfo::exists(Link_Target(path)))
                << Link_Target(path).toStdString() << ": " << shown.toStdString();
            EXPECT_NE(contents(Link_Target(path)), Earlier);
        }
        break;
    }
}

const char* what_is_there(There there) {
    switch (there) {
    case There::Nothing:
        return "nothing there";
    case There::File:
        return "a file there";
    case There::Read_Only:
        return "a read-only file there";
    case There::Link:
        return "a link to a file not there yet";
    }
    return "";
}

} // namespace

TEST_F(Own_Saves, NoFileIsReplacedWithoutTheUsersWord) {
    int row = 0;
    for (const Saver& saver : Savers) {
        for (There there : {There::Nothing, There::File, There::Read_Only, There::Link}) {
            SCOPED_TRACE(std::string(saver.name) + ", " + what_is_there(there));
            const QString folder = new_folder(QString::number(++row));
            ui_.clear();
            // Every question of the program is answered "no".
            ui_.default_answer = Answer::No;
            const Outcome o = saver.save(*this, folder, there);
            EXPECT_FALSE(G().Run_Active);
            check(ui_, o, there, false);
            EXPECT_TRUE(o.data_kept);
            close_windows();
        }
    }
}

// The user's "yes" replaces every file asked about, with one question.
TEST_F(Own_Saves, AYesReplacesTheFilesAsked) {
    int row = 0;
    for (const Saver& saver : Savers) {
        if (std::string(saver.name) == "File › Save") continue; // its dialog asks
        SCOPED_TRACE(saver.name);
        const QString folder = new_folder(QString::number(++row));
        ui_.clear();
        ui_.default_answer = Answer::Yes;
        const Outcome o = saver.save(*this, folder, There::File);
        check(ui_, o, There::File, true);
        EXPECT_TRUE(o.data_kept);
        close_windows();
    }
}

// The sequence window refuses a file name holding a folder separator at RUN, with Run
// Options' text: nothing runs, nothing is written, in the folder or a folder of that name.
TEST_F(Own_Saves, TheSequenceRefusesANameWithASeparatorAtRun) {
    const QString folder = new_folder(QStringLiteral("seq"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/a")));
    short_cv_window();
    main().Show_New_Sequence();
    seq().show();
    ui_.folder = folder;
    seq().DirectoryListBox1Click();
    seq().ED_FN->setText(QStringLiteral("a/b"));
    ui_.clear();
    seq().RunStopBtn->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(G().Run_Active);
    EXPECT_FALSE(seq().Seq.Seq_Running);
    EXPECT_NE(seq().RunStopBtn->text(), QStringLiteral("Stop"));
    EXPECT_TRUE(ui_.texts().contains(QString::fromLatin1(run_options::Text_Base_Name)))
        << ui_.texts().join(" | ").toStdString();
    EXPECT_TRUE(QDir(folder + QStringLiteral("/a")).entryList(QDir::Files).isEmpty());
    seq().close();
}

// Every failure to write says the system's reason: each writer's name is a link into a folder
// that is not there, which even the superuser cannot write; the message names the file and
// gives the system's words for what went wrong, and no link is replaced by a plain file.
TEST_F(Own_Saves, EveryFailureToWriteSaysTheSystemsReason) {
    struct Writer {
        const char* name;
        const char* file; // the name written, in the row's folder
        std::function<void(Own_Saves& t, const QString& folder, const QString& path)> write;
    };
    const Writer writers[] = {
        {"File › Save", "Zn.CV0",
         [](Own_Saves& t, const QString&, const QString& path) {
             t.ran_cv_window();
             t.ui_.clear();
             t.ui_.files.push_back(path);
             t.main().Save1Click();
             EXPECT_FALSE(G().Save_OK);
         }},
        {"the overlay's .dao", "Zn_CV.dao",
         [](Own_Saves& t, const QString& folder, const QString&) {
             t.cv_file(folder + QStringLiteral("/Zn.CV0"));
             t.close_windows();
             t.ui_.clear();
             t.with_overlay(folder, [](TOverlayF& o, TOSetopF& setup) {
                 Sim_Run_Fixture::select_named(setup.FileListBox1, {QStringLiteral("Zn.CV0")});
                 setup.NewBtClick();
                 EXPECT_EQ(o.S.OL_Count, 0);
             });
         }},
        {"the overlay's .ovl", "Zn.ovl",
         [](Own_Saves& t, const QString& folder, const QString& path) {
             t.cv_file(folder + QStringLiteral("/Zn.CV0"));
             t.close_windows();
             t.with_overlay(folder, [&](TOverlayF& o, TOSetopF& setup) {
                 Sim_Run_Fixture::select_named(setup.FileListBox1, {QStringLiteral("Zn.CV0")});
                 setup.NewBtClick();
                 t.ui_.clear();
                 t.ui_.files.push_back(path);
                 o.OSaveClick();
             });
         }},
        {"the sequence set-up", "Zn.seq",
         [](Own_Saves& t, const QString&, const QString& path) {
             t.short_cv_window();
             t.main().Show_New_Sequence();
             t.seq().show();
             t.ui_.clear();
             t.ui_.files.push_back(path);
             t.seq().Bt_SaveClick();
             t.seq().close();
         }},
        {"the engineering window's data", "Zn.txt",
         [](Own_Saves& t, const QString&, const QString& path) {
             TEng_TestF& e = *Forms().Eng_TestF;
             e.show();
             t.ui_.clear();
             t.ui_.files.push_back(path);
             e.Bt_Save_DataClick();
             e.close();
         }},
        {"Convert to Text", "Zn_CV.dat",
         [](Own_Saves& t, const QString& folder, const QString&) {
             t.cv_file(folder + QStringLiteral("/Zn.CV0"));
             t.close_windows();
             t.ui_.clear();
             t.convert_to_text(folder, {QStringLiteral("Zn.CV0")});
         }},
    };
    int row = 0;
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        const QString folder = new_folder(QString::number(++row));
        const QString path = folder + QLatin1Char('/') + QString::fromLatin1(writer.file);
        const QString target = folder + QStringLiteral("/missing/") + writer.file;
        ASSERT_EQ(::symlink(bytes(target).c_str(), bytes(path).c_str()), 0);
        ui_.clear();
        writer.write(*this, folder, path);
        // "Cannot write the file <path>: <reason>" ("Cannot save the data file" for File › Save).
        const QString expected =
            path + QStringLiteral(": ") + QString::fromLatin1(std::strerror(ENOENT));
        bool said = false;
        for (const QString& text : ui_.texts())
            said = said || (text.startsWith(QStringLiteral("Cannot ")) && text.endsWith(expected));
        EXPECT_TRUE(said) << "expected … " << expected.toStdString()
                          << "\nshown: " << ui_.texts().join(" | ").toStdString();
        EXPECT_TRUE(QFileInfo(path).isSymLink()) << "the link was replaced";
        close_windows();
    }
}

// A series whose next run's file turns up while it runs (a file the user was not asked about,
// or a read-only one) is stopped before that save, run end to end on the simulated instrument:
// the run ends, the window keeps it (its data, unsaved, its points), the file is as it was,
// and the user is told why.
TEST_F(Own_Saves, ASeriesStopsBeforeAFileItMayNotReplace) {
    int row = 0;
    for (There there : {There::File, There::Read_Only}) {
        SCOPED_TRACE(what_is_there(there));
        const QString folder = new_folder(QStringLiteral("series") + QString::number(++row));
        TChild_ExpF* w = short_cv_window();
        ASSERT_NE(w, nullptr);
        TMulRunF& options = *MulRunF();
        options.FormShow();
        ui_.folder = folder;
        options.DirectoryListBox1Click();
        type_series(options, "2", "2", "1", QStringLiteral("Zn"));
        options.SBApply->click();
        ASSERT_TRUE(w->BetweenExp.Series_Armed);
        ui_.clear();
        main().RunStopBtn->click();
        ASSERT_TRUE(G().Run_Active) << ui_.texts().join(" | ").toStdString();
        finish_run();
        const QString first = folder + QStringLiteral("/Zn0001.CV0");
        const QString second = folder + QStringLiteral("/Zn0002.CV0");
        EXPECT_TRUE(QFileInfo::exists(first));
        // Between the runs, a file turns up under the second run's name.
        prepare({second}, there);
        ASSERT_TRUE(run_until(
            [] {
                QCoreApplication::processEvents();
                return G().Run_Active;
            },
            10 * k_second));
        finish_run();
        EXPECT_EQ(contents(second), Earlier);
        EXPECT_TRUE(w->Has_Data);
        EXPECT_TRUE(w->EXParameters.Unsaved);
        EXPECT_EQ(w->EXParameters.Points_Received, w->EXParameters.Points_Expected);
        EXPECT_GT(w->EXParameters.Points_Received, 0);
        EXPECT_FALSE(w->BetweenExp.Series_Armed);
        EXPECT_TRUE(ui_.texts().join(" | ").contains(second))
            << ui_.texts().join(" | ").toStdString();
        EXPECT_EQ(ui_.count(QStringLiteral("question")), 0);
        // Nothing more runs.
        for (int i = 0; i < 20; ++i) {
            step();
            QCoreApplication::processEvents();
        }
        EXPECT_FALSE(G().Run_Active);
        ::chmod(bytes(second).c_str(), 0644);
        close_windows();
    }
}
