// "Orvo Quorvel - EC - Convert to Text File": turns the selected data files of a folder into
// column text or Kinetra simulator files, one output per file, each file loaded into the
// hidden spare window and written from there (ec_convert.h makes the text).
//
// Shown modally by the main window's Convert to Text File, which has made the spare window;
// closing the dialog closes the spare window and gives the kept active slot back.
#pragma once

#include "datafiles/ec_convert.h"

#include <QDialog>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;

class TECConvertF : public QDialog {
    Q_OBJECT
public:
    explicit TECConvertF(QWidget* parent = nullptr);

    // ---- controls ----
    QListWidget* FileListBox1 = nullptr; // the folder's files that match the filter
    QLabel* SouDir = nullptr;            // "Source Dir:"
    // The folder: typed (Return goes to it) or chosen with "Folder...".
    QLineEdit* DirectoryListBox1 = nullptr;
    QPushButton* BBFolder = nullptr;
    QLineEdit* ED_FN = nullptr;
    QComboBox* FilterComboBox1 = nullptr;
    QGroupBox* RGDelimiter = nullptr;
    QRadioButton* RBSpace = nullptr;
    QRadioButton* RBComma = nullptr;
    QRadioButton* RBTab = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QCheckBox* CBSingleColumn = nullptr;
    QCheckBox* CBYDataOnly = nullptr;
    QCheckBox* CBParameters = nullptr; // "Data Only"
    QCheckBox* CB_skip = nullptr;
    QSpinBox* SE_Skip = nullptr;
    QCheckBox* CB_Kinetra = nullptr;
    QPushButton* BBTOConvert = nullptr;
    QPushButton* SBExit = nullptr;
    QPushButton* BBTOHelp = nullptr;
    QProgressBar* Gauge1 = nullptr;
    QLabel* Status = nullptr;
    QTimer* Timer1 = nullptr; // 1 s

    // The folder whose files are listed (and where the outputs go).
    QString Folder() const { return folder_; }
    void Set_Folder(const QString& folder);
    // The choices as the conversion reads them.
    ec_convert::Options Options() const;
    // The paths written by the last conversion, in order.
    const std::vector<std::string>& Written() const { return written_; }

public slots:
    void FormShow();
    void FormClose();
    void BBTOConvertClick();
    void FileListBox1DblClick();
    void CBSingleColumnClick();
    void CBYDataOnlyClick();
    void CB_skipClick();
    void CB_KinetraClick();
    void FilterComboBox1Change();
    void DirectoryListBox1Change();
    void BBFolderClick();
    // Return in "Source Dir": the folder typed is gone to (nothing is converted).
    void DirectoryListBox1Return();
    // Return in "Source File name(s)": a folder typed is gone to; a name or a pattern
    // ("*.CV0") selects the files of the list it names (nothing is converted).
    void ED_FNReturn();
    void SBExitClick();
    void Timer1Timer();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    // Return in the two fields does what the field says, never the default button.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill_file_list();
    void select_first();
    // What became of one file of a conversion.
    enum class Converted {
        Written,
        Skipped,     // refused on reading or by the Kinetra format (its message shown)
        Not_Written, // its output may not be replaced (the user's word or a refusal)
        Failed,      // its output could not be written: the conversion stops
    };
    // Loads one file into the spare window and writes its output; agreed: the outputs the
    // user agreed to replace when the conversion started.
    Converted convert_one(const QString& name, std::set<std::string>& written,
                          const std::vector<std::string>& agreed);

    QString folder_;
    std::vector<std::string> written_;
    bool done_ = false;
    int ticks_ = 0;
};
