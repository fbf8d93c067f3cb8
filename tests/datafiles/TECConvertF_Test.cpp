/*
 * Drives the convert-to-text dialog the way a user does, by opening it from the main window's menu
 * through a modal hook, and then checks the files it writes and the messages it shows. Each test
 * writes data files into the fixture's folder with Data_File. It opens the dialog with
 * With_Dialog, picks a technique filter and folder with Select, and presses the convert button.
 * Outputs are read back and split into CRLF lines by Lines_Of. The ui fake records the messages
 * and questions shown and hands out queued answers, so a test clears it before any step whose
 * messages it counts.
 */
#include "datafiles/Import_Convert_Fixture.h"

#include "datafiles/File_Commands.h"
#include "datafiles/TECConvertF.h"
#include "records/golb_var.h"
#include "records/real_text.h"
#include "records/technique_table.h"
#include "workspace/TChild_ExpF.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <algorithm>
#include <functional>
#include <unistd.h>

using namespace golb;

namespace {

class TECConvertF_Test : public Import_Convert_Fixture {
protected:
    TECConvertF* form() { return Forms().ECConvertF; }

    // Opens the dialog from the main menu as the user does, runs `inside` while it shows,
    // and closes it.
    void With_Dialog(const std::function<void(TECConvertF&)>& inside) {
        // The hook stands in for the modal loop. It shows the dialog so its show-time setup runs,
        // hands it to the test body, and rejects it so the menu handler gets a result back.
        // Capturing `inside` by reference holds because the hook is cleared before With_Dialog
        // returns.
        ui.on_modal = [&](QDialog& d) {
            auto& f = static_cast<TECConvertF&>(d);
            f.show();
            inside(f);
            f.reject();
            return int(QDialog::Rejected);
        };
        main->TextOut1Click();
        // The hook is cleared so that a later modal dialog in the same test cannot reach a lambda
        // that refers to this call's frame.
        ui.on_modal = nullptr;
        // Whatever closing the dialog leaves pending is processed here, before the caller checks
        // windows and slots.
        Flush();
    }
    // Shows the files of the folder whose type is `tech` and selects those named.
    static void Select(TECConvertF& f, const QString& folder, int tech, const QStringList& names) {
        // The filter entry is found by its data, which is the technique table's file pattern.
        // ASSERT_GE returns only from this helper, so a missing pattern fails the test but the
        // caller goes on.
        const int at = f.FilterComboBox1->findData(
            QString::fromLatin1(technique::file_type(tech).Pattern.c_str()));
        ASSERT_GE(at, 0);
        f.FilterComboBox1->setCurrentIndex(at);
        // The folder is set after the filter so that the list is filled with the files matching
        // the new pattern.
        f.Set_Folder(folder);
        // Selection is rebuilt from scratch, and names that are not in the list are simply not
        // selected.
        f.FileListBox1->clearSelection();
        for (int i = 0; i < f.FileListBox1->count(); ++i)
            f.FileListBox1->item(i)->setSelected(names.contains(f.FileListBox1->item(i)->text()));
    }
    // Splits on CRLF only, and text after the last CRLF is not returned; for example "a\r\n\r\nb"
    // gives {"a", ""}.
    static std::vector<std::string> Lines_Of(const std::string& text) {
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }
};

// Records a dialog accepts (a new window's: the fixture's own values are only distinct)
// whose sweep makes the file's n points: a CV of one segment from 0 mV, an SW by 4 mV.
std::function<void(Exp_Data&)> Fitting_Records(int32_t n) {
    // Copies the CV and SW records of a fresh window of the same technique, then sets the sweep.
    // For n = 40 the CV runs from 0 to 40 mV in one segment, and the SW runs from 0 to 160 mV in 4
    // mV steps, which is 40 steps.
    return [n](Exp_Data& w) {
        // New_Window gets a local App_Globals, kept apart from the fixture's G().
        App_Globals g;
        const auto fresh = fixture::New_Window(g, w.EXParameters.Tech, 0);
        w.CVParameters = fresh->CVParameters;
        w.SWParameters = fresh->SWParameters;
        w.CVParameters.Segments = 1;
        w.CVParameters.E_Initial = w.SWParameters.E_Initial = 0;
        // E_Final is int16_t, so the casts hold only for n up to 32767, and for 4 * n only up to n
        // = 8191.
        w.CVParameters.E_Final = static_cast<int16_t>(n);
        w.SWParameters.E_Final = static_cast<int16_t>(4 * n);
        w.SWParameters.Step_E = 4;
    };
}

} // namespace

