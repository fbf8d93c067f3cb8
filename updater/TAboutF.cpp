/*
 * The About dialog shows a title label, a sunken banner panel, a keyboard-usable link and an OK
 * button that accepts. The banner text is written each time the dialog is shown. Activating the
 * link forwards to the Show_Help hook, which Create_Firmlift_Forms points at the help viewer.
 */
#include "TAboutF.h"

#include "workspace/Link_Label.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TAboutF::TAboutF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutF"));
    setWindowTitle(QStringLiteral("About"));
    auto* layout = new QVBoxLayout(this);
    ProductName = new QLabel(QStringLiteral(" Orvo Quorvel - Hardware Update"), this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    Panel2 = new QLabel(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameShape(QFrame::Panel);
    Panel2->setFrameShadow(QFrame::Sunken);
    // A link the keyboard works too: Tab to it, then Enter or Space.
    Label1 = new Link_Label(QStringLiteral("Help File"), QStringLiteral("help"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    layout->addWidget(ProductName);
    layout->addWidget(Panel2);
    layout->addWidget(Label1);
    layout->addWidget(OKButton);
    // The link's target text is ignored; any activation only calls Label1Click.
    connect(Label1, &QLabel::linkActivated, this, &TAboutF::Label1Click);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

// The banner is filled just before each showing rather than in the constructor.
void TAboutF::showEvent(QShowEvent* event) {
    Panel2->setText(QStringLiteral("Update Quorvel: Ver 1.61.70_USB"));
    QDialog::showEvent(event);
}

// An unset hook makes the click do nothing, so the dialog also works unwired.
void TAboutF::Label1Click() {
    if (Show_Help) Show_Help();
}
