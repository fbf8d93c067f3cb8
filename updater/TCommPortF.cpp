/*
 * The port dialog lists four ports with the first selected. A change of row reports the port
 * number through Port_Chosen, and OK calls Reconnect and then closes the dialog. Both hooks are
 * optional and are set by Create_Firmlift_Forms.
 */
#include "TCommPortF.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TCommPortF::TCommPortF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CommPortF"));
    setWindowTitle(QStringLiteral("Comm - Port"));
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Please Select Comm Port"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    // Row i - 1 holds port i, matching the row + 1 sent by ListBox1Click.
    for (int i = 1; i <= 4; ++i)
        ListBox1->addItem(QStringLiteral("Comm Port %1").arg(i));
    // This selection comes before the connect below, so it does not report a port.
    ListBox1->setCurrentRow(0);
    Label1->setBuddy(ListBox1);
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    layout->addWidget(Label1);
    layout->addWidget(ListBox1);
    layout->addWidget(BitBtn1);
    connect(ListBox1, &QListWidget::currentRowChanged, this, &TCommPortF::ListBox1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TCommPortF::BitBtn1Click);
}

// Row 0 reports port 1. Row -1, meaning nothing selected, reports nothing.
void TCommPortF::ListBox1Click() {
    const int row = ListBox1->currentRow();
    if (row >= 0 && Port_Chosen) Port_Chosen(row + 1);
}

// Reconnect runs while the dialog is still open, and only then does accept close it.
void TCommPortF::BitBtn1Click() {
    if (Reconnect) Reconnect();
    accept();
}
