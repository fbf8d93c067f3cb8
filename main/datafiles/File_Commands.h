// The main window's commands that connect experiment windows with data files: File › Open
// (F3), File › Save (F4), the recent-file items of the File menu, and the two routines every
// other part uses to put a data file into a window (Load_Data_File) and to write a window to
// a file (SaveFile_and_Add_FN_to_the_Menu), each given the window it works on.
//
// TMainForm's slots Open1Click, Save1Click and WFIle_Handler call these; what they ask of the
// main window (a new window, the recent files, the Window menu) goes through main_hooks().
// Every message and file dialog goes through Ui().
//
// Paths are the file system's bytes (std::string): the dialogs' names are converted with
// QFile::encodeName, and the recent-file items carry their path as the item's data, so a
// path with "&" or any other character opens the file it names.
#pragma once

#include "records/save_rule.h"
#include "workspace/Qt_Text.h"
#include "workspace/Ui_Services.h"

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

class QAction;
class TChild_ExpF;

namespace main_settings {
struct Recent_Files;
}

namespace file_commands {

// The open dialog's filters, one per technique in the order of technique::window_techniques() ("CV
// files
// (*.CV0 *.cv0)" … "Data Acquisition [*.DA0] (*.DA0 *.da0)"); each also matches the
// lower-case extension, since Linux file names are case-sensitive.
QStringList Open_Filters();
// The save dialog's filter of a technique: its pattern, also in lower case.
QString Save_Filter(int tech);

// A chosen path as the file system's bytes, and back as text for captions and messages
// (workspace/Qt_Text.h).
using ::Path_Of;
using ::Path_Text;

// What the rule for the program's own saves decided (records/save_rule.h), carried out: a
// refusal is shown, a question (Yes: replace, No: write nothing) asked. True when the saves
// may go ahead.
bool Confirm_Saves(const save_rule::Check& check);
// The same for one file the program names itself (an export, an overlay file).
bool May_Replace(const std::string& path);
// Work over several files the program names itself (a conversion of several data files,
// overlay files of several data files) asks once, before anything is written: the names it
// will write are checked together (save_rule::Check_Names) and the decision carried out as
// above. True when the work may go ahead; agreed then holds the names that exist and that
// the user agreed to replace, for this work only.
bool Confirm_Saves(const std::vector<std::string>& names, std::vector<std::string>& agreed);
// One save of such work: a name among agreed goes ahead; any other (a file that turned up
// since the question, or a name it did not foresee) is decided on its own, as May_Replace.
bool May_Replace(const std::string& path, const std::vector<std::string>& agreed);

// Writes the bytes to path whole through a temporary file (records/file_io.h); on failure
// shows "Cannot write the file <path>: <reason>" as kind (a warning where the work goes on
// without the file). False when it was not written.
bool Write_File(const std::string& path, const void* data, size_t size,
                Msg_Kind kind = Msg_Kind::Error);
bool Write_File(const std::string& path, const std::string& text, Msg_Kind kind = Msg_Kind::Error);

// Writes an exported text file whole through a temporary file (a failure leaves the old file,
// or none, never a part); on failure shows "Cannot write the file <path>: <reason>". The
// program names exports itself: an existing file is replaced only after the user's "yes"
// (May_Replace); false when it was not.
bool Write_Export_File(const std::string& path, const std::string& text);

// The file has no write permission for anyone, or the program may not write it.
bool Is_Read_Only(const std::string& path);
// An experiment window (slots 0..5) other than except_slot holds this Data_Path (compared
// exactly, letter case included).
bool Data_File_In_Use(const std::string& path, int except_slot = -1);

// Puts the file into `window`: read (refused files leave the window as it was,
// with the reader's message), caption, names, the technique dialog's values-to-controls and
// Apply that rebuild the x array and axes, the plot, the log lines and peak lists, and the
// recent files. False when the file was refused. The window is held while its technique
// dialog fills from it and applies (records/command_window.h). The form without a window
// loads into the command's window (Command_Window(): the held one, else the active one).
bool Load_Data_File(TChild_ExpF& window, const std::string& path);
bool Load_Data_File(const std::string& path);

// Writes `window` (without it: the command's window, Command_Window()) to path. Only once the file
// is safely written are Unsaved cleared, File_Name, Data_Path and the caption set and the Window
// menu rebuilt; a failed write shows its error and changes nothing. Returns whether the file was
// written. Error_Shown::Without_Blocking shows the error without a modal loop (the receiver's timer
// saves a series' runs and must not wait for the user).
enum class Error_Shown { Blocking, Without_Blocking };
bool SaveFile_and_Add_FN_to_the_Menu(TChild_ExpF& window, const std::string& path,
                                     Error_Shown shown = Error_Shown::Blocking);
bool SaveFile_and_Add_FN_to_the_Menu(const std::string& path,
                                     Error_Shown shown = Error_Shown::Blocking);

// File › Open: a new window for the chosen file, refused for read-only files and files
// open in another window.
void Open1Click();

// File › Save: the save dialog for the command's window (the window a closing or a run start
// asks to save, else the active one), held until the file is written; G().Save_OK tells
// whether it was. The running window is refused.
void Save1Click();

// A recent-file item of the File menu was clicked; recent: the main window's recent files,
// which give the item's technique.
void WFIle_Handler(const main_settings::Recent_Files& recent, QAction* item);

} // namespace file_commands