TEST_F(TECConvertF_Test, ConvertsEachSelectedFileInTheSpareWindowAndGivesTheSlotBack) {
    // An LSV window in slot 0 lets the test check, after the dialog, that the conversion ran
    // elsewhere and slot 0 is active again with its technique unchanged.
    ASSERT_TRUE(main->Create_New(Tech_LSV, false, "kept"));
    Data_File("alpha.CV0", Tech_CV, 40, Fitting_Records(40));
    Data_File("beta.CV0", Tech_CV, 30, Fitting_Records(30));
    Data_File("gamma.SW0", Tech_SW, 20, Fitting_Records(20));
    const QString folder = data_dir.path();

    With_Dialog([&](TECConvertF& f) {
        // While the dialog is open, the spare slot is the active one and holds a window.
        EXPECT_EQ(G().Active_Slot, App_Globals::Spare_Slot);
        ASSERT_TRUE(Exp_Window(App_Globals::Spare_Slot));
        // Two CV files are converted in one press, then the SW file in a second press with a
        // different delimiter.
        Select(f, folder, Tech_CV, {"alpha.CV0", "beta.CV0"});
        f.BBTOConvertClick();
        Select(f, folder, Tech_SW, {"gamma.SW0"});
        // The tab delimiter replaces the comma that is checked when the dialog opens.
        f.RBTab->setChecked(true);
        f.BBTOConvertClick();
    });

    // If any message shows up, the recorded texts are printed joined by '|'.
    EXPECT_EQ(ui.count(QStringLiteral("message")), 0) << ui.texts().join('|').toStdString();
    // The output name is the source's base name, an underscore, the technique's short name and
    // ".dat".
    const std::string alpha = Text_Of(Path("alpha_CV.dat"));
    const auto lines = Lines_Of(alpha);
    ASSERT_GT(lines.size(), 40u);
    EXPECT_EQ(lines[0], "       Experiment Type : Cyclic Voltammetry (CV)");
    EXPECT_EQ(lines[2], "        Data File Name : alpha");
    // The header, an empty line, then one line per received point (the writer's 39).
    const auto blank = std::find(lines.rbegin(), lines.rend(), std::string());
    EXPECT_EQ(std::distance(lines.rbegin(), blank), 39);
    // Each CV data line is 28 characters: a 12-wide x, two blanks, and a 14-wide y.
    EXPECT_EQ(lines.back().size(), 12u + 2u + 14u); // x, two blanks, y
    EXPECT_TRUE(QFile::exists(QString::fromStdString(Path("beta_CV.dat"))));
    // SW: x, y and both further columns, each after a tab.
    const auto sw = Lines_Of(Text_Of(Path("gamma_SW.dat")));
    ASSERT_FALSE(sw.empty());
    // Three tabs mean four columns in the last SW line.
    EXPECT_EQ(std::count(sw.back().begin(), sw.back().end(), '\t'), 3);

    // The spare window is gone and the kept window is active again.
    EXPECT_FALSE(Exp_Window(App_Globals::Spare_Slot));
    // The spare flag is cleared as well as the slot being emptied.
    EXPECT_FALSE(G().Spare_In_Use);
    EXPECT_EQ(G().Active_Slot, 0);
    EXPECT_EQ(Exp_Window(0)->EXParameters.Tech, Tech_LSV);
}

