/*
 * A dialog that converts experiment data files from a chosen folder into text files, or into
 * Kinetra ".use" files. The left column picks the folder, a technique's file pattern and the
 * files; the right column's delimiter, option boxes, point skip and Kinetra mode are gathered by
 * Options() for ec_convert. On Convert, one question covers every output already present, then
 * each selected file is loaded into the spare experiment window, converted and written under a
 * name unique within the run. Closing stops the timer, closes the spare window and reactivates the
 * slot kept in Saved_Slot. The timer clears the progress bar a few seconds after a run ends.
 */
#include "datafiles/TECConvertF.h"

#include "datafiles/File_Commands.h"
#include "datafiles/data_file.h"
#include "instrument/instrument_settings.h"
#include "records/app_globals.h"
#include "records/golb_var.h"
#include "records/technique_table.h"
#include "workspace/App_Forms.h"
#include "workspace/Form_Parts.h"
#include "workspace/Qt_Text.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/Ui_Services.h"
#include "workspace/main_hooks.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

using namespace golb;

namespace {

QCheckBox* Check_Box(QWidget* parent, const char* name, const QString& caption) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// The item of a parameter dialog's drop-down list, as the header names it.
std::string Dialog_List_Item(const std::string& dialog, const std::string& list, int index) {
    const QString name = QString::fromStdString(list);
    QComboBox* box = nullptr;
    // Only the first box found is kept; later forms cannot replace it.
    auto from = [&](QWidget* form) {
        if (!box && form) box = form->findChild<QComboBox*>(name);
    };
    // The CP, OP and DA lists are looked up on their technique dialog's form; any other dialog
    // name is looked up on top-level widgets named "IRC_NewF".
    if (dialog == "CP" || dialog == "OP" || dialog == "DA") {
        const int tech = dialog == "CP" ? Tech_CP : dialog == "OP" ? Tech_OP : Tech_DA;
        if (const Technique_Dialog* d = Technique_Dialog_Of(tech)) from(d->Form);
    } else {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QStringLiteral("IRC_NewF")) from(top);
    }
    // Empty when no such list exists or the index is outside it, e.g. index 2 of a two-item list.
    if (!box || index < 0 || index >= box->count()) return {};
    return To_S(box->itemText(index));
}

} // namespace

