/*
 * Offers a dialog for choosing the technique of a new experiment from a tree built out of the
 * constant Nodes table. Each tree item stores its table index under Qt::UserRole. That index is
 * how Node finds an item and how TreeView1Change turns the current item into Exp_Type. The Select
 * button and a double click both go through choose. choose starts a sequence or a new experiment
 * through main_hooks and closes the dialog; while Exp_Type is None, it does nothing.
 */
#include "techniques/TGet_Exp_TypeF.h"

#include "records/golb_var.h"
#include "records/technique_table.h"
#include "workspace/Ui_Services.h"
#include "workspace/main_hooks.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Marks headings and "no choice" in both Nodes and Exp_Type.
constexpr int16_t None = -1;

// One row of the tree: its caption, the technique it starts, and whether it is a bold heading with
// children.
struct Tree_Node {
    const char* Text;
    int16_t Tech; // None for a heading
    bool Heading;
};

// In the order of the expanded tree; a heading's children follow it.
constexpr Tree_Node Nodes[TGet_Exp_TypeF::Node_Count] = {
    {"Potentiostat", None, true},
    {"Cyclic Voltammetry (CV)", golb::Tech_CV, false},
    {"Linear Sweep Voltammetry (LSV)", golb::Tech_LSV, false},
    {"Chronoamperometry / Chronocoulometry (CA)", golb::Tech_CA, false},
    {"Controlled Potential Electrolysis (CPE)", golb::Tech_CPE, false},
    {"DC Potential Amperometry (DCPA)", golb::Tech_DCPA, false},
    {"Pulse Techniques", None, true},
    {"Square Wave Voltammetry (SW)", golb::Tech_SW, false},
    {"Normal Pulse Voltammetry / Polarography  (NP)", golb::Tech_NP, false},
    {"Differential Pulse Voltammetry / Polarography (DP)", golb::Tech_DP, false},
    {"Sampled Current Polarography (SCP)", golb::Tech_SCP, false},
    {"Stripping", None, true},
    {"Linear Sweep Stripping Voltammetry (LSSV)", golb::Tech_LSSV, false},
    {"Square Wave  Stripping Voltammetry (SWSV)", golb::Tech_SWSV, false},
    {"Differential Pulse Stripping Voltammetry (SWSV)", golb::Tech_DPSV, false},
    {"Galvanostat", None, true},
    {"Chronopotentiometry (CP)", golb::Tech_CP, false},
    {"Double Step Chronopotentiometry (DSCP)", golb::Tech_DSCP, false},
    {"Other", None, true},
    {"Open Circuit Potential Vs Time (OP)", golb::Tech_OP, false},
    {"Data Acquisition (DA)", golb::Tech_DA, false},
    {"Bipotentiostat", None, true},
    {"Mulit-Channel Amperometry (MCA)", golb::Tech_MCA, false},
    {"Multi-Channel Cyclic Voltammetry (MCCV)", golb::Tech_MCCV, false},
    {"Multi-Channel ChronoAmperometry (MCCA)", golb::Tech_MCCA, false},
    {"Method", None, true},
    {"Sequential Techniques", golb::Tech_SEQ, false},
};

} // namespace

