// "End of Experiment Condition", opened by the technique dialogs' "Cell" button: the cell's
// state after a run, the cell lead (external, or an internal dummy cell) and the slot's cell
// stand settings (QDME drops and knock, RDE9 rotation). The checks and stored values are in
// cell_condition.h.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TCell_CondF : public QDialog {
    Q_OBJECT
public:
    explicit TCell_CondF(QWidget* parent = nullptr);

    // ---- controls ----
    QGroupBox* GB_End = nullptr; // "End of Experiment"
    QCheckBox *CB_E_Cell_Off = nullptr, *CB_E_ie = nullptr, *CB_E_fe = nullptr, *CB_E_any = nullptr;
    QLineEdit* EdExp_Any = nullptr;
    QGroupBox* GB_Cell = nullptr; // "Ext / Internal Cell"
    QCheckBox *CheckBox3 = nullptr, *CheckBox2 = nullptr, *CheckBox1 = nullptr;
    QGroupBox* GB_QDME_SMDE = nullptr; // "QDME SMDE Mode"
    QCheckBox* CB_Knock = nullptr;
    QLabel* Label_Drops = nullptr; // "Pre Run Drops :"
    QComboBox* CB_NPRD = nullptr;  // "0" .. "9"
    QGroupBox* GB_RDE9 = nullptr;  // "RDE9 Rotation"
    QLabel* Label_RPM = nullptr;
    QLineEdit* ED_RPM = nullptr;
    QCheckBox* CB_R_QT_and_EXP = nullptr;
    QPushButton* SBApply = nullptr;
    QPushButton* SBExit = nullptr;

    // The end-state choice (0..3) and the cell choice (0 external, 1 10 MOhm, 2 10 kOhm).
    int End_Choice() const;
    int Cell_Choice() const;

public slots:
    void FormShow();
    void SBApplyClick();
    void CB_KnockClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void choose_end(int choice);
    void choose_cell(int choice);
    void update_enables();
    bool guard_ = false; // the boxes are being set from code
};

// The one instance of the program (the form registry's), or null.
TCell_CondF* Cell_CondF();
