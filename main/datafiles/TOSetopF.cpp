/*
 * Drives the file overlay's set-up dialog, with every change to the overlay going through the
 * Overlay_Link callbacks and only while Overlay.state is set. The graph type chooses the file
 * kinds, the kind and Folder choose the files listed, and New makes the first selected file the
 * base. Add and Delete keep ListBox1 in step with the overlay's numbered file slots: slot 1 is the
 * base and list entry i is slot i + 2. Apply copies the symbol, title, black-and-white and
 * frozen-range choices into the overlay state and redraws it. Changing the graph type calls
 * full_reset, which drops every overlay file.
 */
#include "datafiles/TOSetopF.h"

#include "datafiles/File_Commands.h"
#include "records/app_globals.h"
#include "records/golb_var.h"
#include "records/real_text.h"
#include "workspace/App_Forms.h"
#include "workspace/Form_Parts.h"
#include "workspace/Qt_Text.h"
#include "workspace/Ui_Services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace overlay;

namespace {

// Text of the base-file label while no base is chosen; Has_Base, NewBtClick and full_reset all use
// this exact text, so the label must not be given it for a real file.
const QString Not_Selected = QStringLiteral("Not Selected");

// The filter texts of the three graph types, pieces joined as they are.
const char* const Filter_Texts[3] = {
    "Cyclic Voltammetry (*.CV0)|*.CV0|Linear Sweep Voltammetry (*.LSV)|*.LSV0"
    "|Linear Sweep Stripping Voltammetry (*.LSSV0)|*LSSV0|Square Wave Voltammetry (*.SW0)|*.SW0"
    "|Differential Pulse Voltammetry/Polarography (*.DP0)|*.DP0|Square Wave Stripping "
    "Voltammetry (*.SWSV0)|*.SWSV0"
    "|Differential Pulse Stripping Voltammetry (*.DPSV0)|*.DPSV0|Normal Pulse Voltammetry / "
    "Polarography (*.NP0)|*.NP0"
    "|Sampled Current Polarography (*.SCP0)|*.SCP0",
    "Chronoamperometry (*.CA0)|*.CA0|DC Potential Amperometry (*.DCPA0)|*.DCPA0"
    "|Controlled Potential Electrolysis (*.CPE0)|*.CPE0",
    "Chronopotentiometry (*.CP0)|*.CP0|Double Step Chronopotentiometry (*.DSCP0)|*.DSCP0"
    "|Open Circuit Potential Vs Time (*.OP0)|*.OP0"};

// The last component after the final '/', or the whole string when there is none; "/a/b.CV0" gives
// "b.CV0".
std::string Name_Of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An empty line edit with the given object name, used for the four range boxes.
QLineEdit* Range_Edit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

} // namespace

// Returns an empty list for a graph type outside 0..2, so callers then show no kinds and no files.
std::vector<std::pair<std::string, std::string>> TOSetopF::Filters_Of(int graph_type) {
    std::vector<std::pair<std::string, std::string>> out;
    if (graph_type < 0 || graph_type > 2) return out;
    const std::string text = Filter_Texts[graph_type];
    std::vector<std::string> pieces;
    size_t start = 0;
    // Using <= lets a trailing piece after a final '|' be kept, even an empty one; start ends at
    // size + 1, which stops the loop.
    while (start <= text.size()) {
        size_t bar = text.find('|', start);
        if (bar == std::string::npos) bar = text.size();
        pieces.push_back(text.substr(start, bar - start));
        start = bar + 1;
    }
    // Pieces pair up two by two; "A|a|B|b" gives (A,a) and (B,b), and an unpaired last piece is
    // dropped.
    for (size_t i = 0; i + 1 < pieces.size(); i += 2)
        out.emplace_back(pieces[i], pieces[i + 1]);
    return out;
}

