/*
 * An engineering test dialog: it logs the receiver's raw samples, shows and edits command files,
 * and sends a command list to the instrument. FormShow sets the receiver's Eng_Display flag, sets
 * layout 0 and starts a one-second timer; List_Line, reached through the eng_list_line notice,
 * appends each sample to Memo1. Edit1 names a list file; reading it fills ListBox1 with command
 * file names, and choosing one loads its text into Memo3 for editing and saving. Send checks the
 * whole list and only then sends its files through link_hooks. FormClose, run on close and on
 * hide, clears the flag and stops the timer.
 */
#include "instrument/TEng_TestF.h"
#include "datafiles/File_Commands.h"

#include "instrument/Run_Gate_Refusal.h"
#include "instrument/command_catalog.h"
#include "instrument/link_hooks.h"
#include "instrument/manual_io.h"
#include "instrument/receiver.h"
#include "records/app_globals.h"
#include "records/file_io.h"
#include "records/outside_file.h"
#include "workspace/App_Forms.h"
#include "workspace/Form_Parts.h"
#include "workspace/Qt_Text.h"
#include "workspace/Ui_Services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

TEng_TestF* Eng_TestF() {
    return Forms().Eng_TestF;
}

namespace {

// Through the program's own writer (a temporary file with a short name of its own, renamed
// over the file), so that any name the file system takes is written again.
// A failure is shown as "Cannot write the file <path>: <the system's reason>".
bool write_text(const QString& path, const QString& text) {
    // Written as Latin-1 bytes, the same mapping ListBox1Click reads with, so a command file
    // loaded and saved unchanged keeps its bytes.
    const QByteArray bytes = text.toLatin1();
    std::string why;
    if (file_io::replace_file(Path_Of(path), bytes.constData(), static_cast<size_t>(bytes.size()),
                              why))
        return true;
    Ui().message(Msg_Kind::Error, QStringLiteral("Cannot write the file ") + path +
                                      QStringLiteral(": ") + To_Q(why));
    return false;
}

} // namespace

// Memo1 is the sample log (Save Data writes it), Memo3 the chosen command file's text (Save Text
// writes it).
TEng_TestF::TEng_TestF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Eng_TestF"));
    setWindowTitle(QStringLiteral("Eng_TestF"));
    auto* columns = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    columns->addLayout(left, 1);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setPlainText(QStringLiteral("This is a test line"));
    left->addWidget(Memo1, 2);

    auto* file_row = new QGridLayout;
    Edit1 = new QLineEdit(QStringLiteral("*.pelmo"), this);
    Add_Caption_Row(file_row, 0, "Edit1", QStringLiteral("&List file"), Edit1);
    Bt_Browse = new QPushButton(QStringLiteral("&Browse..."), this);
    Bt_Browse->setObjectName(QStringLiteral("Bt_Browse"));
    // Return in the list file's field reads the list typed (editingFinished), never browses.
    Bt_Browse->setAutoDefault(false);
    file_row->addWidget(Bt_Browse, 0, 2);
    left->addLayout(file_row);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    auto* list_caption = new QLabel(QStringLiteral("Co&mmand files"), this);
    list_caption->setBuddy(ListBox1);
    left->addWidget(list_caption);
    left->addWidget(ListBox1, 1);

    auto* options = new QHBoxLayout;
    CB_Auto_Delete = new QCheckBox(QStringLiteral("&Auto Delete"), this);
    CB_Auto_Delete->setObjectName(QStringLiteral("CB_Auto_Delete"));
    options->addWidget(CB_Auto_Delete);
    ENG_CB = new QComboBox(this);
    ENG_CB->setObjectName(QStringLiteral("ENG_CB"));
    ENG_CB->addItems({QStringLiteral("16 bit data"), QStringLiteral("24 bit data")});
    auto* layout_caption = new QLabel(QStringLiteral("La&yout"), this);
    layout_caption->setBuddy(ENG_CB);
    options->addWidget(layout_caption);
    options->addWidget(ENG_CB);
    left->addLayout(options);

    auto* buttons = new QHBoxLayout;
    Bt_Save_Data = Add_Button(buttons, this, "Bt_Save_Data", QStringLiteral("Save &Data"));
    Bt_Save_Text = Add_Button(buttons, this, "Bt_Save_Text", QStringLiteral("Save &Text"));
    Bt_Send = Add_Button(buttons, this, "Bt_Send", QStringLiteral("&Send"));
    Bt_Close = Add_Button(buttons, this, "Bt_Close", QStringLiteral("&Close"));
    left->addLayout(buttons);

    Memo3 = new QPlainTextEdit(this);
    Memo3->setObjectName(QStringLiteral("Memo3"));
    Memo3->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Memo3->setPlainText(QStringLiteral("Text File"));
    columns->addWidget(Memo3, 1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Only started by FormShow; each tick may trim the log (Timer1Timer).
    Timer1->setInterval(1000);

    connect(Edit1, &QLineEdit::editingFinished, this, &TEng_TestF::Edit1Change);
    connect(Bt_Browse, &QPushButton::clicked, this, &TEng_TestF::Bt_BrowseClick);
    // The line chosen with the mouse or the keyboard is the file shown and saved.
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { ListBox1Click(); });
    connect(Bt_Save_Text, &QPushButton::clicked, this, &TEng_TestF::Bt_Save_TextClick);
    connect(Bt_Save_Data, &QPushButton::clicked, this, &TEng_TestF::Bt_Save_DataClick);
    connect(Bt_Send, &QPushButton::clicked, this, &TEng_TestF::Bt_SendClick);
    // Close goes through close(), so closeEvent runs FormClose.
    connect(Bt_Close, &QPushButton::clicked, this, &QDialog::close);
    connect(ENG_CB, &QComboBox::currentIndexChanged, this, &TEng_TestF::ENG_CBChange);
    connect(Timer1, &QTimer::timeout, this, &TEng_TestF::Timer1Timer);
}

