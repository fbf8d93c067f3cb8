// "Orvo Quorvel - EC Colors / Fonts / Labels": the plot's colours, fonts, title and axis
// labels of the active experiment window. The colour and the font being edited are the
// dialog's own (Work_Color, Work_Font) until Apply gives them to the window.
#pragma once

#include "workspace/display_choices.h"

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TChild_ExpF;

class TCFLF : public QDialog {
    Q_OBJECT
public:
    explicit TCFLF(QWidget* parent = nullptr);

    // ---- controls ----
    QGroupBox* RG_Colors = nullptr; // "Select colors for"
    QRadioButton *RB_Axes = nullptr, *RB_Graph = nullptr, *RB_Grid = nullptr,
                 *RB_AllBlack = nullptr;
    QGroupBox* RG_Fonts = nullptr; // "Select font for"
    QRadioButton *RB_Title = nullptr, *RB_Labels = nullptr, *RB_Ticks = nullptr;
    QPushButton *BT_Colors = nullptr, *BT_Font = nullptr;
    QLineEdit *EDTitle = nullptr, *EdXlab = nullptr, *EdYLab = nullptr;
    QPushButton *BT_Apply = nullptr, *BT_Exit = nullptr, *BT_Help = nullptr;

    Color_Value Work_Color = 0;
    Font_Spec Work_Font;

public slots:
    void FormShow();
    // A click in either radio group: the work colour and font follow the choices.
    void Choice_Click();
    void BT_ColorsClick();
    void BT_FontClick();
    void BT_ApplyClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Color_Choice color_choice() const;
    Font_Choice font_choice() const;
};
