/*
 * The help dialog is a read-only rich-text view with a one-entry context menu for printing. Each
 * showing reloads the page from Help_File, which main also uses to report the page it found. Print
 * asks for a printer through the Ui services and prints the view's current contents.
 */
#include "TREF.h"

#include "records/platform_paths.h"
#include "workspace/Ui_Services.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPrinter>
#include <QTextBrowser>
#include <QVBoxLayout>

TREF::TREF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("REF"));
    setWindowTitle(QStringLiteral("Help"));
    resize(560, 480);
    auto* layout = new QVBoxLayout(this);
    RichEdit1 = new QTextBrowser(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    // Clicking a link in the page does not navigate the view away from it.
    RichEdit1->setOpenLinks(false);
    layout->addWidget(RichEdit1);
    Print1 = new QAction(QStringLiteral("Print"), this);
    Print1->setObjectName(QStringLiteral("Print1"));
    RichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(RichEdit1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction(Print1);
        menu.exec(RichEdit1->viewport()->mapToGlobal(at));
    });
    connect(Print1, &QAction::triggered, this, &TREF::Print1Click);
    addAction(Print1);
}

// Turns the path from platform::Program_File, given as local 8-bit file-name bytes, into a
// QString.
QString TREF::Help_File() {
    return QFile::decodeName(
        QByteArray::fromStdString(platform::Program_File("Help_Orvo_Update.html")));
}

// Reloading on every show picks up a changed page without restarting.
void TREF::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TREF::FormShow() {
    QFile file(Help_File());
    // Without the page the view keeps what it shows.
    if (!file.open(QIODevice::ReadOnly)) return;
    // The page is ours and small; a stray huge file is not read whole.
    const QByteArray page = file.read(1 << 20);
    // The bytes read are taken as UTF-8.
    RichEdit1->setHtml(QString::fromUtf8(page));
}

// A cancelled print dialog prints nothing; the document name is set only once a printer has been
// chosen.
void TREF::Print1Click() {
    QPrinter printer;
    if (!Ui().print_dialog(printer)) return;
    printer.setDocName(QStringLiteral("Upload Help Document"));
    RichEdit1->print(&printer);
}
