// The help viewer: the help page "Help_Orvo_Update.html" from the program's folder (once
// installed, from the program's data folder) in a read-only rich-text view (Qt's HTML
// subset), printable from its context menu.
#pragma once

#include <QDialog>

class QAction;
class QTextBrowser;

class TREF : public QDialog {
    Q_OBJECT
public:
    explicit TREF(QWidget* parent = nullptr);

    // The help page's path: in the program's folder, else in the installed data folder.
    static QString Help_File();

    QTextBrowser* RichEdit1 = nullptr;
    QAction* Print1 = nullptr;

public slots:
    void FormShow();
    void Print1Click();

protected:
    void showEvent(QShowEvent* event) override;
};