TEST_F(TECConvertF_Test, AnalyzerFilesKeepTheirCurrentsThroughSaveOpenAndConvert) {
    // The analyzer's currents in amperes; 1e-7 A/V makes the 1 uA range.
    const std::vector<double> currents = {6.103702e-08, -1.2e-07, 0.0, 3e-08};
    // The same currents are written in several spellings (lower- and upper-case exponent and a
    // zero) to check that the reader parses each of them.
    const std::vector<std::string> written = {"6.103702e-08", "-1.2e-07", "0.000000e+00", "3.0E-8"};
    // The tolerance is one count of the 1 uA range: 1e-6 / 32767, which is about 3.05e-11 A.
    const double count = 1e-6 / 32767; // one count of the range
    // Each file is imported once through each of the two import menu entries, and both are
    // expected to give back the same currents.
    for (const bool iupac : {true, false}) {
        const std::string name = iupac ? "iupac" : "polar";
        // The text file has three lines, the technique's name, two blank lines and the parameters,
        // with the data rows between a "#" line and a closing "*" line.
        std::string text = "a\r\nb\r\nc\r\nLinear Sweep Voltammetry\r\n\r\n\r\n"
                           "Init E (mV) = 0\r\nFinal E (mV) = 100\r\nScan Rate = 100\r\n"
                           "Quiet Time (sec) = 2\r\nSensitivity (A/V) = 1e-7\r\n#\r\n";
        for (const std::string& c : written)
            text += "0.1, " + c + "\r\n";
        Write_Text(Path(name + ".txt"), text + "*\r\n");
        // The path is queued for the ui fake to hand to the open dialog that the menu handler
        // shows.
        ui.files.push_back(QString::fromStdString(Path(name + ".txt")));
        if (iupac)
            main->asIUPAC1Click();
        else
            main->asPOLAROGRAPHIC1Click();
        Flush();
        ASSERT_GE(G().Active_Slot, 0) << ui.texts().join('|').toStdString();
        // One point is expected per data row, four in all.
        ASSERT_EQ(Exp_Window(G().Active_Slot)->EXParameters.Points_Received, 4);
        // Saving as .LSV0 puts the file in the list under the LSV filter of the convert dialog.
        ASSERT_TRUE(file_commands::SaveFile_and_Add_FN_to_the_Menu(Path(name + ".LSV0")));
    }
    With_Dialog([&](TECConvertF& f) {
        Select(f, data_dir.path(), Tech_LSV, {"iupac.LSV0", "polar.LSV0"});
        f.BBTOConvertClick();
    });
    for (const std::string name : {"iupac", "polar"}) {
        const auto lines = Lines_Of(Text_Of(Path(name + "_LSV.dat")));
        ASSERT_GE(lines.size(), currents.size()) << name;
        for (size_t i = 0; i < currents.size(); ++i) {
            // The last four lines are the data rows in file order; y is the text after the last
            // blank.
            const std::string& line = lines[lines.size() - currents.size() + i];
            double y = 0;
            // parse_real must accept the whole token, or the assertion prints the line.
            ASSERT_TRUE(parse_real(line.substr(line.rfind(' ') + 1), y)) << line;
            EXPECT_NEAR(y, currents[i], count) << name << ": " << line;
        }
    }
}

TEST_F(TECConvertF_Test, KinetraErrorSkipsOnlyItsFileWhereverItStands) {
    // Three segments give the Kinetra error; two segments starting at 500 mV convert, and that
    // start is checked in the output.
    auto three = [](Exp_Data& w) { w.CVParameters.Segments = 3; };
    auto two = [](Exp_Data& w) {
        w.CVParameters.Segments = 2;
        w.CVParameters.E_Initial = 500;
    };
    // In list order: a_bad, b_good, c_bad (second-to-last), d_bad (last), e_good.
    Data_File("a_bad.CV0", Tech_CV, 20, three);
    // The files are listed in name order, so c_bad stands second to last and d_good last.
    Data_File("b_good.CV0", Tech_CV, 20, two);
    Data_File("c_bad.CV0", Tech_CV, 20, three);
    Data_File("d_good.CV0", Tech_CV, 20, two);
    With_Dialog([&](TECConvertF& f) {
        // setChecked does not emit clicked in Qt, so the click handler is called directly to apply
        // the mode.
        f.CB_Kinetra->setChecked(true);
        f.CB_KinetraClick();
        // Kinetra mode narrows the filter to three techniques and disables the delimiter choice.
        EXPECT_EQ(f.FilterComboBox1->count(), 3); // CV, LSV, MCCV
        EXPECT_FALSE(f.RGDelimiter->isEnabled());
        Select(f, data_dir.path(), Tech_CV, {"a_bad.CV0", "b_good.CV0", "c_bad.CV0", "d_good.CV0"});
        f.BBTOConvertClick();
    });
    // One error is expected per three-segment file, so the exact text appears twice.
    EXPECT_EQ(ui.texts().count(QStringLiteral("Error : number of Segments")), 2);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("a_bad_CV.use"))));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("c_bad_CV.use"))));
    const std::string b = Text_Of(Path("b_good_CV.use"));
    // The 500 mV start is written in volts with three decimals.
    EXPECT_NE(b.find("Estart (V): 0.500\r\n"), std::string::npos);
    // The last entry comes after an error at count minus 2: still converted.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(Path("d_good_CV.use"))));
}

