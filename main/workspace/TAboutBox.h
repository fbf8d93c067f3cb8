// "About": the program's version with the link library's and the instrument firmware's,
// which the link dialog writes into CommVer and ECECVer.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QLabel *ProgramIcon = nullptr, *ProductName = nullptr, *CommVer = nullptr, *ECECVer = nullptr,
           *Label1 = nullptr, *Copyright = nullptr, *Comments = nullptr;
    QPushButton* OKButton = nullptr;

    static const char* const Product_Text;

public slots:
    void FormCreate();
    // The link label: the product's web page.
    void Label1Click();
};