// Builds the layout, connects the controls, and then runs FormCreate, which sets the starting
// folder and graph type.
TOSetopF::TOSetopF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OSetopF"));
    setWindowTitle(QStringLiteral("File Overlay Setup"));

    auto* grid = new QGridLayout;
    TitleEd = New_Line_Edit(this, "TitleEd", "");
    TitleEd->setMaxLength(static_cast<int>(Title_Length));
    Add_Caption_Row(grid, 0, "TitleEd", QStringLiteral("&Title"), TitleEd);
    GrphTypeCB = new QComboBox(this);
    GrphTypeCB->addItems({QStringLiteral("Current vs Potential"), QStringLiteral("Current vs Time"),
                          QStringLiteral("Potential vs Time")});
    Add_Caption_Row(grid, 1, "GrphTypeCB", QStringLiteral("&Graph type"), GrphTypeCB);
    FilterComboBox1 = new QComboBox(this);
    Add_Caption_Row(grid, 2, "FilterComboBox1", QStringLiteral("File &kind"), FilterComboBox1);
    SouDir = new QLabel(this);
    SouDir->setObjectName(QStringLiteral("SouDir"));
    DirectoryListBox1 = new QListWidget(this);
    Add_Caption_Row(grid, 3, "DirectoryListBox1", QStringLiteral("Source &Dir:"),
                    DirectoryListBox1);
    grid->addWidget(SouDir, 4, 1);
    FolderBt = new QPushButton(QStringLiteral("&Folder..."), this);
    FolderBt->setObjectName(QStringLiteral("FolderBt"));
    // Kept from being an auto-default button, so Return pressed elsewhere does not open the folder
    // chooser.
    FolderBt->setAutoDefault(false);
    grid->addWidget(FolderBt, 5, 1);
    FileListBox1 = new QListWidget(this);
    FileListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Add_Caption_Row(grid, 6, "FileListBox1", QStringLiteral("F&iles"), FileListBox1);
    // ED_FN is a label, not an edit; its text is the base file's name and doubles as the "chosen"
    // flag.
    ED_FN = new QLabel(Not_Selected, this);
    Add_Caption_Row(grid, 7, "ED_FN", QStringLiteral("&Base File name :"), ED_FN);
    // Lets the label take focus, so its caption can focus it.
    ED_FN->setFocusPolicy(Qt::StrongFocus);
    ListBox1 = new QListWidget(this);
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Add_Caption_Row(grid, 8, "ListBox1", QStringLiteral("&Added Files :"), ListBox1);

    auto* options = new QHBoxLayout;
    SymbolCB = New_Check_Box(this, "SymbolCB", "S&ymbol");
    IntEd = New_Line_Edit(this, "IntEd", "20");
    IntEd->setMaximumWidth(60);
    BWGraph = New_Check_Box(this, "BWGraph", "B/&W Graph Only");
    options->addWidget(SymbolCB);
    options->addWidget(IntEd);
    options->addWidget(BWGraph);
    options->addStretch(1);

    ZoomGroup = new QGroupBox(QStringLiteral("Manual Zoom "), this);
    ZoomGroup->setObjectName(QStringLiteral("ZoomGroup"));
    auto* zoom = new QGridLayout(ZoomGroup);
    FreezeAxesCB = New_Check_Box(ZoomGroup, "FreezeAxesCB", "F&reeze Axes");
    zoom->addWidget(FreezeAxesCB, 0, 0, 1, 4);
    EdXMin = Range_Edit(ZoomGroup, "EdXMin");
    EdXMax = Range_Edit(ZoomGroup, "EdXMax");
    EdYMax = Range_Edit(ZoomGroup, "EdYMax");
    EdYMin = Range_Edit(ZoomGroup, "EdYMin");
    // Captions are parented to the group box and carry a buddy, so their mnemonics focus the
    // matching range box.
    auto caption = [ZoomGroup = ZoomGroup](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, ZoomGroup);
        l->setBuddy(buddy);
        return l;
    };
    zoom->addWidget(caption(QStringLiteral("X &Left :"), EdXMin), 1, 0);
    zoom->addWidget(EdXMin, 1, 1);
    zoom->addWidget(caption(QStringLiteral("X Ri&ght :"), EdXMax), 1, 2);
    zoom->addWidget(EdXMax, 1, 3);
    zoom->addWidget(caption(QStringLiteral("Y &Upper :"), EdYMax), 2, 0);
    zoom->addWidget(EdYMax, 2, 1);
    zoom->addWidget(caption(QStringLiteral("Y L&ower:"), EdYMin), 2, 2);
    zoom->addWidget(EdYMin, 2, 3);

    auto* buttons = new QHBoxLayout;
    NewBt = Add_Button(buttons, this, "NewBt", QStringLiteral("&New"));
    AddBt = Add_Button(buttons, this, "AddBt", QStringLiteral("A&dd"));
    DeleteBt = Add_Button(buttons, this, "DeleteBt", QStringLiteral("D&elete"));
    ApplyBt = Add_Button(buttons, this, "ApplyBt", QStringLiteral("A&pply"));
    SBExit = Add_Button(buttons, this, "SBExit", QStringLiteral("E&xit"));

    auto* column = new QVBoxLayout(this);
    column->addLayout(grid);
    column->addLayout(options);
    column->addWidget(ZoomGroup);
    column->addLayout(buttons);

    connect(GrphTypeCB, &QComboBox::currentIndexChanged, this, [this] { GrphTypeCBChange(); });
    connect(FilterComboBox1, &QComboBox::currentIndexChanged, this, [this] { Fill_Files(); });
    // Entering ".." or a sub-folder goes through QDir::cd, so a name that cannot be entered leaves
    // the folder as it is; the absolute path keeps Folder free of "..".
    connect(DirectoryListBox1, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const QString name = item->text();
        QDir dir(file_commands::Path_Text(Folder));
        if (dir.cd(name)) Set_Folder(file_commands::Path_Of(dir.absolutePath()));
    });
    connect(FolderBt, &QPushButton::clicked, this, [this] {
        const QString chosen =
            Ui().choose_folder(QStringLiteral("Source Dir:"), file_commands::Path_Text(Folder));
        // An empty result (the chooser cancelled) leaves the folder unchanged.
        if (!chosen.isEmpty()) Set_Folder(file_commands::Path_Of(chosen));
    });
    connect(NewBt, &QPushButton::clicked, this, &TOSetopF::NewBtClick);
    connect(AddBt, &QPushButton::clicked, this, &TOSetopF::AddBtClick);
    connect(DeleteBt, &QPushButton::clicked, this, &TOSetopF::DeleteBtClick);
    connect(ApplyBt, &QPushButton::clicked, this, &TOSetopF::ApplyBtClick);
    connect(SBExit, &QPushButton::clicked, this, &TOSetopF::SBExitClick);
    connect(SymbolCB, &QCheckBox::clicked, this, &TOSetopF::SymbolCBClick);
    connect(FreezeAxesCB, &QCheckBox::clicked, this, &TOSetopF::FreezeAxesCBClick);
    FormCreate();
}