TEST_F(TECConvertF_Test, MCCVKinetraParametersAreItsOwn) {
    // A CV file with its own start of 700 mV is converted first, so values carried over from it
    // into the MCCV output would show.
    Data_File("a.CV0", Tech_CV, 20, [](Exp_Data& w) {
        w.CVParameters.Segments = 1;
        w.CVParameters.E_Initial = 700;
    });
    Data_File("b.MCCV0", Tech_MCCV, 20, [](Exp_Data& w) {
        auto& r = w.MCCVParameters;
        r.Segments = 2;
        r.E_Initial = -250;
        r.E_Switch1 = 400;
        r.E_Final = -250;
        r.Scan_Rate = 20;
    });
    With_Dialog([&](TECConvertF& f) {
        f.CB_Kinetra->setChecked(true);
        f.CB_KinetraClick();
        Select(f, data_dir.path(), Tech_CV, {"a.CV0"});
        f.BBTOConvertClick();
        Select(f, data_dir.path(), Tech_MCCV, {"b.MCCV0"});
        f.BBTOConvertClick();
    });
    const std::string m = Text_Of(Path("b_MCCV.use"));
    // Expected: -250 mV as "-0.25", 400 mV as "0.400", 20 mV/s as "0.020" V/s, and two segments as
    // one cycle. On a failure the first 300 characters are printed.
    EXPECT_NE(m.find("Estart (V): -0.25\r\nEswitch (V): 0.400\r\nEend (V): -0.25\r\n"
                     "V (V/s): 0.020\r\ncycles: 1\r\n"),
              std::string::npos)
        << m.substr(0, 300);
}

TEST_F(TECConvertF_Test, NamesThatCollideAreNumbered) {
    // Both names have the base "run" before the first dot, so their outputs collide.
    Data_File("run.1.CV0", Tech_CV, 20, [](Exp_Data& w) { w.EXParameters.Title = "one"; });
    Data_File("run.2.CV0", Tech_CV, 20, [](Exp_Data& w) { w.EXParameters.Title = "two"; });
    With_Dialog([&](TECConvertF& f) {
        Select(f, data_dir.path(), Tech_CV, {"run.1.CV0", "run.2.CV0"});
        f.BBTOConvertClick();
        // Written() lists the output paths in the order they were written; the second collision
        // gets "_2".
        EXPECT_EQ(f.Written(),
                  (std::vector<std::string>{Path("run_CV.dat"), Path("run_CV_2.dat")}));
    });
    EXPECT_NE(Text_Of(Path("run_CV.dat")).find("Title : one\r\n"), std::string::npos);
    EXPECT_NE(Text_Of(Path("run_CV_2.dat")).find("Title : two\r\n"), std::string::npos);
}

TEST_F(TECConvertF_Test, SkipValueCountsOnlyWithItsBoxChecked) {
    // 51 points are expected to give 50 data lines, as the 40-point file above gave 39.
    Data_File("s.CV0", Tech_CV, 51);
    auto data_lines = [&] {
        const auto lines = Lines_Of(Text_Of(Path("s_CV.dat")));
        // The count drops the one empty line before the data.
        return lines.size() - 1; // the empty line first ("Data Only")
    };
    size_t unchecked = 0, checked = 0;
    With_Dialog([&](TECConvertF& f) {
        // Showing the dialog unchecks the skip box, and the spin box follows it.
        EXPECT_FALSE(f.CB_skip->isChecked()); // the showing unchecks it
        EXPECT_FALSE(f.SE_Skip->isEnabled());
        f.CBParameters->setChecked(true);
        // A skip value of 4 is set while its box is unchecked, so the first conversion must ignore
        // it.
        f.SE_Skip->setValue(4);
        Select(f, data_dir.path(), Tech_CV, {"s.CV0"});
        f.BBTOConvertClick();
        unchecked = data_lines();
        f.CB_skip->setChecked(true);
        EXPECT_TRUE(f.SE_Skip->isEnabled());
        // The first conversion's file is there: it is replaced after the user's "yes".
        ui.clear();
        // Yes answers the overwrite question for the existing s_CV.dat.
        ui.answers.push_back(Answer::Yes);
        f.BBTOConvertClick();
        EXPECT_EQ(ui.count(QStringLiteral("question")), 1);
        checked = data_lines();
    });
    EXPECT_EQ(unchecked, 50u);
    // With skip 4, four points are passed and the fifth is kept: 50 / 5 = 10 lines.
    EXPECT_EQ(checked, 10u); // 5, 10, … 50
}