void TEng_TestF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (Opens(event)) FormShow();
}

// Both a close and a hide run FormClose; running it twice only clears a flag and stops a timer
// again.
void TEng_TestF::closeEvent(QCloseEvent* event) {
    FormClose();
    QDialog::closeEvent(event);
}

void TEng_TestF::hideEvent(QHideEvent* event) {
    if (Closes(event)) FormClose();
    QDialog::hideEvent(event);
}

// The receiver's layout is set explicitly because setCurrentIndex(0) emits no change when the
// combo already shows index 0, so ENG_CBChange would not run.
void TEng_TestF::FormShow() {
    instrument::receiver_state().Eng_Display = true;
    ENG_CB->setCurrentIndex(0);
    instrument::receiver_state().eng_layout = 0;
    Timer1->start();
}

void TEng_TestF::FormClose() {
    instrument::receiver_state().Eng_Display = false;
    Timer1->stop();
}

// The combo's index is the layout number: 0 for "16 bit data", 1 for "24 bit data".
void TEng_TestF::ENG_CBChange(int index) {
    instrument::receiver_state().eng_layout = static_cast<int16_t>(index);
}

// One sample per line, e.g. List_Line(3, -120) appends "3, -120".
void TEng_TestF::List_Line(int32_t index, int32_t value) {
    Memo1->appendPlainText(QStringLiteral("%1, %2").arg(index).arg(value));
}

// On failure the error is shown and lines is left as it was; on success its old content is
// replaced by each list line's text.
bool TEng_TestF::read_list(std::vector<std::string>& lines) {
    manual_io::Command_List list =
        manual_io::Read_Command_List_File(file_commands::Path_Of(Edit1->text()));
    if (!list.ok) {
        Ui().message(Msg_Kind::Error, QStringLiteral("Cannot read the list file ") + Edit1->text() +
                                          QStringLiteral(": ") + To_Q(list.error));
        return false;
    }
    lines.clear();
    for (manual_io::List_Line& line : list.lines)
        lines.push_back(std::move(line.Text));
    return true;
}