TECConvertF::TECConvertF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ECConvertF"));
    setWindowTitle(QStringLiteral("Orvo Quorvel - EC - Convert to Text File"));
    auto* columns = new QHBoxLayout(this);

    // Left: folder, filter and files.
    auto* left = new QGridLayout;
    columns->addLayout(left, 1);
    DirectoryListBox1 = new QLineEdit(this);
    // The filter lets Return in this field change the folder rather than press the default Convert
    // button; ED_FN gets the same treatment below.
    DirectoryListBox1->installEventFilter(this);
    SouDir = Add_Caption_Row(left, 0, "DirectoryListBox1", QStringLiteral("Source &Dir:"),
                             DirectoryListBox1);
    BBFolder = new QPushButton(QStringLiteral("F&older..."), this);
    BBFolder->setObjectName(QStringLiteral("BBFolder"));
    left->addWidget(BBFolder, 0, 2);
    FilterComboBox1 = new QComboBox(this);
    Add_Caption_Row(left, 1, "FilterComboBox1", QStringLiteral("File &type:"), FilterComboBox1);
    // A field starting with '*' is a pattern, which BBTOConvertClick refuses to convert.
    ED_FN = new QLineEdit(QStringLiteral("*.CV0"), this);
    ED_FN->installEventFilter(this);
    Add_Caption_Row(left, 2, "ED_FN", QStringLiteral("Source &File name(s) :"), ED_FN);
    FileListBox1 = new QListWidget(this);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    FileListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* files_caption = new QLabel(QStringLiteral("F&iles:"), this);
    files_caption->setBuddy(FileListBox1);
    // A list takes no name from its caption label: it is given the caption's words.
    FileListBox1->setAccessibleName(Spoken_Caption(files_caption->text()));
    left->addWidget(files_caption, 3, 0, Qt::AlignTop);
    left->addWidget(FileListBox1, 3, 1, 1, 2);
    left->setRowStretch(3, 1);

    // Right: the options, the progress and the buttons.
    auto* right = new QVBoxLayout;
    columns->addLayout(right);
    RGDelimiter = new QGroupBox(QStringLiteral("Column Delimiter"), this);
    RGDelimiter->setObjectName(QStringLiteral("RGDelimiter"));
    auto* radios = new QVBoxLayout(RGDelimiter);
    auto* group = new QButtonGroup(this);
    int id = 0;
    for (auto [radio, name, caption] :
         {std::tuple{&RBSpace, "RBSpace", "&Space"}, std::tuple{&RBComma, "RBComma", "Co&mma"},
          std::tuple{&RBTab, "RBTab", "T&ab"}}) {
        *radio = new QRadioButton(QString::fromLatin1(caption), RGDelimiter);
        (*radio)->setObjectName(QString::fromLatin1(name));
        radios->addWidget(*radio);
        // The ids 0, 1 and 2 follow Space, Comma, Tab, the same order as the Delimiter codes
        // Options() gives.
        group->addButton(*radio, id++);
    }
    RBSpace->setChecked(true);
    right->addWidget(RGDelimiter);

    GroupBox1 = new QGroupBox(QStringLiteral("Options"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* options = new QVBoxLayout(GroupBox1);
    CBSingleColumn = Check_Box(GroupBox1, "CBSingleColumn", QStringLiteral("Single &Column"));
    CBYDataOnly = Check_Box(GroupBox1, "CBYDataOnly", QStringLiteral("&Y Data Only"));
    CBParameters = Check_Box(GroupBox1, "CBParameters", QStringLiteral("Data &Only"));
    options->addWidget(CBSingleColumn);
    options->addWidget(CBYDataOnly);
    options->addWidget(CBParameters);
    right->addWidget(GroupBox1);

    auto* skip_row = new QHBoxLayout;
    CB_skip = Check_Box(this, "CB_skip", QStringLiteral("# of &points to skip"));
    SE_Skip = new QSpinBox(this);
    SE_Skip->setObjectName(QStringLiteral("SE_Skip"));
    SE_Skip->setRange(0, 100);
    SE_Skip->setAccessibleName(QStringLiteral("Points to skip"));
    skip_row->addWidget(CB_skip);
    skip_row->addWidget(SE_Skip);
    right->addLayout(skip_row);

    CB_Kinetra = Check_Box(this, "CB_Kinetra", QStringLiteral("&Kinetra Format"));
    CB_Kinetra->setToolTip(QStringLiteral(
        "Writes a \".use\" file for the Kinetra simulator: its header, the sweep's "
        "parameters in volts and the potential/current couples (CV, LSV and MCCV data)"));
    right->addWidget(CB_Kinetra);

    Status = new QLabel(QStringLiteral("Status"), this);
    Status->setObjectName(QStringLiteral("Status"));
    Status->setWordWrap(true);
    right->addWidget(Status);
    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    right->addWidget(Gauge1);
    right->addStretch(1);

    auto* buttons = new QHBoxLayout;
    BBTOConvert = Add_Button(buttons, this, "BBTOConvert", QStringLiteral("&Convert"));
    BBTOConvert->setDefault(true);
    SBExit = Add_Button(buttons, this, "SBExit", QStringLiteral("E&xit"));
    BBTOHelp = Add_Button(buttons, this, "BBTOHelp", QStringLiteral("&Help"));
    BBTOHelp->hide();
    right->addLayout(buttons);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // One tick a second: Timer1Timer counts ticks after a finished run to clear the gauge.
    Timer1->setInterval(1000);

    connect(BBTOConvert, &QPushButton::clicked, this, &TECConvertF::BBTOConvertClick);
    connect(FileListBox1, &QListWidget::itemDoubleClicked, this,
            &TECConvertF::FileListBox1DblClick);
    // The first selected name is copied into ED_FN, so the field shows a file name and Convert
    // accepts it.
    connect(FileListBox1, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = FileListBox1->selectedItems();
        if (!selected.isEmpty()) ED_FN->setText(selected.first()->text());
    });
    connect(CBSingleColumn, &QCheckBox::clicked, this, &TECConvertF::CBSingleColumnClick);
    connect(CBYDataOnly, &QCheckBox::clicked, this, &TECConvertF::CBYDataOnlyClick);
    connect(CB_skip, &QCheckBox::toggled, this, &TECConvertF::CB_skipClick);
    connect(CB_Kinetra, &QCheckBox::clicked, this, &TECConvertF::CB_KinetraClick);
    // activated fires only on a user's choice; code that refills or moves the list calls
    // FilterComboBox1Change itself.
    connect(FilterComboBox1, &QComboBox::activated, this, &TECConvertF::FilterComboBox1Change);
    connect(BBFolder, &QPushButton::clicked, this, &TECConvertF::BBFolderClick);
    connect(SBExit, &QPushButton::clicked, this, &TECConvertF::SBExitClick);
    connect(Timer1, &QTimer::timeout, this, &TECConvertF::Timer1Timer);

    Set_Folder(file_commands::Path_Text(Folders().WorkingDir));
    // This fills the file-type list; without it the list is empty and no files are shown.
    CB_KinetraClick(); // FormCreate
}