TGet_Exp_TypeF::TGet_Exp_TypeF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Get_Exp_TypeF"));
    setWindowTitle(QStringLiteral("Select  Exp Type"));

    auto* column = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Please Select NEW Experiment"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont heading = Label1->font();
    heading.setBold(true);
    Label1->setFont(heading);
    column->addWidget(Label1);

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    // A double click chooses the item, so it is not also used to expand or collapse.
    TreeView1->setExpandsOnDoubleClick(false);
    TreeView1->setMinimumSize(380, 440);
    Label1->setBuddy(TreeView1);
    // Holds the last heading seen, so the following rows become its children. A row that comes
    // before any heading would become a top-level item.
    QTreeWidgetItem* heading_item = nullptr;
    for (int i = 0; i < Node_Count; ++i) {
        const Tree_Node& node = Nodes[i];
        QTreeWidgetItem* item = node.Heading || !heading_item ? new QTreeWidgetItem(TreeView1)
                                                              : new QTreeWidgetItem(heading_item);
        item->setText(0, QString::fromLatin1(node.Text));
        // The stored value is the row's index in Nodes, not its technique number.
        item->setData(0, Qt::UserRole, i);
        if (node.Heading) {
            QFont f = item->font(0);
            f.setBold(true);
            item->setFont(0, f);
            heading_item = item;
        }
    }
    column->addWidget(TreeView1, 1);

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    // Gives the empty label one line of height, so the layout does not change once a name appears.
    Label2->setMinimumHeight(Label2->fontMetrics().height() + 4);
    column->addWidget(Label2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BB_Ok = new QPushButton(QStringLiteral("Select"), this);
    BB_Ok->setObjectName(QStringLiteral("BB_Ok"));
    // Being the default button, Select is what Enter presses.
    BB_Ok->setDefault(true);
    BB_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    BB_Cancel->setObjectName(QStringLiteral("BB_Cancel"));
    buttons->addWidget(BB_Ok);
    buttons->addWidget(BB_Cancel);
    column->addLayout(buttons);

    connect(TreeView1, &QTreeWidget::currentItemChanged, this, &TGet_Exp_TypeF::TreeView1Change);
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, &TGet_Exp_TypeF::TreeView1DblClick);
    connect(BB_Ok, &QPushButton::clicked, this, &TGet_Exp_TypeF::BB_OkClick);
    connect(BB_Cancel, &QPushButton::clicked, this, &TGet_Exp_TypeF::BB_CancelClick);

    FormCreate();
}

// Searches every item for the matching stored index; an index outside the table, or one with no
// item, gives null.
QTreeWidgetItem* TGet_Exp_TypeF::Node(int index) const {
    if (index < 0 || index >= Node_Count) return nullptr;
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == index) return *it;
    return nullptr;
}

// Headings and indexes outside the table both give None.
int16_t TGet_Exp_TypeF::Node_Tech(int index) {
    return index >= 0 && index < Node_Count ? Nodes[index].Tech : None;
}

void TGet_Exp_TypeF::FormCreate() {
    // Node 0 is the first heading, so the dialog opens with nothing to choose and an empty Label2.
    Exp_Type = None;
    TreeView1->expandAll();
    TreeView1->setCurrentItem(Node(0));
    // Called directly so Exp_Type and Label2 are set even when setCurrentItem emits no change
    // signal.
    TreeView1Change();
}

void TGet_Exp_TypeF::TreeView1Change() {
    const QTreeWidgetItem* item = TreeView1->currentItem();
    Exp_Type = item ? Node_Tech(item->data(0, Qt::UserRole).toInt()) : None;
    // Data acquisition can be selected in the tree but cannot be chosen: the message is shown and
    // the choice is dropped.
    if (Exp_Type == golb::Tech_DA) {
        Ui().message(Msg_Kind::Information, QStringLiteral("Not Available"));
        Exp_Type = None;
    }
    // Label2 shows the technique table's name for the choice and is cleared for a heading.
    Label2->setText(Exp_Type == None ? QString()
                                     : QString::fromLatin1(technique::row(Exp_Type).name));
}

// A double click on a heading does nothing, because Exp_Type is None there.
void TGet_Exp_TypeF::TreeView1DblClick() {
    choose();
}

void TGet_Exp_TypeF::BB_OkClick() {
    choose();
}

void TGet_Exp_TypeF::BB_CancelClick() {
    close();
}

void TGet_Exp_TypeF::choose() {
    if (Exp_Type == None) return;
    // The sequence entry opens a new sequence; every other technique creates a new experiment of
    // that type.
    if (Exp_Type == golb::Tech_SEQ)
        main_hooks().new_sequence();
    else
        main_hooks().create_new(Exp_Type, true, std::string());
    // The dialog closes only after a choice has been handed on.
    close();
}