TEST_F(TECConvertF_Test, OptionBoxes) {
    With_Dialog([&](TECConvertF& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Orvo Quorvel - EC - Convert to Text File"));
        // The unrestricted filter lists 19 entries, and comma is the starting delimiter.
        EXPECT_EQ(f.FilterComboBox1->count(), 19);
        EXPECT_TRUE(f.RBComma->isChecked());
        // Y data only also checks Single Column, which disables the delimiter group.
        f.CBYDataOnly->click();
        EXPECT_TRUE(f.CBSingleColumn->isChecked());
        EXPECT_FALSE(f.RGDelimiter->isEnabled());
        f.CBYDataOnly->click();
        EXPECT_FALSE(f.RGDelimiter->isEnabled()); // "Single Column" is still checked
        f.CBSingleColumn->click();
        EXPECT_TRUE(f.RGDelimiter->isEnabled());
        // A pattern in the name field with no file selected must be refused with one message.
        f.ED_FN->setText(QStringLiteral("*.CV0"));
        f.BBTOConvertClick();
    });
    EXPECT_EQ(ui.count(QStringLiteral("message")), 1);
    EXPECT_TRUE(ui.texts().contains(QStringLiteral("Please select a file to convert")));
}

TEST_F(TECConvertF_Test, SpareWindowStartsCleanForEveryLoad) {
    const std::string first = Data_File("first.MCCV0", Tech_MCCV, 60);
    const std::string second = Data_File("second.CV0", Tech_CV, 30);
    // What a fresh spare window shows for the second file.
    ASSERT_TRUE(main->Make_Spare_Window(QStringLiteral("Convert .."), G().Saved_Slot));
    ASSERT_TRUE(file_commands::Load_Data_File(second));
    TChild_ExpF* spare = Exp_Window(App_Globals::Spare_Slot);
    // Takes the window's Exp_Data value as the reference for the later comparisons.
    const Exp_Data clean = *spare;
    spare->close();
    // The active slot is reset after closing, and Flush is called, so the next Make_Spare_Window
    // starts from no active window.
    G().Active_Slot = -1;
    Flush();

    ASSERT_TRUE(main->Make_Spare_Window(QStringLiteral("Convert .."), G().Saved_Slot));
    spare = Exp_Window(App_Globals::Spare_Slot);
    ASSERT_TRUE(file_commands::Load_Data_File(first));
    // What a user of the spare window may change between two loads.
    spare->Show_Points = true;
    spare->Alt_Y[7] = 3.5;
    spare->CVParameters.View = 2;
    spare->EXParameters.Dt = 9.0;
    ASSERT_TRUE(file_commands::Load_Data_File(second));
    EXPECT_EQ(spare->Show_Points, clean.Show_Points);
    EXPECT_EQ(spare->Alt_Y[7], clean.Alt_Y[7]);
    EXPECT_EQ(spare->CVParameters.View, clean.CVParameters.View);
    EXPECT_EQ(spare->EXParameters.Dt, clean.EXParameters.Dt);
    EXPECT_EQ(spare->MCCVParameters.Segments, clean.MCCVParameters.Segments);
    EXPECT_EQ(spare->Raw_Data, clean.Raw_Data);
    EXPECT_EQ(spare->X_Data, clean.X_Data);
    spare->close();
    Flush();
}

