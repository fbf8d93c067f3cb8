// UI services for tests: records every text shown and returns preset answers, so that
// nothing blocks offscreen.
#pragma once

#include "workspace/Ui_Services.h"

#include <QStringList>
#include <deque>
#include <functional>

class Scripted_Ui_Services : public Ui_Services {
public:
    struct Shown {
        QString what; // "message", "question", "beep", "open", "save", …
        QString text;
        Msg_Kind kind = Msg_Kind::Information;
        bool blocking = true; // false: message_nonblocking
    };

    Scripted_Ui_Services() { Set_Ui(this); }
    ~Scripted_Ui_Services() override { Set_Ui(nullptr); }

    // Answers given to questions in order; when none is left, default_answer.
    std::deque<Answer> answers;
    Answer default_answer = Answer::No;
    // File names returned by the open and save dialogs in order; empty: cancelled.
    std::deque<QString> files;
    QString folder;              // returned by choose_folder
    bool accept_dialogs = false; // colour, font, print, printer set-up
    // When set, an accepted print dialog sends the job to this PDF file.
    QString print_to_file;
    // Called for show_modal; returns the dialog's result (default: rejected).
    std::function<int(QDialog&)> on_modal;
    // Called while an open or save dialog is showing, before it answers.
    std::function<void()> on_file_dialog;

    std::vector<Shown> shown;
    std::vector<File_Dialog_Request> file_requests;

    QStringList texts() const;
    int count(const QString& what) const;
    void clear() {
        shown.clear();
        file_requests.clear();
    }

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

private:
    bool next_file(File_Dialog_Request& request, const QString& what);
};