void TOSetopF::FormCreate() {
    FreezeAxesCB->setChecked(false);
    ListBox1->clear();
    // Trailing slashes are trimmed down to one character, so "/" stays the root and "/data//"
    // becomes "/data".
    std::string start = golb::Folders().WorkingDir;
    while (start.size() > 1 && start.back() == '/')
        start.pop_back();
    Set_Folder(start.empty() ? file_commands::Path_Of(QDir::currentPath()) : start);
    // Signals are blocked so that setting index 0 does not also run GrphTypeCBChange; it is called
    // once, explicitly, just after.
    GrphTypeCB->blockSignals(true);
    GrphTypeCB->setCurrentIndex(0);
    GrphTypeCB->blockSignals(false);
    // Overlay.state is normally still null here, so the full_reset inside only resets the dialog's
    // own controls.
    GrphTypeCBChange();
    // Brings the range boxes' and the interval box's enabled state into line with their check
    // boxes.
    FreezeAxesCBClick();
    SymbolCBClick();
}

void TOSetopF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // FormShow runs only when Opens accepts the show event.
    if (Opens(event)) FormShow();
}

void TOSetopF::FormShow() {
    // The folder's lists are read afresh.
    Set_Folder(Folder);
    // Without an overlay the controls keep their present values.
    if (!Overlay.state) return;
    const Overlay_State& s = *Overlay.state;
    FreezeAxesCB->setChecked(s.OL_Frozen);
    SymbolCB->setChecked(s.OL_Symbols);
    IntEd->setText(QString::number(s.OL_Symbol_Interval));
    TitleEd->setText(To_Q(s.OL_Title));
    BWGraph->setChecked(s.OL_BW);
    Fill_Range_Boxes(s);
    // The check boxes were set without click signals, so the dependent boxes are enabled here by
    // hand.
    SymbolCBClick();
    FreezeAxesCBClick();
}

