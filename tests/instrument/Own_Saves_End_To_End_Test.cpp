// No file is replaced without the user's word, through the real forms and the simulated
// instrument: each way the program saves (File › Save, a series saved automatically, a
// sequence run again, an export, an overlay's ".dao") against what is under its name (nothing,
// a file, a read-only file). Over nothing the save is made without a question; over a file
// the user is asked once, naming it (File › Save: its dialog asks), and a "no" keeps the file
// as it was and the data in the window; a read-only file is never replaced and the user is
// told why.
#include "datafiles/TOSetopF.h"
#include "datafiles/TOverlayF.h"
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
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <sys/stat.h>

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

enum class There { Nothing, File, Read_Only };

// What a row did: the file it writes, and whether the user's word was asked for it.
struct Outcome {
    QString path;
    bool questioned = false;   // the program's own question, naming the file
    bool dialog_asked = false; // a save dialog that asks before overwriting chose it
    bool data_kept = true;     // the window that was to be saved still holds its data
};

struct Saver {
    const char* name;
    // The save into `folder`, with `there` put under its name first.
    std::function<Outcome(Own_Saves& t, const QString& folder, There there)> save;
};

// What is under the name before the save: the earlier content stays unless the user agreed.
const QByteArray Earlier = "earlier file\r\n";

void prepare(const QString& path, There there) {
    if (there == There::Nothing) {
        QFile::remove(path);
        return;
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Earlier);
    f.close();
    if (there == There::Read_Only) ::chmod(bytes(path).c_str(), 0444);
}

bool asked_about(const Scripted_Ui_Services& ui, const QString& path) {
    for (const auto& s : ui.shown)
        if (s.what == QStringLiteral("question") && s.text.contains(path)) return true;
    return false;
}

const Saver Savers[] = {
    {"File › Save",
     [](Own_Saves& t, const QString& folder, There there) {
         TChild_ExpF* w = t.ran_cv_window();
         const QString path = folder + QStringLiteral("/Zn.CV0");
         prepare(path, there);
         t.ui_.clear();
         t.ui_.files.push_back(path);
         t.main().Save1Click();
         Outcome o{path};
         o.dialog_asked =
             !t.ui_.file_requests.empty() && t.ui_.file_requests.back().overwrite_prompt;
         o.questioned = asked_about(t.ui_, path);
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
         prepare(path, there);
         t.ui_.clear();
         t.main().RunStopBtn->click();
         // Refused or not agreed to: nothing runs.
         if (G().Run_Active) t.finish_run();
         Outcome o{path};
         o.questioned = asked_about(t.ui_, path);
         return o;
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
             prepare(path, there);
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
         Outcome o{path};
         o.questioned = asked_about(t.ui_, path);
         t.seq().close();
         return o;
     }},
    {"an export (the semi-integral)",
     [](Own_Saves& t, const QString& folder, There there) {
         const QString path = folder + QStringLiteral("/Zn_Semi_Integral.dat");
         t.cv_file(folder + QStringLiteral("/Zn.CV0"));
         TChild_ExpF* w = Exp_Window(G().Active_Slot);
         prepare(path, there);
         t.ui_.clear();
         if (w) {
             w->QvsT1->trigger();
             w->Memo1->clear();
             w->Reverse1->trigger();
         }
         Outcome o{path};
         o.questioned = asked_about(t.ui_, path);
         o.data_kept = w && w->Has_Data;
         return o;
     }},
    {"an overlay's .dao",
     [](Own_Saves& t, const QString& folder, There there) {
         const QString path = folder + QStringLiteral("/Zn_CV.dao");
         t.cv_file(folder + QStringLiteral("/Zn.CV0"));
         t.close_windows();
         prepare(path, there);
         t.ui_.clear();
         TOverlayF* o = Forms().OverlayF;
         TOSetopF* setup = Forms().OSetopF;
         t.ui_.on_modal = [&](QDialog& d) {
             if (&d != o) return int(QDialog::Rejected);
             o->show();
             setup->Set_Folder(bytes(folder));
             for (int i = 0; i < setup->FilterComboBox1->count(); ++i)
                 if (setup->FilterComboBox1->itemData(i).toString().contains(".CV0"))
                     setup->FilterComboBox1->setCurrentIndex(i);
             const auto found =
                 setup->FileListBox1->findItems(QStringLiteral("Zn.CV0"), Qt::MatchExactly);
             EXPECT_EQ(found.size(), 1);
             if (found.size() == 1) found.front()->setSelected(true);
             setup->NewBtClick();
             o->Exit1Click();
             return int(QDialog::Rejected);
         };
         t.main().FileOverlay1Click();
         t.ui_.on_modal = nullptr;
         QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         Outcome out{path};
         out.questioned = asked_about(t.ui_, path);
         return out;
     }},
};

} // namespace

TEST_F(Own_Saves, NoFileIsReplacedWithoutTheUsersWord) {
    int row = 0;
    for (const Saver& saver : Savers) {
        for (There there : {There::Nothing, There::File, There::Read_Only}) {
            const char* what = there == There::Nothing ? "nothing there"
                               : there == There::File  ? "a file there"
                                                       : "a read-only file there";
            SCOPED_TRACE(std::string(saver.name) + ", " + what);
            const QString folder = new_folder(QString::number(++row));
            ui_.clear();
            // Every question of the program is answered "no".
            ui_.default_answer = Answer::No;
            const Outcome o = saver.save(*this, folder, there);
            EXPECT_FALSE(G().Run_Active);
            const QString shown = ui_.texts().join(" | ");
            switch (there) {
            case There::Nothing:
                EXPECT_TRUE(QFileInfo::exists(o.path)) << shown.toStdString();
                EXPECT_NE(contents(o.path), Earlier);
                EXPECT_FALSE(o.questioned) << shown.toStdString();
                break;
            case There::File:
                if (o.dialog_asked) {
                    // The user chose the name in a dialog that asked before overwriting.
                    EXPECT_NE(contents(o.path), Earlier);
                } else {
                    EXPECT_TRUE(o.questioned) << shown.toStdString();
                    EXPECT_EQ(ui_.count(QStringLiteral("question")), 1) << shown.toStdString();
                    EXPECT_EQ(contents(o.path), Earlier) << "replaced after a \"no\"";
                }
                break;
            case There::Read_Only:
                EXPECT_EQ(contents(o.path), Earlier) << "a read-only file replaced";
                EXPECT_FALSE(o.questioned) << shown.toStdString();
                EXPECT_TRUE(shown.contains(o.path) && shown.contains(QStringLiteral("read-only")))
                    << shown.toStdString();
                ::chmod(bytes(o.path).c_str(), 0644);
                break;
            }
            EXPECT_TRUE(o.data_kept);
            close_windows();
        }
    }
}

// The user's "yes" replaces the files: a series and a sequence started over earlier files
// run and write them.
TEST_F(Own_Saves, AYesReplacesTheFilesAsked) {
    for (int i : {1, 2}) {
        const Saver& saver = Savers[i];
        SCOPED_TRACE(saver.name);
        const QString folder = new_folder(QString::number(i));
        ui_.clear();
        ui_.default_answer = Answer::Yes;
        const Outcome o = saver.save(*this, folder, There::File);
        EXPECT_TRUE(o.questioned) << ui_.texts().join(" | ").toStdString();
        EXPECT_TRUE(QFileInfo::exists(o.path));
        EXPECT_NE(contents(o.path), Earlier);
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