// Return in "Source Dir" goes to the folder typed (absolute or from the folder shown), and
// Return in "Source File name(s)" goes to a folder typed there or selects the files its name
// or pattern names: nothing is converted, least of all the old folder's selected file.
TEST_F(TECConvertF_Test, ReturnInAFieldGoesWhereItSays) {
    Data_File("alpha.CV0", Tech_CV, 20, Fitting_Records(20));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path("other"))));
    Data_File("other/beta.CV0", Tech_CV, 20, Fitting_Records(20));
    Data_File("other/gamma.CV0", Tech_CV, 20, Fitting_Records(20));
    // The path is made absolute to match what Folder() reports.
    const QString top = QDir(data_dir.path()).absolutePath();
    const QString other = QString::fromStdString(Path("other"));
    auto selected = [](TECConvertF& f) {
        QStringList names;
        for (const QListWidgetItem* item : f.FileListBox1->selectedItems())
            names << item->text();
        names.sort();
        return names;
    };
    auto type_return = [](QLineEdit* field, const QString& text) {
        // Focus goes first so that the Return key event reaches this field.
        field->setFocus();
        field->setText(text);
        QTest::keyClick(field, Qt::Key_Return);
    };
    With_Dialog([&](TECConvertF& f) {
        Select(f, top, Tech_CV, {"alpha.CV0"});
        // Typing the other folder lists its two files, selects the first one, beta, and puts its
        // name in the file field.
        type_return(f.DirectoryListBox1, other);
        EXPECT_EQ(f.Folder(), other);
        EXPECT_EQ(f.FileListBox1->count(), 2);
        EXPECT_EQ(selected(f), QStringList{"beta.CV0"});
        EXPECT_EQ(f.ED_FN->text(), QStringLiteral("beta.CV0"));
        // ".." is resolved from the folder shown and goes back to the top, where alpha, the only
        // CV file, is selected.
        type_return(f.DirectoryListBox1, QStringLiteral(".."));
        EXPECT_EQ(f.Folder(), top);
        EXPECT_EQ(selected(f), QStringList{"alpha.CV0"});

        // A folder name typed in the file field changes the folder rather than selecting.
        type_return(f.ED_FN, QStringLiteral("other"));
        EXPECT_EQ(f.Folder(), other);
        type_return(f.ED_FN, QStringLiteral("gamma.CV0"));
        EXPECT_EQ(selected(f), QStringList{"gamma.CV0"});
        // The pattern matches regardless of case, selects both files, and the field shows the
        // first.
        type_return(f.ED_FN, QStringLiteral("*.cv0"));
        EXPECT_EQ(selected(f), (QStringList{"beta.CV0", "gamma.CV0"}));
        EXPECT_EQ(f.ED_FN->text(), QStringLiteral("beta.CV0"));

        // What names nothing leaves the folder and the selection as they were, and says so.
        ui.clear();
        // A missing folder leaves both the folder and the field's text as they were.
        type_return(f.DirectoryListBox1, QString::fromStdString(Path("none")));
        EXPECT_EQ(f.Folder(), other);
        EXPECT_EQ(f.DirectoryListBox1->text(), other);
        type_return(f.ED_FN, QStringLiteral("delta.CV0"));
        EXPECT_EQ(selected(f), (QStringList{"beta.CV0", "gamma.CV0"}));
        // Two messages are expected, one for each Return that named nothing.
        EXPECT_EQ(ui.count(QStringLiteral("message")), 2) << ui.texts().join('|').toStdString();
    });
    // Return must never start a conversion, so none of the three outputs may exist.
    for (const char* out : {"alpha_CV.dat", "other/beta_CV.dat", "other/gamma_CV.dat"})
        EXPECT_FALSE(QFile::exists(QString::fromStdString(Path(out)))) << out;
}

// An output that cannot be written says why in the system's words, and the files the
// conversion did not get to are named: none is dropped in silence.
TEST_F(TECConvertF_Test, AnOutputThatCannotBeWrittenNamesTheFilesNotConverted) {
    for (const char* name : {"a.CV0", "b.CV0", "c.CV0"})
        Data_File(name, Tech_CV, 20, Fitting_Records(20));
    // b's output is a link into a folder that is not there.
    ASSERT_EQ(::symlink(Path("none/b_CV.dat").c_str(), Path("b_CV.dat").c_str()), 0);
    With_Dialog([&](TECConvertF& f) {
        Select(f, data_dir.path(), Tech_CV, {"a.CV0", "b.CV0", "c.CV0"});
        f.BBTOConvertClick();
    });
    // a is converted before the failure, and c, which comes after it, is not written.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(Path("a_CV.dat"))));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("c_CV.dat"))));
    // The link itself stays in place.
    EXPECT_TRUE(QFileInfo(QString::fromStdString(Path("b_CV.dat"))).isSymLink());
    QStringList messages;
    for (const auto& s : ui.shown)
        if (s.what == QStringLiteral("message")) messages << s.text;
    // The system's error text comes first, then one message naming every file left unconverted, b
    // and c.
    EXPECT_EQ(messages.join('|').toStdString(),
              "Cannot write the file " + Path("b_CV.dat") +
                  ": No such file or directory|Not converted: b.CV0, c.CV0");
}