void TOSetopF::Set_Folder(const std::string& folder) {
    // An empty folder is treated as the root.
    Folder = folder.empty() ? std::string("/") : folder;
    SouDir->setText(file_commands::Path_Text(Folder));
    DirectoryListBox1->clear();
    const QDir dir(file_commands::Path_Text(Folder));
    // The root gets no ".." entry, so it cannot be left upwards from the list.
    if (Folder != "/") DirectoryListBox1->addItem(QStringLiteral(".."));
    DirectoryListBox1->addItems(dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name));
    Fill_Files();
}

void TOSetopF::Fill_Files() {
    FileListBox1->clear();
    const int graph_type = GrphTypeCB->currentIndex();
    const auto filters = Filters_Of(graph_type);
    const int index = FilterComboBox1->currentIndex();
    // Index -1, for instance while the kind list is cleared, leaves the file list empty.
    if (index < 0 || index >= static_cast<int>(filters.size())) return;
    // Linux names are case-sensitive: the kinds match in either case.
    QDir dir(file_commands::Path_Text(Folder));
    dir.setNameFilters({To_Q(filters[static_cast<size_t>(index)].second)});
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Name);
    FileListBox1->addItems(dir.entryList());
}

// A real file name never equals "Not Selected", so the label's text tells whether a base was
// chosen.
bool TOSetopF::Has_Base() const {
    return ED_FN->text() != Not_Selected;
}

void TOSetopF::Set_Min_Boxes(const Overlay_State& s) {
    EdXMin->setText(To_Q(Range_Text(s.OL_X_Min, s.OL_X_Decimals, s.OL_X_Unit)));
    EdYMin->setText(To_Q(Range_Text(s.OL_Y_Min, s.OL_Y_Decimals, s.OL_Y_Unit)));
}

void TOSetopF::Set_Max_Boxes(const Overlay_State& s) {
    EdXMax->setText(To_Q(Range_Text(s.OL_X_Max, s.OL_X_Decimals, s.OL_X_Unit)));
    EdYMax->setText(To_Q(Range_Text(s.OL_Y_Max, s.OL_Y_Decimals, s.OL_Y_Unit)));
}

void TOSetopF::Fill_Range_Boxes(const Overlay_State& s) {
    Set_Min_Boxes(s);
    Set_Max_Boxes(s);
}

void TOSetopF::Enable_File_Buttons(bool on) {
    NewBt->setEnabled(on);
    AddBt->setEnabled(on);
    DeleteBt->setEnabled(on);
}

// The symbol interval can be typed only while symbols are on.
void TOSetopF::SymbolCBClick() {
    IntEd->setEnabled(SymbolCB->isChecked());
}

void TOSetopF::FreezeAxesCBClick() {
    const bool on = FreezeAxesCB->isChecked();
    // The four range boxes can be edited only while the axes are frozen.
    for (QLineEdit* e : {EdXMin, EdXMax, EdYMax, EdYMin})
        e->setEnabled(on);
}

void TOSetopF::SBExitClick() {
    done(QDialog::Rejected);
}

// Unfreezes the axes and empties the overlay: the count goes to 0, the log is cleared, the plot is
// redrawn and Zoom Out is enabled again. The base label and the added list are cleared, so a new
// base must be chosen with New.
void TOSetopF::full_reset() {
    FreezeAxesCB->setChecked(false);
    FreezeAxesCBClick();
    if (Overlay_State* s = Overlay.state) {
        s->OL_Frozen = false;
        s->OL_Count = 0;
        Overlay.clear_log();
        Overlay.draw_everything();
        Overlay.enable_zoom_out(true);
    }
    ED_FN->setText(Not_Selected);
    ListBox1->clear();
    NewBt->setEnabled(true);
}

void TOSetopF::GrphTypeCBChange() {
    // Signals are blocked so that clearing and refilling the kinds does not refill the file list
    // once per item; Fill_Files then runs once.
    FilterComboBox1->blockSignals(true);
    FilterComboBox1->clear();
    for (const auto& [description, mask] : Filters_Of(GrphTypeCB->currentIndex()))
        FilterComboBox1->addItem(To_Q(description), To_Q(mask));
    FilterComboBox1->setCurrentIndex(FilterComboBox1->count() > 0 ? 0 : -1);
    FilterComboBox1->blockSignals(false);
    Fill_Files();
    // Files of the previous graph type do not belong to the new one, so the overlay is emptied.
    full_reset();
}

