// The port dialog: "Comm - Port", a list of the four ports and OK.
#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

class TCommPortF : public QDialog {
    Q_OBJECT
public:
    explicit TCommPortF(QWidget* parent = nullptr);

    std::function<void(int)> Port_Chosen; // 1..4
    std::function<void()> Reconnect;      // OK

    QLabel* Label1 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QPushButton* BitBtn1 = nullptr;

public slots:
    void ListBox1Click();
    void BitBtn1Click();
};