// The list is cleared first, so a list file that cannot be read leaves it empty rather than stale.
void TEng_TestF::Edit1Change() {
    ListBox1->clear();
    std::vector<std::string> lines;
    if (!read_list(lines)) return;
    for (const std::string& line : lines)
        ListBox1->addItem(Path_Text(line)); // a command file's name
}

// The dialog opens on the name in the field; cancelling changes nothing.
void TEng_TestF::Bt_BrowseClick() {
    File_Dialog_Request request;
    request.title = QStringLiteral("Command list");
    request.filters = {QStringLiteral("Command lists (*.pelmo)")};
    request.file_name = Edit1->text();
    if (!Ui().open_file(request)) return;
    Edit1->setText(request.file_name);
    Edit1Change();
}

// The selected file and the Save button's caption change only after a successful read, so after a
// failed read they still point at the earlier file.
void TEng_TestF::ListBox1Click() {
    QListWidgetItem* item = ListBox1->currentItem();
    if (!item) return;
    std::string text, why;
    const outside::Status status = outside::Read_Whole_File(file_commands::Path_Of(item->text()),
                                                            manual_io::Max_Shown_File, text, &why);
    if (status != outside::Status::Ok) {
        Ui().message(Msg_Kind::Error, QStringLiteral("Cannot read ") + item->text() +
                                          QStringLiteral(": ") +
                                          To_Q(outside::Status_Text(status, why)));
        return;
    }
    selected_file_ = item->text();
    // fromLatin1 maps each byte to one character, so a file of any bytes loads.
    Memo3->setPlainText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    Bt_Save_Text->setText(QStringLiteral("Save ") + item->text());
}

// Nothing is written before a file has been loaded; what is written is Memo3's present, possibly
// edited, text.
void TEng_TestF::Bt_Save_TextClick() {
    if (selected_file_.isEmpty()) return;
    write_text(selected_file_, Memo3->toPlainText());
}

void TEng_TestF::Bt_Save_DataClick() {
    File_Dialog_Request request;
    request.title = QStringLiteral("Save Data");
    if (!Ui().save_file(request)) return;
    write_text(request.file_name, Memo1->toPlainText());
}

// The list is read anew from the field's present text, not from ListBox1, which only changes when
// the field's editing finishes.
void TEng_TestF::Bt_SendClick() {
    // A list may switch the cell on or load a waveform: never beside a run in hand (its
    // start waiting for the trigger included).
    if (Refused_While_Run_In_Hand(Msg_Kind::Warning)) return;
    Memo1->clear();
    const manual_io::Command_List list =
        manual_io::Read_Command_List_File(file_commands::Path_Of(Edit1->text()));
    if (!list.ok) {
        Ui().message(Msg_Kind::Error, QStringLiteral("Cannot read the list file ") + Edit1->text() +
                                          QStringLiteral(": ") + To_Q(list.error));
        return;
    }
    // Without the link form the send ends silently, after the log was already cleared.
    if (!Forms().LX_LinkF) return;
    // The whole list is checked first: a command file that would not go out stops it all,
    // so no part of a sequence of commands reaches the instrument without the rest.
    const manual_io::List_Check check =
        manual_io::Check_Command_List(list.lines, instrument::Instr().Slot_Table);
    if (!check.Error.empty()) {
        Ui().message(Msg_Kind::Error, Path_Text(check.Error)); // may name a command file
        return;
    }
    // Only the lines the check approved go out, in the order it gives them.
    for (const std::string& line : check.Send)
        link_hooks().send_file(line, false);
}

// When Needs_Trim allows it, the oldest lines are removed so that Trim_Keep remain: with 1200
// lines and Trim_Keep 1000 the cursor moves 200 blocks from the start, selecting the first 200
// lines with their line ends, and removing them leaves the last 1000.
void TEng_TestF::Timer1Timer() {
    if (!CB_Auto_Delete->isChecked()) return;
    const int lines = Memo1->document()->blockCount();
    if (!manual_io::Needs_Trim(static_cast<size_t>(lines))) return;
    QTextCursor cursor(Memo1->document());
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor,
                        lines - static_cast<int>(manual_io::Trim_Keep));
    cursor.removeSelectedText();
}