// File names only, with no folder, in list order; the callers add Folder themselves.
std::vector<std::string> TOSetopF::selected_files() const {
    std::vector<std::string> names;
    for (int i = 0; i < FileListBox1->count(); ++i)
        if (FileListBox1->item(i)->isSelected())
            names.push_back(file_commands::Path_Of(FileListBox1->item(i)->text()));
    return names;
}

void TOSetopF::NewBtClick() {
    ED_FN->setText(Not_Selected);
    ListBox1->clear();
    const std::vector<std::string> names = selected_files();
    // The base is the first selected file; with nothing selected the label stays "Not Selected",
    // yet new_overlay is still called while an overlay exists.
    if (!names.empty()) ED_FN->setText(file_commands::Path_Text(names.front()));
    if (Overlay.state) Overlay.new_overlay();
}

void TOSetopF::AddBtClick() {
    // Adding needs an overlay, a base, and the dialog's graph type equal to the overlay's;
    // otherwise nothing happens.
    if (!Overlay.state || !Has_Base() || GrphTypeCB->currentIndex() != Overlay.state->OL_Graph_Type)
        return;
    Overlay_State& s = *Overlay.state;
    const QString limit_text = QStringLiteral("Error: in total # files: Limit is 10");
    if (s.OL_Count >= s.OL_Limit) {
        Ui().message(Msg_Kind::Error, limit_text);
        return;
    }
    // One question about the ".dao" files of the files that will be added, before any is.
    auto path_of = [this](const std::string& name) {
        // Joining at the root avoids a doubled slash: "/" with "a.CV0" gives "/a.CV0".
        return Folder == "/" ? "/" + name : Folder + "/" + name;
    };
    const std::vector<std::string> names = selected_files();
    std::vector<std::string> paths, agreed;
    // Only the files that will fit are asked about; with 8 of 10 used and 5 selected, the first 2
    // are confirmed as files 9 and 10.
    for (const std::string& name : names)
        if (s.OL_Count + static_cast<int>(paths.size()) < s.OL_Limit)
            paths.push_back(path_of(name));
    // Refusing the question adds nothing; the log is still rewritten.
    if (!Overlay.confirm_files(paths, s.OL_Count + 1, agreed)) {
        Dis_File_Names();
        return;
    }
    for (const std::string& name : names) {
        // The limit is checked again per file, so selecting more files than fit adds those that do
        // and then shows the limit message once.
        if (s.OL_Count >= s.OL_Limit) {
            Ui().message(Msg_Kind::Error, limit_text);
            break;
        }
        // The count is raised before converting, so n is the new file's slot; a refusal undoes the
        // count, the slot and the list entry together.
        ++s.OL_Count;
        const int n = s.OL_Count;
        ListBox1->addItem(file_commands::Path_Text(name));
        const std::string path = path_of(name);
        s.OL_Data_Files[static_cast<size_t>(n)] = path;
        if (!Overlay.convert_file(path, n, &agreed)) {
            // A file that was refused (its message shown) takes no place in the overlay.
            delete ListBox1->takeItem(ListBox1->count() - 1);
            s.OL_Data_Files[static_cast<size_t>(n)].clear();
            --s.OL_Count;
            continue;
        }
        // A flat base takes its scale from the first added file with a range, which then
        // fits.
        Overlay.rescale_from_flat_base();
        if (!Overlay.fits_current_scale(s.OL_Files[static_cast<size_t>(n)]))
            Ui().message(Msg_Kind::Warning,
                         QStringLiteral("Warning : Y scale for new data file is much greater "
                                        "than base file."));
        // The overlay records the folder of the last file added.
        s.OL_Folder = Folder;
        Overlay.draw_everything();
    }
    Dis_File_Names();
}

