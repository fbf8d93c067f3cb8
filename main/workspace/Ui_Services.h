// Every message box, question, beep, file/folder/colour/font/print dialog and modal show
// of the program goes through Ui(). The Qt implementation shows real dialogs; tests
// install a scripted one that records texts and returns preset answers.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

class QDialog;
class QFileDialog;
class QSize;
class QPrinter;
class QWidget;

enum class Msg_Kind { Information, Warning, Error };
enum class Answer { Yes, No, Cancel };

// In and out of the open and save dialogs.
struct File_Dialog_Request {
    QString title;
    QString folder;       // initial folder
    QString file_name;    // initial name in, chosen path out
    QStringList filters;  // "CV files (*.CV0 *.cv0)"
    int filter_index = 0; // 0-based position in filters, in and out
    QString default_suffix;
    bool overwrite_prompt = true; // save only
};

class Ui_Services {
public:
    virtual ~Ui_Services() = default;

    // A message with one OK button; returns when dismissed.
    virtual void message(Msg_Kind kind, const QString& text, const QString& title = {}) = 0;
    // The same, shown without blocking the caller (for timer handlers).
    virtual void message_nonblocking(Msg_Kind kind, const QString& text,
                                     const QString& title = {}) = 0;
    // Yes/No, or Yes/No/Cancel with with_cancel. Closing the box counts as No (Cancel
    // when offered).
    virtual Answer question(const QString& text, bool with_cancel, const QString& title = {}) = 0;
    virtual void beep() = 0;

    virtual bool open_file(File_Dialog_Request& request) = 0;
    virtual bool save_file(File_Dialog_Request& request) = 0;
    // Empty when cancelled.
    virtual QString choose_folder(const QString& title, const QString& start) = 0;
    virtual bool choose_color(QColor& color) = 0;
    virtual bool choose_font(QFont& font) = 0;
    virtual bool print_dialog(QPrinter& printer) = 0;
    virtual bool printer_setup(QPrinter& printer) = 0;
    // Shows a form modally and returns its result code.
    virtual int show_modal(QDialog& dialog) = 0;
};

// The services in use: Qt's unless a test installed others.
Ui_Services& Ui();
// Installs services (nullptr restores the Qt ones). The caller keeps ownership.
void Set_Ui(Ui_Services* services);

// The Qt implementation.
class Qt_Ui_Services : public Ui_Services {
public:
    void message(Msg_Kind kind, const QString& text, const QString& title) override;
    void message_nonblocking(Msg_Kind kind, const QString& text, const QString& title) override;
    Answer question(const QString& text, bool with_cancel, const QString& title) override;
    void beep() override;
    bool open_file(File_Dialog_Request& request) override;
    bool save_file(File_Dialog_Request& request) override;
    QString choose_folder(const QString& title, const QString& start) override;
    bool choose_color(QColor& color) override;
    bool choose_font(QFont& font) override;
    bool print_dialog(QPrinter& printer) override;
    bool printer_setup(QPrinter& printer) override;
    int show_modal(QDialog& dialog) override;
};

// The first size of Qt's own file dialogs: wide and tall enough for the name, size, type and
// date columns of the detail view and a dozen files, within 9/10 of the available screen area.
QSize File_Dialog_First_Size(const QSize& available);
// Gives a file dialog that first size on the screen it opens on.
void Size_File_Dialog(QFileDialog& dialog);

// The application's name as shown in message-box titles.
QString App_Title();
