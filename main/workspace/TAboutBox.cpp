/*
 * Builds the About dialog in code: an icon on the left, a column of labels, and a centred default
 * OK button below. CommVer and ECECVer start empty and are public so other code can fill them.
 * Activating the link label asks the main hooks for help, and FormCreate, called at the end of
 * construction, sets the product name.
 */
#include "workspace/TAboutBox.h"

#include "workspace/Link_Label.h"
#include "workspace/main_hooks.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

const char* const TAboutBox::Product_Text = "Orvo Quorvel-EC - Ver. 2.12.76_USB";

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    // Only a title bar is requested, so the dialog is closed through OK or the keyboard rather
    // than through system buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    // Creates a label owned by the dialog and gives it the object name that other code finds it
    // by.
    auto label = [this](QLabel*& l, const char* name, const QString& text = {}) {
        l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
    };
    label(ProgramIcon, "ProgramIcon");
    ProgramIcon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
    label(ProductName, "ProductName");
    QFont bold = ProductName->font();
    bold.setBold(true);
    ProductName->setFont(bold);
    label(CommVer, "CommVer");
    label(ECECVer, "ECECVer");
    Label1 = new Link_Label(QStringLiteral("Orvo on the web"), QStringLiteral("help"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // The link's target string is ignored; any activation opens help.
    connect(Label1, &QLabel::linkActivated, this, [this] { Label1Click(); });
    label(Copyright, "Copyright", QStringLiteral("Orvo Instruments"));
    label(Comments, "Comments", QStringLiteral("Electrochemical workstation software"));

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    // As the default button, OK answers Enter unless the focused link label takes the key itself.
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    for (QLabel* l : {ProductName, CommVer, ECECVer, Label1, Copyright, Comments})
        texts->addWidget(l);
    auto* top = new QHBoxLayout;
    top->addWidget(ProgramIcon, 0, Qt::AlignTop);
    top->addLayout(texts);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
    // The dialog is fixed to its content's size, so it grows when CommVer or ECECVer receive
    // longer text.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    FormCreate();
}

void TAboutBox::FormCreate() {
    ProductName->setText(QString::fromLatin1(Product_Text));
}

void TAboutBox::Label1Click() {
    // Asks for help with context 0.
    main_hooks().get_help(0);
}
