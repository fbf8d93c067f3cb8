// "Orvo Quorvel - EC - Manual Setting": the gains and noise filter of the active window's
// technique set by hand, reached from the technique dialogs' "Filter / F.S." button.
#pragma once

#include "records/exp_data.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QShowEvent;

class TFiFsF : public QDialog {
    Q_OBJECT
public:
    explicit TFiFsF(QWidget* parent = nullptr);
    ~TFiFsF() override;

    // The one instance of the program, or null before it is created.
    static TFiFsF* Instance();

    // ---- controls ----
    QGroupBox* GB_FS = nullptr; // " Current Sensitivity"
    QCheckBox* CB_FS_Automatic = nullptr;
    QLabel* Label1 = nullptr; // the record's FS_Label
    QComboBox* CB_FS1 = nullptr;
    QComboBox* CB_FS2 = nullptr;
    QLabel *Label_FS1 = nullptr, *Label_FS2 = nullptr;
    QGroupBox* GB_Fi = nullptr; // "Noise Filter Value"
    QCheckBox* CB_Fi_Automatic = nullptr;
    QComboBox* CB_Fi = nullptr;
    QGroupBox* RG_Channel = nullptr; // "Select the Channel"
    QRadioButton *RB_Channel1 = nullptr, *RB_Channel2 = nullptr;
    QPushButton* SBApply = nullptr;
    QPushButton* SBExit = nullptr;
    QPushButton* HelpBitBtn4 = nullptr;

    // The channel the radio group selects, 0 or 1.
    int Channel() const;

    // The routines of the gains and filter on a record of the active window; Set_Filter_Val
    // also shows the index in CB_Fi. (The technique dialogs call the core routines of
    // gain_filter.h directly.)
    void Set_Gains_val(Gain_Filter_Cap& record, bool automatic, int fs_index, int gain1_choice,
                       int gain2_choice);
    void Set_Gains_val_HCB9(Gain_Filter_Cap& record, bool automatic, int fs_index, int gain1_choice,
                            int gain2_choice);
    void Set_Filter_Val(Gain_Filter_Cap& record, bool automatic, int index);

public slots:
    void FormCreate();
    void FormShow();
    void SBApplyClick();
    void SBExitClick();
    void CB_FS_AutomaticClick();
    void CB_Fi_AutomaticClick();
    void RG_ChannelClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class Gain_Lists { Standard, High_Current };
    void fill_gain_lists(Gain_Lists kind);
    Gain_Filter_Cap* shown_record(Exp_Data& w);

    QButtonGroup* channel_group_ = nullptr;
    Gain_Lists lists_ = Gain_Lists::Standard; // what the two gain lists hold
    bool switching_channel_ = false;
};
