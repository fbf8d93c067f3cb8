/*
 * A non-modal help window whose only child is a text browser without margins. Show_Page loads a
 * local file and brings the window forward. Because the browser does not open links itself, each
 * click comes to follow. There a local or schemeless target loads in the same browser, and any
 * other target goes to Open_External, if one is set.
 */
#include "workspace/Help_Viewer.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

Help_Viewer::Help_Viewer(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Help_Viewer"));
    setWindowTitle(QStringLiteral("Help on Files"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Browser = new QTextBrowser(this);
    Browser->setObjectName(QStringLiteral("Browser"));
    Browser->setAccessibleName(QStringLiteral("Help"));
    // With link opening off, anchorClicked is the only way a click changes the page.
    Browser->setOpenLinks(false);
    layout->addWidget(Browser);
    connect(Browser, &QTextBrowser::anchorClicked, this, &Help_Viewer::follow);
    QSize size(720, 600);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
}

void Help_Viewer::Show_Page(const QString& path) {
    Browser->setSource(QUrl::fromLocalFile(path));
    show();
    raise();
    activateWindow();
}

void Help_Viewer::follow(const QUrl& url) {
    // Links between the pages, and anchors within one, stay here.
    const QUrl target = Browser->source().resolved(url);
    if (target.isLocalFile() || target.scheme().isEmpty()) {
        Browser->setSource(target);
        return;
    }
    // Without an Open_External handler, a click on an outside address does nothing.
    if (Open_External) Open_External(target);
}
