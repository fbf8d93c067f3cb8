/*
 * Builds the controlled potential electrolysis dialog on the time-dialog base and maps three
 * end-condition boxes onto the record's End_Flags bits: 1 for minimum current, 2 for ratio, 4 for
 * charge. table_ binds the applied potential and time limit. The condition edits have range kinds
 * but are loaded and stored by the Extra hooks, and Check_Range and Record_Checks skip any
 * condition that is off. When minimum current is the only flag set, the minimum current is also
 * kept in converter counts derived from the full scale. For that reason the store writes the gains
 * first, and Get_CPE_EndFlg and Record_Derivations each derive those counts.
 */
#include "techniques/TCPE_ParaF.h"

#include "records/app_globals.h"
#include "records/golb_var.h"
#include "techniques/gain_filter.h"
#include "techniques/time_run_data.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// These are the keys into table_.Kinds and Further_Tests. Time is the kind given to Set_Time_Kinds
// for the time limit.
enum Kind { Ratio = 2, Time = 3, Charge = 4, Min_Current = 5 };

const char* const Out_Of_Full_Scale = "Current Limit is OUT of Full Scale";

} // namespace

TCPE_ParaF::TCPE_ParaF(QWidget* parent) : TTime_Para_Dialog(parent) {
    setObjectName("TCPE_ParaF");
    setWindowTitle("Controlled Potential Electrolysis Parameters");

    auto* grid = new QGridLayout;
    // The time controls take rows 0 to 3, so the full-scale list sits at row 4.
    Add_Time_Controls(grid, 0, "Time Limit");
    Add_Full_Scale_List(grid, 4);

    GB_End = new QGroupBox("End Condition:", this);
    GB_End->setObjectName("GB_End");
    auto* end = new QGridLayout(GB_End);
    // Each box spans both columns. Its edit goes in column 0 of the next row, and the unit caption
    // and list go in column 1 beside them.
    const auto box = [&](QCheckBox*& b, const char* name, const char* text, int row) {
        b = new QCheckBox(text, GB_End);
        b->setObjectName(name);
        end->addWidget(b, row, 0, 1, 2);
    };
    const auto edit = [&](QLineEdit*& e, const char* name, QCheckBox* caption, int row) {
        e = new QLineEdit(GB_End);
        e->setObjectName(name);
        // The edit borrows its box's caption as its accessible name, since it has no label of its
        // own.
        e->setAccessibleName(caption->text());
        end->addWidget(e, row, 0);
    };
    const auto units = [&](QComboBox*& list, QLabel*& label, const char* name, const char* text,
                           QStringList items, int row) {
        label = new QLabel(text, GB_End);
        label->setObjectName(QString("Label_") + name);
        list = new QComboBox(GB_End);
        list->setObjectName(name);
        list->addItems(items);
        label->setBuddy(list);
        end->addWidget(label, row, 1);
        // The caption goes on row and the list on row + 1, so the units sit beside their
        // condition's box and edit.
        end->addWidget(list, row + 1, 1);
    };
    box(CBCLim, "CBCLim", "Charge Limit", 0);
    edit(EdClim, "EdClim", CBCLim, 1);
    units(CB_ChLU, Label_CB_ChLU, "CB_ChLU", "Charge Units", {"uC", "mC", "C"}, 0);
    box(CBMCL, "CBMCL", "Minimum Current Limit", 2);
    edit(EdMCL, "EdMCL", CBMCL, 3);
    units(CB_CLU, Label_CB_CLU, "CB_CLU", "Current Units", {"nA", "uA", "mA"}, 2);
    box(CBRio, "CBRio", "Ratio - PPT (end/initial)", 4);
    edit(EdRio, "EdRio", CBRio, 5);
    grid->addWidget(GB_End, 5, 0, 1, 2);

    Label_CB_Cap = new QLabel("Stabilization Cap", this);
    Label_CB_Cap->setObjectName("Label_CB_Cap");
    CB_Cap = new QComboBox(this);
    CB_Cap->setObjectName("CB_Cap");
    CB_Cap->addItems({"NO Cap", "Small", "Large"});
    Label_CB_Cap->setBuddy(CB_Cap);
    CB_CAPAuto = new QCheckBox("Auto", this);
    CB_CAPAuto->setObjectName("CB_CAPAuto");
    grid->addWidget(Label_CB_Cap, 6, 0);
    grid->addWidget(CB_Cap, 6, 1);
    grid->addWidget(CB_CAPAuto, 7, 1);
    Add_Common_Boxes(grid, 8, false, true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(Add_Buttons(true, true, true, true));

    table_.Tech = golb::Tech_CPE;
    table_.Edits = {
        {EdBEE1, Label_EdBEE1, Field(&Exp_Data::CPEParameters, &CPEParameters::E_Applied),
         Potential},
        {EdTL, Label_EdTL, Field(&Exp_Data::CPEParameters, &CPEParameters::Time_Limit), Time},
    };
    // The condition edits are loaded and stored by the Extra step (the unticked ones only
    // when they hold a value the record can take); their kinds are looked up here.
    table_.Check_Order = {EdBEE1, EdTL, EdRio, EdClim, EdMCL};
    Set_Time_Kinds(Time);
    // These ranges apply only to the condition edits. Check_Range uses them for a ticked box, and
    // Label_to_Values_Extra uses them for an unticked one.
    table_.Kinds[Ratio] = {1, 1000, "Error: Ratio range: 1 to 1000 PPT", "", ""};
    table_.Kinds[Charge] = {1, 10000, "Error: Charge Limit range: 1 to 10000", "", ""};
    table_.Kinds[Min_Current] = {1, 10000, "Error: Minimum Current Limit range: 1 to 10000", "",
                                 ""};
    // A minimum current at or beyond the full scale could never end the run: refused.
    table_.Further_Tests[Min_Current] = [this](QLineEdit&,
                                               long value) -> std::optional<std::string> {
        // With no window there is nothing to compare against, so the test passes.
        const Exp_Data* w = Window();
        if (!w) return std::nullopt;
        // The value is converted in the unit now selected, using the full scale the store is about
        // to give the record.
        const double v = CPE_Min_Current_Counts(
            static_cast<int32_t>(value), static_cast<int16_t>(CB_CLU->currentIndex()),
            full_scale_index(*w), G().HCB9_Setting, w->Count_Max);
        // Any magnitude that reaches Count_Max is refused, so a value converting to exactly
        // Count_Max counts fails as well.
        if (std::fabs(v) >= w->Count_Max) return std::string(Out_Of_Full_Scale);
        return std::nullopt;
    };
    table_.Focus_Edit = EdBEE1;
    table_.HCB9_List = true;
    table_.HCB9_Gains = true;
    table_.IRC_With_Sequence = true;
    // Gains first: the minimum current in counts reads the stored full scale.
    table_.Store_Order = {Step::Full_Scale, Step::Edits, Step::Extra, Step::Common};

    // toggled also fires on programmatic setChecked. condition_clicked's guard stops the unticking
    // of the other boxes from re-entering.
    connect(CBCLim, &QCheckBox::toggled, this, &TCPE_ParaF::CBCLimClick);
    connect(CBMCL, &QCheckBox::toggled, this, &TCPE_ParaF::CBMCLClick);
    connect(CBRio, &QCheckBox::toggled, this, &TCPE_ParaF::CBRioClick);
    // This uses clicked, so only user clicks reach the handler. Values_to_Label_Extra calls the
    // handler itself after setChecked.
    connect(CB_CAPAuto, &QCheckBox::clicked, this, &TCPE_ParaF::CB_CAPAutoClick);
    FormCreate();
    Register();
}

void TCPE_ParaF::FormCreate() {
    HelpBitBtn4->hide();
    HCB9_Listed = 0;
    CB_ChLU->setCurrentIndex(0);
    CB_CLU->setCurrentIndex(0);
    CB_TU->setCurrentIndex(1);
    // Every box starts unticked, so this disables every condition edit and unit list.
    Set_Enab();
}

int TCPE_ParaF::full_scale_index(const Exp_Data& w) const {
    const Gain_Filter_Cap& r = w.CPEParameters.Gain_Filter;
    // When HCB9_Setting is 1 or the full scale is automatic, the list's current selection is used
    // (-1 becomes 0). Otherwise the record's stored FS_Index is used.
    if (G().HCB9_Setting == 1 || r.Auto_FS) return std::max(CB_CR->currentIndex(), 0);
    return r.FS_Index;
}

void TCPE_ParaF::Check_Range(QLineEdit* edit, int kind) {
    const std::pair<QLineEdit*, QCheckBox*> conditions[] = {
        {EdRio, CBRio}, {EdClim, CBCLim}, {EdMCL, CBMCL}};
    for (const auto& [e, box] : conditions)
        if (e == edit) {
            // An unticked condition gets no check and no message, so its edit can never block
            // Apply.
            if (!box->isChecked()) return;
            // The condition's own kind replaces the one passed in, so the range and message are
            // that condition's own.
            const int own = e == EdRio ? Ratio : e == EdClim ? Charge : Min_Current;
            TPara_Dialog::Check_Range(edit, own);
            return;
        }
    TPara_Dialog::Check_Range(edit, kind);
}

void TCPE_ParaF::Set_Enab() {
    const bool charge = CBCLim->isChecked(), current = CBMCL->isChecked();
    EdClim->setEnabled(charge);
    CB_ChLU->setEnabled(charge);
    Label_CB_ChLU->setEnabled(charge);
    EdMCL->setEnabled(current);
    CB_CLU->setEnabled(current);
    Label_CB_CLU->setEnabled(current);
    EdRio->setEnabled(CBRio->isChecked());
}

void TCPE_ParaF::condition_clicked(QCheckBox* box) {
    // The setChecked(false) calls below come back here through toggled, and the guard makes those
    // inner calls return at once.
    if (guard_) return;
    guard_ = true;
    // Unticking a box leaves the others alone, so zero conditions is allowed. Ticking one clears
    // the other two.
    if (box->isChecked())
        for (QCheckBox* other : {CBCLim, CBMCL, CBRio})
            if (other != box) other->setChecked(false);
    guard_ = false;
    Set_Enab();
}

void TCPE_ParaF::CBCLimClick() {
    condition_clicked(CBCLim);
}
void TCPE_ParaF::CBMCLClick() {
    condition_clicked(CBMCL);
}
void TCPE_ParaF::CBRioClick() {
    condition_clicked(CBRio);
}

void TCPE_ParaF::CB_CAPAutoClick() {
    const bool automatic = CB_CAPAuto->isChecked();
    CB_Cap->setEnabled(!automatic);
    Label_CB_Cap->setEnabled(!automatic);
    if (automatic) CB_Cap->setCurrentIndex(1);
}

void TCPE_ParaF::Set_CPE_EndFlg() {
    const Exp_Data* w = Window();
    if (!w) return;
    const int16_t flags = w->CPEParameters.End_Flags;
    // Blocking signals stops the handlers from clearing boxes while the stored bits are restored
    // exactly. Set_Enab is then called by hand because the blocked toggles did not run it.
    const QSignalBlocker a(CBCLim), b(CBMCL), c(CBRio);
    CBMCL->setChecked(flags & 1);
    CBRio->setChecked(flags & 2);
    CBCLim->setChecked(flags & 4);
    Set_Enab();
}

int16_t TCPE_ParaF::Get_CPE_EndFlg() {
    Exp_Data* w = Window();
    return w ? Get_CPE_EndFlg(*w) : 0;
}

int16_t TCPE_ParaF::Get_CPE_EndFlg(Exp_Data& w) {
    CPEParameters& r = w.CPEParameters;
    // For example, ratio alone gives 2 and charge alone gives 4. Because ticking one box clears
    // the others, the boxes normally yield 0, 1, 2 or 4.
    r.End_Flags = static_cast<int16_t>((CBMCL->isChecked() ? 1 : 0) | (CBRio->isChecked() ? 2 : 0) |
                                       (CBCLim->isChecked() ? 4 : 0));
    // Counts are computed only when minimum current is the sole condition. Otherwise
    // Min_Current_Counts keeps its previous value.
    if (r.End_Flags == 1) {
        const double v =
            CPE_Min_Current_Counts(r.Min_Current, r.Min_Current_Unit, r.Gain_Filter.FS_Index,
                                   G().HCB9_Setting, w.Count_Max);
        // The counts are rounded to the nearest integer and the sign is dropped. For example,
        // -12.6 is stored as 13.
        r.Min_Current_Counts = static_cast<int32_t>(std::nearbyint(std::fabs(v)));
    }
    return r.End_Flags;
}

void TCPE_ParaF::Values_to_Label_Extra(Exp_Data& w) {
    CPEParameters& r = w.CPEParameters;
    // With the automatic filter on, Set_Filter_Val runs on the record's gain settings before
    // anything is shown.
    if (r.Gain_Filter.Auto_Filter) Set_Filter_Val(w, r.Gain_Filter, true, 0);
    Load_Time_Lists(r.Time_Unit, r.Sample_Index);
    Load_Text(EdRio, QString::number(r.End_Ratio));
    Load_Text(EdMCL, QString::number(r.Min_Current));
    Load_Text(EdClim, QString::number(r.Charge_Limit));
    // The unit indices are clamped to the three items, so a stored 5 shows the last unit instead
    // of nothing.
    CB_CLU->setCurrentIndex(std::clamp<int>(r.Min_Current_Unit, 0, 2));
    CB_ChLU->setCurrentIndex(std::clamp<int>(r.Charge_Unit, 0, 2));
    // The boxes are restored after the edits, and Set_CPE_EndFlg's Set_Enab then enables the
    // matching edit.
    Set_CPE_EndFlg();
    CB_Cap->setCurrentIndex(std::clamp<int>(r.Stab_Cap, 0, 2));
    CB_CAPAuto->setChecked(r.Cap_Auto == 1);
    // The handler is called directly because setChecked does not emit clicked. With Auto on, it
    // replaces the stored capacitor with "Small".
    CB_CAPAutoClick();
}

void TCPE_ParaF::Label_to_Values_Extra(Exp_Data& w) {
    CPEParameters& r = w.CPEParameters;
    r.Sample_Index = Interval_Choice();
    r.Time_Unit = Unit_Choice();
    // A ticked condition's edit passed its check; an unticked one is kept when it holds a
    // value of its range, otherwise the record's value stays and is shown again.
    const auto condition = [&](QLineEdit* edit, QCheckBox* box, int kind, int16_t& field) {
        // A ticked condition's edit already passed its own range check, so its value is taken as
        // is.
        if (box->isChecked()) {
            field = static_cast<int16_t>(Edit_Value(edit));
            return;
        }
        long value = 0;
        const para_check::Range_Kind& range = table_.Kinds.at(kind);
        // For example, an unticked charge edit holding "5000" stores 5000, while "0" or "abc" puts
        // the record's current value back into the edit.
        if (para_check::Text_to_Int(edit->text().toStdString(), value) &&
            !para_check::Range_Message(range, value))
            field = static_cast<int16_t>(value);
        else
            edit->setText(QString::number(field));
    };
    condition(EdRio, CBRio, Ratio, r.End_Ratio);
    condition(EdMCL, CBMCL, Min_Current, r.Min_Current);
    condition(EdClim, CBCLim, Charge, r.Charge_Limit);
    r.Min_Current_Unit = static_cast<int16_t>(CB_CLU->currentIndex());
    r.Charge_Unit = static_cast<int16_t>(CB_ChLU->currentIndex());
    // Flags and counts are derived after Min_Current and its unit are stored, because the count
    // derivation reads them.
    Get_CPE_EndFlg(w);
    // Open-circuit potential is always switched off for this technique.
    w.EXParameters.Use_OCP = 0;
    r.Stab_Cap = static_cast<int16_t>(CB_Cap->currentIndex());
    r.Cap_Auto = CB_CAPAuto->isChecked() ? 1 : 0;
}

bool TCPE_ParaF::Record_Checks(const Edit_Entry& e, const Exp_Data& w) const {
    // An end condition's value is checked only while its condition is on, as Apply does.
    const int16_t flags = w.CPEParameters.End_Flags;
    // The record's stored flags decide which condition edits are checked, not the boxes on screen.
    if (e.Edit == EdMCL) return (flags & 1) != 0;
    if (e.Edit == EdRio) return (flags & 2) != 0;
    if (e.Edit == EdClim) return (flags & 4) != 0;
    return true;
}

void TCPE_ParaF::Record_Derivations(Exp_Data& w) {
    CPEParameters& r = w.CPEParameters;
    // This is the same derivation as Get_CPE_EndFlg, made from the record alone.
    if (r.End_Flags == 1) {
        const double v =
            CPE_Min_Current_Counts(r.Min_Current, r.Min_Current_Unit, r.Gain_Filter.FS_Index,
                                   G().HCB9_Setting, w.Count_Max);
        r.Min_Current_Counts = static_cast<int32_t>(std::nearbyint(std::fabs(v)));
    }
    w.EXParameters.Use_OCP = 0;
    // The automatic capacitor is the small one, as the dialog shows it.
    if (r.Cap_Auto == 1) r.Stab_Cap = 1;
}
