// The program's help pages (Qt's HTML subset, shipped in the program's folder) in a window of
// their own: a text browser that follows the links between the pages and hands every other
// address to the desktop.
#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>

class QTextBrowser;

class Help_Viewer : public QDialog {
    Q_OBJECT
public:
    explicit Help_Viewer(QWidget* parent = nullptr);

    // Shows the page (a local file) and brings the window forward.
    void Show_Page(const QString& path);

    // Opens an address that is not one of the local pages (a web page, mail).
    std::function<void(const QUrl&)> Open_External;

    QTextBrowser* Browser = nullptr;

private:
    void follow(const QUrl& url);
};