// ---- folder, filter and files ---------------------------------------------------------------

void TECConvertF::Set_Folder(const QString& folder) {
    // An empty folder falls back to the process's current directory; keeping it absolute lets
    // typed relative folders resolve against it.
    folder_ = folder.isEmpty() ? QDir::currentPath() : QDir(folder).absolutePath();
    DirectoryListBox1->setText(folder_);
    DirectoryListBox1Change();
}

void TECConvertF::BBFolderClick() {
    const QString chosen = Ui().choose_folder(QStringLiteral("Source Dir:"), folder_);
    if (!chosen.isEmpty()) Set_Folder(chosen);
}

bool TECConvertF::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == DirectoryListBox1 || watched == ED_FN)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == DirectoryListBox1)
                DirectoryListBox1Return();
            else
                ED_FNReturn();
            return true; // taken here: the dialog's default button is not pressed
        }
    }
    return QDialog::eventFilter(watched, event);
}

// A folder typed in a field: absolute, or relative to the folder shown. Empty when it is none.
static QString Typed_Folder(const QString& typed, const QString& shown) {
    const QString text = typed.trimmed();
    if (text.isEmpty()) return {};
    // A relative text is resolved against the shown folder; an absolute one is taken as it is.
    const QFileInfo info(QDir(shown), text);
    return info.isDir() ? info.absoluteFilePath() : QString();
}

void TECConvertF::DirectoryListBox1Return() {
    const QString folder = Typed_Folder(DirectoryListBox1->text(), folder_);
    if (folder.isEmpty()) {
        Ui().message(Msg_Kind::Information,
                     QStringLiteral("Cannot find the folder ") + DirectoryListBox1->text());
        // The field goes back to the folder still in effect.
        DirectoryListBox1->setText(folder_);
        return;
    }
    Set_Folder(folder);
}

void TECConvertF::ED_FNReturn() {
    const QString typed = ED_FN->text().trimmed();
    // A typed folder wins over a pattern: the folder is opened rather than files selected.
    if (const QString folder = Typed_Folder(typed, folder_); !folder.isEmpty()) {
        Set_Folder(folder);
        return;
    }
    // A name or a pattern: the files of the list it names are the selection (the list's
    // masks match either letter case, and so does this).
    const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(typed),
                                     QRegularExpression::CaseInsensitiveOption);
    QList<QListWidgetItem*> named;
    for (int i = 0; i < FileListBox1->count(); ++i)
        if (pattern.match(FileListBox1->item(i)->text()).hasMatch()) named << FileListBox1->item(i);
    // An empty field is refused even when the pattern would match.
    if (typed.isEmpty() || named.isEmpty()) {
        Ui().message(Msg_Kind::Information, QStringLiteral("Cannot find the file ") + typed);
        return;
    }
    FileListBox1->clearSelection();
    // NoUpdate moves the current item without touching the selection, so only the loop below
    // decides which items are selected.
    FileListBox1->setCurrentItem(named.front(), QItemSelectionModel::NoUpdate);
    for (QListWidgetItem* item : named)
        item->setSelected(true);
}