void TOSetopF::DeleteBtClick() {
    if (!Overlay.state || !Has_Base() || ListBox1->count() == 0) return;
    Overlay_State& s = *Overlay.state;
    // Walking from the end means that taking an item out never moves an unvisited item's index.
    for (int i = ListBox1->count() - 1; i >= 0; --i) {
        if (!ListBox1->item(i)->isSelected()) continue;
        delete ListBox1->takeItem(i);
        // Entry i of the list is overlay file i + 2; the later files move down one place.
        for (int n = i + 2; n < s.OL_Count; ++n) {
            s.OL_Files[static_cast<size_t>(n)] = s.OL_Files[static_cast<size_t>(n + 1)];
            s.OL_Data_Files[static_cast<size_t>(n)] = s.OL_Data_Files[static_cast<size_t>(n + 1)];
        }
        if (s.OL_Count >= 1) {
            s.OL_Files[static_cast<size_t>(s.OL_Count)].clear();
            s.OL_Data_Files[static_cast<size_t>(s.OL_Count)].clear();
            --s.OL_Count;
        }
    }
    Overlay.draw_everything();
    Dis_File_Names();
}

void TOSetopF::Dis_File_Names() {
    const Overlay_State* s = Overlay.state;
    if (!s) return;
    Overlay.clear_log();
    Overlay.log(QStringLiteral("File list :"));
    // Lists at most File_Limit entries, each numbered by slot and shown by file name only.
    for (int n = 1; n <= std::min<int>(s->OL_Count, File_Limit); ++n)
        Overlay.log(QString::number(n) + QStringLiteral(":") +
                    file_commands::Path_Text(Name_Of(s->OL_Data_Files[static_cast<size_t>(n)])));
}

void TOSetopF::ApplyBtClick() {
    if (!Overlay.state || !Has_Base()) return;
    Overlay_State& s = *Overlay.state;
    // Nothing is applied unless the symbol gap is good.
    long gap = s.OL_Symbol_Interval;
    if (SymbolCB->isChecked() &&
        (!golb::parse_int(To_S(IntEd->text()), gap) || gap < 1 || gap > 32767)) {
        Ui().message(Msg_Kind::Error, QStringLiteral("Error: Symbol gap"));
        return;
    }
    s.OL_Symbols = SymbolCB->isChecked();
    s.OL_Symbol_Interval = static_cast<int16_t>(gap);
    // The title is cut to Title_Length, the same limit the edit box enforces.
    s.OL_Title = To_S(TitleEd->text()).substr(0, Title_Length);
    s.OL_BW = BWGraph->isChecked();
    s.OL_Frozen = FreezeAxesCB->isChecked();
    Overlay.enable_zoom_out(!s.OL_Frozen);

    if (s.OL_Frozen) {
        double left = 0, right = 0, lower = 0, upper = 0;
        const bool numbers = golb::parse_real(To_S(EdXMin->text()), left) &&
                             golb::parse_real(To_S(EdXMax->text()), right) &&
                             golb::parse_real(To_S(EdYMin->text()), lower) &&
                             golb::parse_real(To_S(EdYMax->text()), upper);
        // Equal limits would make an axis of no width.
        if (!numbers || left == right || lower == upper) {
            Ui().message(Msg_Kind::Error, QStringLiteral("Errors in the Limits"));
        } else {
            // After the limits are applied, the boxes are filled again from the overlay's stored
            // ranges, in its own format.
            const Limit_Swaps swaps = Apply_Frozen_Limits(s, left, right, lower, upper);
            if (swaps.x) {
                const QString t = EdXMin->text();
                EdXMin->setText(EdXMax->text());
                EdXMax->setText(t);
            }
            if (swaps.y) {
                const QString t = EdYMin->text();
                EdYMin->setText(EdYMax->text());
                EdYMax->setText(t);
            }
            Fill_Range_Boxes(s);
        }
    } else {
        TChild_ExpF* spare = Exp_Window(App_Globals::Spare_Slot);
        // Unfrozen, the base (slot 1) is loaded into the spare window again when it exists, and
        // the scale is taken from the base's overlay file.
        if (Forms().MainForm && spare) file_commands::Load_Data_File(*spare, s.OL_Data_Files[1]);
        Overlay.scale_from_file(s.OL_Files[1]);
    }
    // The redraw happens in every case, including after a limits error.
    Overlay.draw_axes();
    Overlay.draw_everything();
}
