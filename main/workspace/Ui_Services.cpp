/*
 * Routes every message, question, beep and dialog through one replaceable service object. Ui()
 * returns the services installed with Set_Ui, or else a Qt_Ui_Services built on first use. The Qt
 * methods parent their dialogs on the active window and use App_Title for empty titles. Open and
 * save share run_file_dialog, which copies the request into a QFileDialog and sizes it with
 * Size_File_Dialog. It writes the chosen path and filter back only on acceptance.
 */
#include "workspace/Ui_Services.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>

namespace {

// Not owned here; while null, Ui() hands out the Qt implementation.
Ui_Services* installed = nullptr;

QWidget* parent_window() {
    // May be null when no application window is active; dialogs are then shown without a parent.
    return QApplication::activeWindow();
}

QMessageBox::Icon icon_of(Msg_Kind kind) {
    switch (kind) {
    case Msg_Kind::Warning:
        return QMessageBox::Warning;
    case Msg_Kind::Error:
        return QMessageBox::Critical;
    case Msg_Kind::Information:
        break;
    }
    return QMessageBox::Information;
}

QString title_or_app(const QString& title) {
    return title.isEmpty() ? App_Title() : title;
}

// The request is in and out: file_name and filter_index are written back only when a file is
// accepted; on cancel the request stays as given and false is returned.
bool run_file_dialog(File_Dialog_Request& request, QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent_window(), request.title, request.folder);
    dialog.setAcceptMode(mode);
    // Opening needs an existing file; saving accepts any name, including a new one.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    if (!request.overwrite_prompt) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilters(request.filters);
    // An out-of-range filter_index, such as 3 with two filters or −1, is ignored and the dialog
    // keeps its own default.
    if (request.filter_index >= 0 && request.filter_index < request.filters.size())
        dialog.selectNameFilter(request.filters.at(request.filter_index));
    if (!request.default_suffix.isEmpty()) dialog.setDefaultSuffix(request.default_suffix);
    if (!request.file_name.isEmpty()) dialog.selectFile(request.file_name);
    Size_File_Dialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    request.file_name = dialog.selectedFiles().constFirst();
    // indexOf gives −1 when the chosen filter text is not in the list, and the caller's index is
    // then kept.
    const int index = request.filters.indexOf(dialog.selectedNameFilter());
    if (index >= 0) request.filter_index = index;
    return true;
}

} // namespace

QString App_Title() {
    return QStringLiteral("Quorvel");
}

Ui_Services& Ui() {
    // Built on the first call and kept for the program's lifetime, so Set_Ui(nullptr) always has
    // it to fall back on.
    static Qt_Ui_Services qt_services;
    return installed ? *installed : qt_services;
}

void Set_Ui(Ui_Services* services) {
    installed = services;
}

void Qt_Ui_Services::message(Msg_Kind kind, const QString& text, const QString& title) {
    QMessageBox box(icon_of(kind), title_or_app(title), text, QMessageBox::Ok, parent_window());
    box.exec();
}

void Qt_Ui_Services::message_nonblocking(Msg_Kind kind, const QString& text, const QString& title) {
    auto* box =
        new QMessageBox(icon_of(kind), title_or_app(title), text, QMessageBox::Ok, parent_window());
    // The box outlives this call, so it deletes itself when closed; open() returns at once instead
    // of waiting for the answer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

Answer Qt_Ui_Services::question(const QString& text, bool with_cancel, const QString& title) {
    auto buttons = QMessageBox::Yes | QMessageBox::No;
    if (with_cancel) buttons |= QMessageBox::Cancel;
    QMessageBox box(QMessageBox::Question, title_or_app(title), text, buttons, parent_window());
    box.setEscapeButton(with_cancel ? QMessageBox::Cancel : QMessageBox::No);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        // Any other result, such as closing the box, gives the same answer as the escape button
        // set above.
        return with_cancel ? Answer::Cancel : Answer::No;
    }
}

void Qt_Ui_Services::beep() {
    QApplication::beep();
}

bool Qt_Ui_Services::open_file(File_Dialog_Request& request) {
    return run_file_dialog(request, QFileDialog::AcceptOpen);
}

bool Qt_Ui_Services::save_file(File_Dialog_Request& request) {
    return run_file_dialog(request, QFileDialog::AcceptSave);
}

QString Qt_Ui_Services::choose_folder(const QString& title, const QString& start) {
    QFileDialog dialog(parent_window(), title, start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    Size_File_Dialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}

QSize File_Dialog_First_Size(const QSize& available) {
    const QSize wanted(800, 520);
    if (!available.isValid() || available.isEmpty()) return wanted;
    // Example: 1280×720 available gives a bound of 1152×648, so the full 800×520 fits; 800×500
    // available gives 720×450, which is used instead.
    return wanted.boundedTo(available * 9 / 10);
}

void Size_File_Dialog(QFileDialog& dialog) {
    const QScreen* screen = parent_window() ? parent_window()->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    // Prefers the active window's screen, then the primary one; with neither, the empty size
    // yields the full 800×520.
    dialog.resize(File_Dialog_First_Size(screen ? screen->availableGeometry().size() : QSize()));
}

bool Qt_Ui_Services::choose_color(QColor& color) {
    const QColor chosen = QColorDialog::getColor(color, parent_window());
    if (!chosen.isValid()) return false;
    color = chosen;
    return true;
}

bool Qt_Ui_Services::choose_font(QFont& font) {
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent_window());
    if (ok) font = chosen;
    return ok;
}

bool Qt_Ui_Services::print_dialog(QPrinter& printer) {
    QPrintDialog dialog(&printer, parent_window());
    return dialog.exec() == QDialog::Accepted;
}

bool Qt_Ui_Services::printer_setup(QPrinter& printer) {
    QPageSetupDialog dialog(&printer, parent_window());
    return dialog.exec() == QDialog::Accepted;
}

int Qt_Ui_Services::show_modal(QDialog& dialog) {
    return dialog.exec();
}