void TECConvertF::fill_file_list() {
    FileListBox1->clear();
    // Each entry's data is the technique's file pattern; its text adds the technique's name for
    // display.
    const QString mask = FilterComboBox1->currentData().toString();
    if (mask.isEmpty()) return;
    // Linux names are case-sensitive: "run.cv0" is listed with "run.CV0".
    QDir dir(folder_);
    dir.setFilter(QDir::Files | QDir::Readable);
    dir.setNameFilters({mask});
    dir.setSorting(QDir::Name);
    FileListBox1->addItems(dir.entryList());
}

void TECConvertF::select_first() {
    if (FileListBox1->count() == 0) return;
    FileListBox1->clearSelection();
    FileListBox1->setCurrentRow(0);
    FileListBox1->item(0)->setSelected(true);
    ED_FN->setText(FileListBox1->item(0)->text());
}

void TECConvertF::FilterComboBox1Change() {
    fill_file_list();
    // With no files, ED_FN shows the mask, whose leading '*' makes Convert refuse until a file is
    // chosen.
    if (FileListBox1->count() == 0) ED_FN->setText(FilterComboBox1->currentData().toString());
    select_first();
}

void TECConvertF::DirectoryListBox1Change() {
    FilterComboBox1Change();
}

// ---- option boxes --------------------------------------------------------------------------

void TECConvertF::CBSingleColumnClick() {
    RGDelimiter->setEnabled(!CBSingleColumn->isChecked() && !CBYDataOnly->isChecked() &&
                            !CB_Kinetra->isChecked());
}

void TECConvertF::CBYDataOnlyClick() {
    // Y data only forces a single column; unticking it leaves Single Column ticked.
    if (CBYDataOnly->isChecked()) CBSingleColumn->setChecked(true);
    CBSingleColumnClick();
}

void TECConvertF::CB_skipClick() {
    SE_Skip->setEnabled(CB_skip->isChecked());
}

void TECConvertF::CB_KinetraClick() {
    const bool kinetra = CB_Kinetra->isChecked();
    // Entering or leaving Kinetra mode resets every option to unticked with Comma as delimiter,
    // and Kinetra mode disables them all.
    CB_skip->setChecked(false);
    CBSingleColumn->setChecked(false);
    CBYDataOnly->setChecked(false);
    CBParameters->setChecked(false);
    RBComma->setChecked(true);
    CB_skip->setEnabled(!kinetra);
    GroupBox1->setEnabled(!kinetra);
    RGDelimiter->setEnabled(!kinetra);

    // The current pattern is kept to reselect it after the refill; if Kinetra mode removed it, the
    // first entry is taken.
    const QString kept = FilterComboBox1->currentData().toString();
    FilterComboBox1->clear();
    for (int tech : technique::window_techniques()) {
        // In Kinetra mode only CV, LSV and MCCV files are offered.
        if (kinetra && tech != Tech_CV && tech != Tech_LSV && tech != Tech_MCCV) continue;
        const QString mask = QString::fromLatin1(technique::file_type(tech).Pattern.c_str());
        FilterComboBox1->addItem(QString::fromLatin1(technique::row(tech).name) +
                                     QStringLiteral(" (") + mask + QStringLiteral(")"),
                                 mask);
    }
    const int again = FilterComboBox1->findData(kept);
    FilterComboBox1->setCurrentIndex(again >= 0 ? again : 0);
    FilterComboBox1Change();
}

