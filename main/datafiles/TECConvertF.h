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
    QListWidget* FileListBox1 = nullptr;    // the folder's files that match the filter
    QLabel* SouDir = nullptr;               // "Source Dir:"
    QLineEdit* DirectoryListBox1 = nullptr; // the folder (read-only; "Folder..." changes it)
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
    void SBExitClick();
    void Timer1Timer();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void fill_file_list();
    void select_first();
    // Loads one file into the spare window and writes its output; false stops the
    // conversion (an output that cannot be written).
    bool convert_one(const QString& name, std::set<std::string>& written);

    QString folder_;
    std::vector<std::string> written_;
    bool done_ = false;
    int ticks_ = 0;
};
