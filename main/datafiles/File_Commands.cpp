#include "datafiles/File_Commands.h"

#include "datafiles/data_file.h"
#include "datafiles/spare_window.h"
#include "instrument/receiver.h"
#include "records/app_globals.h"
#include "records/command_window.h"
#include "records/file_io.h"
#include "records/golb_var.h"
#include "records/technique_table.h"
#include "techniques/para_check.h"
#include "techniques/run_data.h"
#include "workspace/App_Forms.h"
#include "workspace/Qt_Text.h"
#include "workspace/TChild_ExpF.h"
#include "workspace/Ui_Services.h"
#include "workspace/main_hooks.h"
#include "workspace/main_settings.h"
#include "workspace/peak_search.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPointer>

#include <algorithm>
#include <unistd.h>

using namespace golb;

namespace file_commands {

namespace {

constexpr int Window_Slots = 6; // experiment windows 0..5

QString Pattern_Pair(const char* extension) {
    const QString ext = QString::fromLatin1(extension);
    return QStringLiteral("*.") + ext + QStringLiteral(" *.") + ext.toLower();
}

// The folder of a path without its final "/".
std::string Folder_Of(const std::string& path) {
    return Path_Of(QFileInfo(Path_Text(path)).absolutePath());
}

void Log(TChild_ExpF& w, const QString& line) {
    if (w.Memo1) w.Memo1->appendPlainText(line);
}

void Log_Peaks(TChild_ExpF& w, int offset, int count) {
    const Peak_Listing list = Peak_List(w, offset, count);
    if (!list.header.empty()) Log(w, To_Q(list.header));
    for (const std::string& line : list.lines)
        Log(w, To_Q(line));
}

// A window made for a file that could not be loaded goes again.
void Discard_New_Window(int slot) {
    if (TChild_ExpF* w = Exp_Window(slot)) w->close();
}

// Makes a window for the file and loads it: the window, or null when it could not be made
// or the file did not load (the window has gone again then).
TChild_ExpF* Open_In_New_Window(int16_t tech, const std::string& path) {
    if (!main_hooks().create_new(tech, false, path)) return nullptr;
    // The window just made is the active one; from here on it is named.
    QPointer<TChild_ExpF> w = Exp_Window(G().Active_Slot);
    if (!w) return nullptr;
    const int16_t slot = w->Slot;
    if (!Load_Data_File(*w, path)) {
        Discard_New_Window(slot);
        return nullptr;
    }
    return w.data();
}

// The x array, segment bounds and scales from the file's records, for every technique
// whether or not its dialog exists yet. Records the derivation refuses (a zero step or
// interval, records that do not fit the data) leave the points shown by number. `report`:
// show what was refused (a dialog's Apply reports for itself, and the load says what the
// dialog accepted but the data do not fit).
void Rebuild_From_Records(TChild_ExpF& w, bool report) {
    Set_All_Context context;
    context.Has_Ch2_Board = instrument::receiver_state().Has_Ch2_Board;
    const Run_Data_Result r = Rebuild_Run_Data(w, context);
    if (r.Sign_Panel) w.Set_Panel(2, To_Q(*r.Sign_Panel));
    if (!report) return;
    if (r.Error)
        Ui().message(Msg_Kind::Information, To_Q(*r.Error));
    else if (r.Too_Long)
        Ui().message(Msg_Kind::Information, To_Q(para_check::File_Length_Message()));
}

} // namespace

QStringList Open_Filters() {
    QStringList filters;
    for (int16_t tech : technique::window_techniques()) {
        const char* ext = technique::row(tech).extension;
        const QString caption = tech == Tech_DA
                                    ? QStringLiteral("Data Acquisition [*.DA0]")
                                    : To_Q(technique::short_name(tech)) + QStringLiteral(" files");
        filters << caption + QStringLiteral(" (") + Pattern_Pair(ext) + QStringLiteral(")");
    }
    return filters;
}

QString Save_Filter(int tech) {
    const technique::File_Type type = technique::file_type(Valid_Tech(tech) ? tech : Tech_CV);
    return QString::fromLatin1(type.Pattern.c_str()) + QStringLiteral(" (") +
           Pattern_Pair(type.Extension.c_str()) + QStringLiteral(")");
}

bool Confirm_Saves(const save_rule::Check& check) {
    switch (check.verdict) {
    case save_rule::Verdict::Write:
        return true;
    case save_rule::Verdict::Refuse:
        Ui().message(Msg_Kind::Error, Path_Text(check.text));
        return false;
    case save_rule::Verdict::Ask:
        break;
    }
    return Ui().question(Path_Text(check.text), false, QStringLiteral("Replace")) == Answer::Yes;
}

bool May_Replace(const std::string& path) {
    return Confirm_Saves(save_rule::Check_Names({path}));
}

bool Confirm_Saves(const std::vector<std::string>& names, std::vector<std::string>& agreed) {
    const save_rule::Check check = save_rule::Check_Names(names);
    agreed.clear();
    if (!Confirm_Saves(check)) return false;
    agreed = check.existing;
    return true;
}

bool May_Replace(const std::string& path, const std::vector<std::string>& agreed) {
    if (std::find(agreed.begin(), agreed.end(), path) != agreed.end()) return true;
    return May_Replace(path);
}

bool Write_File(const std::string& path, const void* data, size_t size, Msg_Kind kind) {
    std::string why;
    if (file_io::replace_file(path, data, size, why)) return true;
    Ui().message(kind, Path_Text("Cannot write the file " + path + ": " + why));
    return false;
}

bool Write_File(const std::string& path, const std::string& text, Msg_Kind kind) {
    return Write_File(path, text.data(), text.size(), kind);
}

bool Write_Export_File(const std::string& path, const std::string& text) {
    return May_Replace(path) && Write_File(path, text);
}

bool Is_Read_Only(const std::string& path) {
    // The file's own write bits (as the "read-only" attribute), whoever runs the program.
    const QFile::Permissions writable = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (!(QFile::permissions(Path_Text(path)) & writable)) return true;
    return ::access(path.c_str(), W_OK) != 0;
}

bool Data_File_In_Use(const std::string& path, int except_slot) {
    for (int slot = 0; slot < Window_Slots; ++slot) {
        if (slot == except_slot) continue;
        const TChild_ExpF* w = Exp_Window(slot);
        if (w && w->Data_Path == path) return true;
    }
    return false;
}

bool Load_Data_File(const std::string& path) {
    TChild_ExpF* w = Command_Window();
    return w && Load_Data_File(*w, path);
}

bool Load_Data_File(TChild_ExpF& window, const std::string& path) {
    App_Globals& g = G();
    TChild_ExpF* w = &window;
    // The technique dialog below fills from and applies to this window, whichever window a
    // series run makes active while its messages show.
    const Window_Hold hold(g, w);
    const int slot = w->Slot;
    // The spare window takes one file after another: each starts from a clean window.
    if (slot == App_Globals::Spare_Slot) spare_window::Reset_For_Load(*w, g, slot);

    // The reader commits nothing unless the whole file is good.
    const ecfiles::ReadResult r = ecfiles::Read_Data_File(path, *w, g, slot);
    if (!r.ok) {
        Ui().message(Msg_Kind::Error, Path_Text(r.error));
        return false;
    }
    w->setWindowTitle(QStringLiteral("CW%1 - ").arg(slot + 1) + Path_Text(path));
    for (const std::string& line : r.log)
        Log(*w, To_Q(line));
    if (r.cell_read) w->Show_Cell_Type();

    auto& ex = w->EXParameters;
    ex.File_Name = Strip_Ext(path);
    w->Data_Path = path;
    ex.Unsaved = false;
    w->Set_Data_Range();

    // The run data are rebuilt from the records; then the technique's dialog, where it
    // exists, shows the file's parameters and applies them (and reports what it refuses).
    // The data view is shown, not a transform.
    const int16_t tech = ex.Tech;
    if (tech == Tech_CA) w->CAParameters.Reg_On = 0;
    if (tech == Tech_MCCA) w->MCCAParameters.Reg_On = 0;
    const Technique_Dialog* dialog = Technique_Dialog_Of(tech);
    const bool by_dialog = dialog && dialog->SBApplyClick;
    Rebuild_From_Records(*w, !by_dialog);
    if (by_dialog) {
        // The rebuild leaves Points_Expected the last index of the data the file holds; an
        // Apply re-derives it from the records, which need not belong to those data. The
        // data are never cut or padded: when the two differ, the points stay shown by
        // number over the data's own count, so a save keeps exactly what was read.
        const int32_t held = ex.Points_Expected;
        const int32_t received = ex.Points_Received;
        if (dialog->Values_to_Label) dialog->Values_to_Label();
        dialog->SBApplyClick();
        if (ex.Points_Expected != held) {
            const int32_t derived = ex.Points_Expected;
            Show_By_Point_Number(*w, held);
            ex.Points_Received = std::min(received, held);
            // Records the dialog accepted that make another count than the data hold: said
            // once, here (a refusing Apply has said why).
            if (g.Para_OK)
                Ui().message(Msg_Kind::Information, To_Q(Points_Mismatch_Message(held, derived)));
        }
    }

    w->Has_Data = true;
    w->Auto_Scale_Y();
    w->FormShow();

    Log(*w, QStringLiteral("File load ") + Path_Text(w->Data_Path));
    Log(*w, QStringLiteral("Time of the run ") + To_Q(ex.Run_Stamp));
    Log_Peaks(*w, 0, ex.Peak_Count);
    if (tech == Tech_MCCV) Log_Peaks(*w, 127, ex.Peak_Count2);

    main_hooks().add_work_file(w->Data_Path, tech);
    w->Set_Graph_Menu();
    return true;
}

bool SaveFile_and_Add_FN_to_the_Menu(const std::string& path, Error_Shown shown) {
    TChild_ExpF* w = Command_Window();
    return w && SaveFile_and_Add_FN_to_the_Menu(*w, path, shown);
}

bool SaveFile_and_Add_FN_to_the_Menu(TChild_ExpF& window, const std::string& path,
                                     Error_Shown shown) {
    App_Globals& g = G();
    TChild_ExpF* w = &window;
    const ecfiles::WriteResult r = ecfiles::Write_Data_File(path, *w, g, w->Slot, true);
    if (!r.ok) {
        // The window stays unsaved under its old name; the old file is untouched.
        if (shown == Error_Shown::Blocking)
            Ui().message(Msg_Kind::Error, Path_Text(r.error));
        else
            Ui().message_nonblocking(Msg_Kind::Error, Path_Text(r.error));
        return false;
    }
    w->EXParameters.Unsaved = false;
    w->EXParameters.File_Name = path;
    w->Data_Path = path;
    w->setWindowTitle(QStringLiteral("CW%1 - ").arg(w->Slot + 1) + Path_Text(path));
    main_hooks().rebuild_window_menu();
    return true;
}

void Open1Click() {
    if (!main_hooks().can_have_new_window()) return;

    const TChild_ExpF* active = Exp_Window(G().Active_Slot);
    int16_t tech = active ? active->EXParameters.Tech : int16_t{Tech_CV};
    const auto& techs = technique::window_techniques();
    const auto at = std::find(techs.begin(), techs.end(), tech);
    if (at == techs.end()) tech = Tech_CV;
    const technique::File_Type type = technique::file_type(tech);

    File_Dialog_Request request;
    request.title = QStringLiteral("Open a data file");
    request.folder = Path_Text(Folders().WorkingDir);
    request.filters = Open_Filters();
    request.filter_index = at == techs.end() ? 0 : static_cast<int>(at - techs.begin());
    request.file_name = QString::fromLatin1(type.Pattern.c_str());
    request.default_suffix = QString::fromLatin1(type.Extension.c_str());
    if (!Ui().open_file(request)) return;

    const std::string path = Path_Of(request.file_name);
    if (Is_Read_Only(path)) {
        Ui().message(Msg_Kind::Information,
                     QStringLiteral("File ") + request.file_name +
                         QStringLiteral("\nThis file is set for \"read_only\"\n"
                                        "Please remove the \"read_only\" property and try again."));
        return;
    }
    if (Data_File_In_Use(path)) {
        Ui().message(Msg_Kind::Information, QStringLiteral("Data file in use"));
        return;
    }
    Folders().WorkingDir = Folder_Of(path);
    const int position = std::clamp<int>(
        request.filter_index, 0, static_cast<int>(technique::window_techniques().size()) - 1);
    // The window the file was loaded into, never one looked up again: a file that did not
    // load leaves another window active (a series run may have made its own the active one).
    if (TChild_ExpF* w = Open_In_New_Window(
            technique::window_techniques()[static_cast<size_t>(position)], path)) {
        w->Set_Panel(1, QString());
        const int16_t t = w->EXParameters.Tech;
        if (technique::has(t, technique::Second_Channel)) {
            if (w->QvsT1) w->QvsT1->setText(QStringLiteral("Channel 1"));
            if (w->QvssqrtT1) w->QvssqrtT1->setText(QStringLiteral("Channel 2"));
            if (w->Ivs1sqrtT1) w->Ivs1sqrtT1->setText(QStringLiteral("Both Channels"));
            w->Set_Graph_Menu();
        }
    }
}

void Save1Click() {
    App_Globals& g = G();
    g.Save_OK = false;
    // The window the command is given (a window closing saves itself), else the active one;
    // it is held through the save dialog, under which a series run may make its own window
    // the active one.
    QPointer<TChild_ExpF> w = Command_Window();
    if (!w || (g.Run_Active && w->Slot == g.Run_Slot)) return;
    if (!w->Has_Data) return;
    const Window_Hold hold(g, w);
    const int16_t tech = w->EXParameters.Tech;
    // A CA window in a transformed view saves its data like any other: the file holds the
    // data, never a view.
    if (!Valid_Tech(tech) || tech == Tech_SEQ) return;
    const technique::File_Type type = technique::file_type(tech);

    File_Dialog_Request request;
    request.title = QString::fromLatin1(type.Save_Title.c_str());
    request.folder = Path_Text(Folders().WorkingDir);
    request.file_name = QString::fromLatin1(type.Pattern.c_str());
    request.default_suffix = QString::fromLatin1(type.Extension.c_str());
    request.filters = {Save_Filter(tech)};
    request.overwrite_prompt = true;
    if (!Ui().save_file(request) || !w) return;

    const std::string path = Path_Of(request.file_name);
    Folders().WorkingDir = Folder_Of(path);
    if (Data_File_In_Use(path, w->Slot)) {
        Ui().message(Msg_Kind::Information, QStringLiteral("Data file in use"));
        return;
    }
    if (!SaveFile_and_Add_FN_to_the_Menu(*w, path)) return;
    main_hooks().add_work_file(path, tech);
    g.Save_OK = true;
}

void WFIle_Handler(const main_settings::Recent_Files& recent, QAction* item) {
    if (!item) return;
    // The item carries its path; its caption may have "&" doubled for the menu.
    std::string path;
    if (item->data().isValid()) {
        path = Path_Of(item->data().toString());
    } else {
        QString caption = item->text();
        caption.remove(QLatin1Char('&'));
        path = Path_Of(caption);
    }
    const auto& files = recent.Work_Files;
    size_t entry = 0;
    for (size_t i = 0; i < files.size(); ++i)
        if (files[i] == path) entry = i;
    if (Data_File_In_Use(path)) {
        Ui().message(Msg_Kind::Information, QStringLiteral("Data file in use"));
        return;
    }
    Open_In_New_Window(recent.Work_File_Types[entry], path);
}

} // namespace file_commands