ec_convert::Options TECConvertF::Options() const {
    ec_convert::Options o;
    // Delimiter codes: 2 tab, 1 comma, 0 space.
    o.Delimiter = RBTab->isChecked() ? 2 : RBComma->isChecked() ? 1 : 0;
    o.Single_Column = CBSingleColumn->isChecked();
    o.Y_Only = CBYDataOnly->isChecked();
    o.Data_Only = CBParameters->isChecked();
    o.Skip_Checked = CB_skip->isChecked();
    o.Skip = SE_Skip->value();
    o.Kinetra = CB_Kinetra->isChecked();
    return o;
}

// ---- showing and closing -------------------------------------------------------------------

void TECConvertF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (Opens(event)) FormShow();
}

void TECConvertF::FormShow() {
    done_ = false;
    ticks_ = 0;
    Gauge1->setValue(0);
    // Each showing starts in the working folder (that of the last file opened or saved).
    Set_Folder(file_commands::Path_Text(Folders().WorkingDir));
    CB_skip->setChecked(true);
    CB_KinetraClick();
    CB_skipClick();
    Timer1->start();
}

void TECConvertF::done(int result) {
    // QDialog's accept and reject both end here, so Exit, Escape and the close box all run
    // FormClose.
    FormClose();
    QDialog::done(result);
}

void TECConvertF::SBExitClick() {
    reject();
}

void TECConvertF::FormClose() {
    Timer1->stop();
    App_Globals& g = G();
    if (TChild_ExpF* spare = Exp_Window(App_Globals::Spare_Slot)) spare->close();
    // Spare_In_Use is recomputed from whether the spare window still exists after the close.
    g.Spare_In_Use = Exp_Window(App_Globals::Spare_Slot) != nullptr;
    g.Active_Slot = g.Saved_Slot;
    TChild_ExpF* w = Exp_Window(g.Active_Slot);
    // A saved slot outside the experiment slots, or one with no window, leaves no window
    // reactivated.
    if (g.Active_Slot < 0 || g.Active_Slot >= App_Globals::Spare_Slot || !w) return;
    if (const Technique_Dialog* d = Technique_Dialog_Of(w->EXParameters.Tech);
        d && d->Values_to_Label)
        d->Values_to_Label();
    main_hooks().activate_window(g.Active_Slot);
}

void TECConvertF::Timer1Timer() {
    if (!done_) return;
    // With the one-second interval the gauge is cleared six seconds after a run ends.
    if (++ticks_ >= 6) {
        Gauge1->setValue(0);
        done_ = false;
        ticks_ = 0;
    }
}

// ---- the conversion ------------------------------------------------------------------------

void TECConvertF::FileListBox1DblClick() {
    BBTOConvertClick();
}

void TECConvertF::BBTOConvertClick() {
    if (ED_FN->text().startsWith(QLatin1Char('*'))) {
        Ui().message(Msg_Kind::Information, QStringLiteral("Please select a file to convert"));
        return;
    }
    // Without the main form or the spare window nothing happens and no message is given.
    if (!Forms().MainForm || !Exp_Window(App_Globals::Spare_Slot)) return;
    QStringList names;
    std::vector<std::string> paths;
    for (int i = 0; i < FileListBox1->count(); ++i) {
        QListWidgetItem* item = FileListBox1->item(i);
        if (!item->isSelected()) continue;
        names << item->text();
        // paths is built in list order, matching names index for index.
        paths.push_back(file_commands::Path_Of(QDir(folder_).filePath(item->text())));
    }
    written_.clear();
    // One question about every output that is there already, naming the first and how many,
    // before anything is written: "No" (or an output that may never be replaced) converts
    // nothing.
    const bool kinetra = CB_Kinetra->isChecked();
    std::vector<std::string> agreed;
    // Confirm_Saves fills agreed with the existing outputs the user allowed to be replaced;
    // convert_one checks each output against it.
    if (!file_commands::Confirm_Saves(
            ec_convert::Planned_Outputs(paths,
                                        [kinetra](const std::string& path, const Exp_Data& w) {
                                            return ec_convert::Output_Path(path, w, kinetra);
                                        }),
            agreed)) {
        Status->setText(QStringLiteral("Nothing was converted."));
        return;
    }
    // The conversion works on the active slot, so it is pointed at the spare window; FormClose
    // restores Saved_Slot.
    G().Active_Slot = App_Globals::Spare_Slot;
    // Holds this run's outputs so Unique_Path can number a name already used.
    std::set<std::string> written;
    QStringList not_written;
    for (int i = 0; i < names.size(); ++i) {
        const Converted c = convert_one(names[i], written, agreed);
        if (c == Converted::Not_Written) not_written << names[i];
        // Skipped files neither stop the run nor are listed; a failed write stops it, naming that
        // file and every one after it, e.g. the 3rd to 5th of five.
        if (c != Converted::Failed) continue;
        // The write has said why; the files left are named, never dropped in silence.
        Ui().message(Msg_Kind::Error,
                     QStringLiteral("Not converted: ") + names.mid(i).join(QStringLiteral(", ")));
        return;
    }
    if (!not_written.isEmpty())
        Ui().message(Msg_Kind::Information,
                     QStringLiteral("Not converted: ") + not_written.join(QStringLiteral(", ")));
    // Starts the timer's count toward clearing the gauge.
    done_ = true;
    ticks_ = 0;
}

