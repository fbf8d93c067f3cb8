// The file overlay's set-up dialog ("File Overlay Setup"): the graph type and its file kinds,
// the source folder and its files, the base file (New), the added files (Add, Delete), the
// symbols, black-and-white, title and the frozen ranges (Apply). It works on the overlay
// window through the Overlay_Link the overlay hands it each time the overlay shows, so the
// two forms do not include each other: the overlay knows its set-up dialog, not the reverse.
#pragma once

#include "datafiles/overlay_plot.h"

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QString;

// What the set-up dialog does to the overlay window: its state, its log, its drawing, its
// Zoom Out item, and the conversion and scaling of files. While state is null there is no
// overlay and the dialog's buttons do nothing to it.
struct Overlay_Link {
    overlay::Overlay_State* state = nullptr;
    std::function<void()> clear_log;
    std::function<void(const QString& line)> log;
    std::function<void()> draw_everything;
    std::function<void()> draw_axes;
    std::function<void(bool on)> enable_zoom_out;
    // A new overlay from the base file named in the dialog.
    std::function<void()> new_overlay;
    // The data file loaded into the spare window and written as overlay file n; false when
    // it was refused. agreed: as TOverlayF::Convert_File_for_Overlay.
    std::function<bool(const std::string& data_path, int n, const std::vector<std::string>* agreed)>
        convert_file;
    // One question about the ".dao" files of several data files to become the overlay's
    // files from `first` on (TOverlayF::Confirm_Files).
    std::function<bool(const std::vector<std::string>& data_paths, int first,
                       std::vector<std::string>& agreed)>
        confirm_files;
    std::function<bool()> rescale_from_flat_base;
    std::function<bool(const std::string& dao_path)> fits_current_scale;
    std::function<void(const std::string& dao_path)> scale_from_file;
};

class TOSetopF : public QDialog {
    Q_OBJECT
public:
    explicit TOSetopF(QWidget* parent = nullptr);

    QLineEdit* TitleEd = nullptr;
    QLabel* ED_FN = nullptr;
    QListWidget* FileListBox1 = nullptr;
    // Folders of the source folder ("..", then its sub-folders); activating one enters it.
    QListWidget* DirectoryListBox1 = nullptr;
    QPushButton* FolderBt = nullptr; // chooses any folder
    QLabel* SouDir = nullptr;
    QComboBox* FilterComboBox1 = nullptr;
    QComboBox* GrphTypeCB = nullptr;
    QPushButton *NewBt = nullptr, *AddBt = nullptr, *DeleteBt = nullptr, *SBExit = nullptr,
                *ApplyBt = nullptr;
    QListWidget* ListBox1 = nullptr;
    QCheckBox* SymbolCB = nullptr;
    QLineEdit* IntEd = nullptr;
    QCheckBox* BWGraph = nullptr;
    QGroupBox* ZoomGroup = nullptr;
    QCheckBox* FreezeAxesCB = nullptr;
    QLineEdit *EdXMin = nullptr, *EdXMax = nullptr, *EdYMax = nullptr, *EdYMin = nullptr;

    // The source folder (no trailing "/" except for the root).
    std::string Folder;
    // The overlay window this dialog sets up.
    Overlay_Link Overlay;

    void FormCreate();
    void FormShow();
    void GrphTypeCBChange();
    void NewBtClick();
    void AddBtClick();
    void DeleteBtClick();
    void ApplyBtClick();
    void SymbolCBClick();
    void FreezeAxesCBClick();
    void SBExitClick();
    void Dis_File_Names();

    // The source folder: its folders and the files of the chosen kind.
    void Set_Folder(const std::string& folder);
    void Fill_Files();
    // A base file is chosen (the label is not "Not Selected").
    bool Has_Base() const;
    // The four range boxes from the overlay's ranges.
    void Fill_Range_Boxes(const overlay::Overlay_State& s);
    void Set_Min_Boxes(const overlay::Overlay_State& s);
    void Set_Max_Boxes(const overlay::Overlay_State& s);
    // New, Add and Delete, disabled while a file is converted.
    void Enable_File_Buttons(bool on);

    // The file kinds of a graph type: description and mask.
    static std::vector<std::pair<std::string, std::string>> Filters_Of(int graph_type);

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::vector<std::string> selected_files() const;
    void full_reset();
};
