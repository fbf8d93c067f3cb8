// The engineering window ("Eng_TestF", Ctrl+Alt+Shift in the link dialog's log): sends the
// command files named in a "*.pelmo" list and lists the instrument's data packets. While it
// shows, the receiver lists every packet here; a run in progress still stores its own.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTimer;

class TEng_TestF : public QDialog {
    Q_OBJECT
public:
    explicit TEng_TestF(QWidget* parent = nullptr);

    // ---- controls ----
    QPlainTextEdit* Memo1 = nullptr; // the data log
    QLineEdit* Edit1 = nullptr;      // the list file
    QPushButton* Bt_Browse = nullptr;
    QListWidget* ListBox1 = nullptr; // the list's lines
    QCheckBox* CB_Auto_Delete = nullptr;
    QPushButton* Bt_Save_Data = nullptr;
    QPushButton* Bt_Save_Text = nullptr;
    QPushButton* Bt_Send = nullptr;
    QPushButton* Bt_Close = nullptr;
    QComboBox* ENG_CB = nullptr;     // "16 bit data", "24 bit data"
    QPlainTextEdit* Memo3 = nullptr; // the chosen command file's text
    QTimer* Timer1 = nullptr;        // 1 s

    // The receiver's packet listing: one line "index, value".
    void List_Line(int32_t index, int32_t value);

public slots:
    void FormShow();
    void FormClose();
    // The list box filled from the file named in Edit1; a message when it cannot be read.
    void Edit1Change();
    void Bt_BrowseClick();
    void ListBox1Click();
    void Bt_Save_TextClick();
    void Bt_Save_DataClick();
    // Sends each line that names a built-in command or an existing command file; refused
    // during a run (the records would go out between the run's own).
    void Bt_SendClick();
    void ENG_CBChange(int index);
    void Timer1Timer();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The lines of the list file named in Edit1; false, with a message, when it cannot be read.
    bool read_list(std::vector<std::string>& lines);
    QString selected_file_;
};

// The one instance of the program (the form registry's), or null.
TEng_TestF* Eng_TestF();
