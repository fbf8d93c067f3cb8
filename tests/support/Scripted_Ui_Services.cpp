/*
 * Implements the scripted UI for tests: every call first appends a Shown entry to shown, so a test
 * can read back what the code under test displayed, and then answers from a preset field.
 * Questions take answers from the front of answers and fall back to default_answer. Open and save
 * share next_file, which consumes files front to back. Folder, colour, font and printing dialogs
 * return folder or accept_dialogs, and show_modal defers to on_modal.
 */
#include "support/Scripted_Ui_Services.h"

#include <QDialog>
#include <QPrinter>

// Keeps only entries with text, so beeps and the colour, font, print and printer set-up entries,
// which record empty text, are left out.
QStringList Scripted_Ui_Services::texts() const {
    QStringList list;
    for (const auto& s : shown)
        if (!s.text.isEmpty()) list << s.text;
    return list;
}

// Counts entries by their what tag, so after two open dialogs and one save, count("open") gives 2.
int Scripted_Ui_Services::count(const QString& what) const {
    int n = 0;
    for (const auto& s : shown)
        n += s.what == what;
    return n;
}

void Scripted_Ui_Services::message(Msg_Kind kind, const QString& text, const QString&) {
    shown.push_back({QStringLiteral("message"), text, kind});
}

void Scripted_Ui_Services::message_nonblocking(Msg_Kind kind, const QString& text, const QString&) {
    shown.push_back({QStringLiteral("message"), text, kind, false});
}

Answer Scripted_Ui_Services::question(const QString& text, bool with_cancel, const QString&) {
    shown.push_back({QStringLiteral("question"), text, Msg_Kind::Information});
    Answer a = default_answer;
    if (!answers.empty()) {
        a = answers.front();
        answers.pop_front();
    }
    // A scripted Cancel for a question shown without a cancel button becomes No, so a script never
    // returns a button the caller did not offer.
    if (a == Answer::Cancel && !with_cancel) a = Answer::No;
    return a;
}

void Scripted_Ui_Services::beep() {
    shown.push_back({QStringLiteral("beep"), {}, {}});
}

bool Scripted_Ui_Services::next_file(File_Dialog_Request& request, const QString& what) {
    shown.push_back({what, request.title, Msg_Kind::Information});
    file_requests.push_back(request);
    // The hook runs after the request is recorded and before a name is taken, so it can inspect
    // file_requests and still change files.
    if (on_file_dialog) on_file_dialog();
    if (files.empty()) return false;
    const QString name = files.front();
    files.pop_front();
    // An empty queued name stands for a cancelled dialog: it is consumed, and request.file_name is
    // left as it was.
    if (name.isEmpty()) return false;
    request.file_name = name;
    return true;
}

bool Scripted_Ui_Services::open_file(File_Dialog_Request& request) {
    return next_file(request, QStringLiteral("open"));
}

bool Scripted_Ui_Services::save_file(File_Dialog_Request& request) {
    return next_file(request, QStringLiteral("save"));
}

QString Scripted_Ui_Services::choose_folder(const QString& title, const QString&) {
    shown.push_back({QStringLiteral("folder"), title, {}});
    return folder;
}

bool Scripted_Ui_Services::choose_color(QColor&) {
    shown.push_back({QStringLiteral("color"), {}, {}});
    return accept_dialogs;
}

bool Scripted_Ui_Services::choose_font(QFont&) {
    shown.push_back({QStringLiteral("font"), {}, {}});
    return accept_dialogs;
}

bool Scripted_Ui_Services::print_dialog(QPrinter& printer) {
    shown.push_back({QStringLiteral("print"), {}, {}});
    // The PDF redirection applies only to an accepted dialog; when rejected, the printer is not
    // touched.
    if (accept_dialogs && !print_to_file.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(print_to_file);
    }
    return accept_dialogs;
}

bool Scripted_Ui_Services::printer_setup(QPrinter&) {
    shown.push_back({QStringLiteral("printer_setup"), {}, {}});
    return accept_dialogs;
}

int Scripted_Ui_Services::show_modal(QDialog& dialog) {
    shown.push_back({QStringLiteral("modal"), dialog.objectName(), {}});
    // Without on_modal, every modal dialog is reported as rejected.
    if (on_modal) return on_modal(dialog);
    return QDialog::Rejected;
}
