// The technique tree from which a new experiment is chosen ("Select  Exp Type"), shown
// without being modal by the main window's New and Select NEW Experiment commands.
#pragma once

#include <QDialog>
#include <cstdint>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TGet_Exp_TypeF : public QDialog {
    Q_OBJECT
public:
    explicit TGet_Exp_TypeF(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr; // "Please Select NEW Experiment"
    QTreeWidget* TreeView1 = nullptr;
    QLabel* Label2 = nullptr; // the chosen technique's name
    QPushButton* BB_Ok = nullptr;
    QPushButton* BB_Cancel = nullptr;

    // The chosen technique code; −1 none.
    int16_t Exp_Type = -1;

    // The node at an index counted through the expanded tree (0..26), or null.
    QTreeWidgetItem* Node(int index) const;
    // The technique code a node selects; −1 for a heading.
    static int16_t Node_Tech(int index);
    static constexpr int Node_Count = 27;

public slots:
    void FormCreate();
    void TreeView1Change();
    void TreeView1DblClick();
    void BB_OkClick();
    void BB_CancelClick();

private:
    void choose();
};