TECConvertF::Converted TECConvertF::convert_one(const QString& name, std::set<std::string>& written,
                                                const std::vector<std::string>& agreed) {
    TChild_ExpF* spare = Exp_Window(App_Globals::Spare_Slot);
    if (!Forms().MainForm || !spare) return Converted::Failed;
    // ED_FN names the file being converted while the loop runs.
    ED_FN->setText(name);
    // The bare file name becomes the base of the output name built below.
    spare->EXParameters.File_Name = file_commands::Path_Of(name);
    spare->setWindowTitle(QStringLiteral("Orvo Quorvel - EC [") + name + QStringLiteral("]"));
    const std::string path = file_commands::Path_Of(QDir(folder_).filePath(name));
    // A file that cannot be read has said why; the others are still converted.
    if (!file_commands::Load_Data_File(*spare, path)) return Converted::Skipped;

    const ec_convert::Options o = Options();
    ec_convert::Kinetra_Result kinetra;
    if (o.Kinetra) {
        kinetra = ec_convert::Kinetra_Parameters(*spare);
        if (!kinetra.ok) {
            Ui().message(Msg_Kind::Information, To_Q(kinetra.error));
            // The spare window's data flag is cleared on every exit after a load, so no file's
            // data stays marked in it.
            spare->Has_Data = false;
            return Converted::Skipped;
        }
    }

    const int16_t tech = spare->EXParameters.Tech;
    // Two selected files may be named alike ("run.1.CV0" and "run.2.CV0" both give
    // "run_CV.dat"; SW and NP both give "_CV.use"): the later one gets a number.
    const std::string out = ec_convert::Unique_Path(
        spare->EXParameters.File_Name + ec_convert::Output_Suffix(tech, o.Kinetra), written);
    if (!file_commands::May_Replace(out, agreed)) {
        spare->Has_Data = false;
        return Converted::Not_Written;
    }

    ec_convert::Sources sources;
    sources.g = &G();
    sources.slot = App_Globals::Spare_Slot;
    sources.Cell_Stand_Type = instrument::Instr().Cell_Stand_Type;
    // The conversion looks up the names of dialog list items through this function.
    sources.lists = Dialog_List_Item;
    Gauge1->setValue(0);
    const std::string text = ec_convert::Convert_Text(
        *spare, sources, o, o.Kinetra ? &kinetra.params : nullptr, [this](int percent) {
            // The conversion runs on this thread: paint the bar now, not after it ends.
            if (percent == Gauge1->value()) return;
            Gauge1->setValue(percent);
            Gauge1->repaint();
        });

    // Cleared before the write, so a failed write also leaves the spare window without data.
    spare->Has_Data = false;
    // A failure has said why.
    if (!file_commands::Write_File(out, text)) return Converted::Failed;
    written.insert(out);
    // written_ keeps this run's outputs in order; it was cleared when the run began.
    written_.push_back(out);
    Status->setText(QStringLiteral("Written: ") + file_commands::Path_Text(out));
    return Converted::Written;
}
