// The About box: the program's title and version banner, a link to the help viewer and OK.
#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

class TAboutF : public QDialog {
    Q_OBJECT
public:
    explicit TAboutF(QWidget* parent = nullptr);

    std::function<void()> Show_Help;

    QLabel* ProductName = nullptr;
    QLabel* Panel2 = nullptr; // the banner
    QLabel* Label1 = nullptr; // "Help File"
    QPushButton* OKButton = nullptr;

public slots:
    void Label1Click();

protected:
    void showEvent(QShowEvent* event) override;
};
