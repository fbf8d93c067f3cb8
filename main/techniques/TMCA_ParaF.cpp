/*
 * Builds the Multi-Channel Amperometry dialog on TPara_Dialog. It has a heading and a potential
 * edit for each channel, shared sample-interval, time-limit, full-scale and filter rows, and a
 * check box that makes channel 2 follow channel 1. table_ checks both potentials with a test that
 * first rewrites each through MCA_Potential, and checks the time limit against 5 to 32000 s. The
 * Extra overrides load and store the list choices and the check box, and Use_OCP is written as 0
 * on every store and derivation.
 */
#include "techniques/TMCA_ParaF.h"

#include "records/golb_var.h"
#include "techniques/Para_Lists.h"
#include "techniques/time_run_data.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace para_lists;

namespace {

enum Kind { Potential = 1, Time = 2 };

// Spans both grid columns so the heading sits above its channel's rows.
QLabel* Heading(QWidget* parent, QGridLayout* grid, int row, const char* name, const char* text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    grid->addWidget(label, row, 0, 1, 2);
    return label;
}

} // namespace

TMCA_ParaF::TMCA_ParaF(QWidget* parent) : TPara_Dialog(parent) {
    setObjectName("TMCA_ParaF");
    setWindowTitle("Multi-Channel Amperometry Parameters");

    auto* grid = new QGridLayout;
    Label_Channel1 = Heading(this, grid, 0, "Label_Channel1", "Channel 1:");
    EdBEE1 = Add_Edit(grid, 1, "EdBEE1", "Applied Potential (mV)", &Label_EdBEE1);
    CbDR = Add_List(this, grid, 2, "CbDR", "Sample Interval", MCA_Sample_Intervals());
    EdTL = Add_Edit(grid, 3, "EdTL", "Time Limit (Sec)", &Label_EdTL);
    Add_Full_Scale_List(grid, 4);
    CB_Fi = Add_List(this, grid, 5, "CB_Fi", "Noise Filter Value", Filters());
    Label_Channel2 = Heading(this, grid, 6, "Label_Channel2", "Channel 2:");
    EdBEE2 = Add_Edit(grid, 7, "EdBEE2", "Applied Potential (mV)", &Label_EdBEE2);
    CheckBox1 = new QCheckBox("E Same as Channel 1", this);
    CheckBox1->setObjectName("CheckBox1");
    grid->addWidget(CheckBox1, 8, 0, 1, 2);
    Add_Common_Boxes(grid, 9, false, true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(Add_Buttons(false, false, true, false));

    // Defaults that the edits show until a record's values are loaded.
    EdBEE1->setText("100");
    EdBEE2->setText("100");
    EdTL->setText("60");

    table_.Tech = golb::Tech_MCA;
    table_.Edits = {
        {EdBEE1, Label_EdBEE1, Field(&Exp_Data::MCAParameters, &MCAParameters::E_Ch1), Potential},
        {EdBEE2, Label_EdBEE2, Field(&Exp_Data::MCAParameters, &MCAParameters::E_Ch2), Potential},
        {EdTL, Label_EdTL, Field(&Exp_Data::MCAParameters, &MCAParameters::Time_Limit), Time},
    };
    table_.Check_Order = {EdBEE1, EdBEE2, EdTL};
    // The potential is first rewritten as the instrument takes it (a multiple of 10 mV).
    table_.Further_Tests[Potential] = [](QLineEdit& edit, long value) {
        const long mv = MCA_Potential(value);
        edit.setText(QString::number(mv));
        return para_check::Range_Message({-2550, 2550, "Error: Potential range: -2550 to 2550 mV"},
                                         mv);
    };
    table_.Kinds = {{Time, {5, 32000, "Error: Time range: 5 to 32000 Sec"}}};
    table_.Focus_Edit = EdBEE1;
    table_.Run_Off_While_Running = true;

    // While the box is ticked, every edit of channel 1's potential is copied straight to channel
    // 2.
    On_Change(EdBEE1, [this] { EdBEE1Change(); });
    // toggled: loading the stored choice runs the handler as a click does.
    connect(CheckBox1, &QCheckBox::toggled, this, &TMCA_ParaF::CheckBox1Click);
    Register();
}

// Unticking only re-enables channel 2; the copied text stays in it.
void TMCA_ParaF::CheckBox1Click() {
    const bool same = CheckBox1->isChecked();
    if (same) EdBEE2->setText(EdBEE1->text());
    EdBEE2->setEnabled(!same);
    Label_EdBEE2->setEnabled(!same);
}

void TMCA_ParaF::EdBEE1Change() {
    if (CheckBox1->isChecked()) EdBEE2->setText(EdBEE1->text());
}

// The "E Same as Channel 1" box shows the record's choice: a window's own setting, never
// what the form last held for another window or file.
void TMCA_ParaF::Values_to_Label_Extra(Exp_Data& w) {
    const MCAParameters& r = w.MCAParameters;
    Select(CbDR, r.Sample_Index);
    Select(CB_Fi, r.Filter_Index);
    Select(CB_CR, r.FS_Index);
    // setChecked does not emit toggled when the state is unchanged, so CheckBox1Click is called
    // directly to bring the edit and its enable state into line.
    CheckBox1->setChecked(r.Ch2_Same == 1);
    CheckBox1Click();
}

void TMCA_ParaF::Label_to_Values_Extra(Exp_Data& w) {
    MCAParameters& r = w.MCAParameters;
    r.Ch2_Same = CheckBox1->isChecked() ? 1 : 0;
    r.Filter_Index = Index_Of(CB_Fi);
    r.FS_Index = Index_Of(CB_CR);
    r.Sample_Index = Index_Of(CbDR);
    // Use_OCP is cleared here and in Record_Derivations, so either path stores 0.
    w.EXParameters.Use_OCP = 0;
}

void TMCA_ParaF::Record_Derivations(Exp_Data& w) {
    w.EXParameters.Use_OCP = 0;
}
