// The scheme every technique parameter dialog follows, written once.
//
// A dialog is created once at program start and never owns experiment data: whenever it acts
// it works on the window of the command in hand (Para_Hooks().Active_Window: the window the
// command that showed it holds, else the active one). It shows the window's
// technique record and common fields, checks what the user typed, stores it back and derives
// the window's run data.
//
// Writing a technique dialog: derive from TPara_Dialog, create the controls with the helpers
// below (Add_Edit, Add_Quiet_Time, Add_Full_Scale_List for channel 1 and 2,
// Add_Deposition_Group, Add_Common_Boxes, Add_Buttons, Add_Sample_Period_Boxes), fill table_
// and call Register() last. The table holds:
//   - Tech: the technique code (its set-all derivation is the core dispatch's entry for it);
//   - Edits: every numeric edit with its caption label, the field it shows and stores
//     (Field(&Exp_Data::CVParameters, &CVParameters::E_Initial), also EXParameters fields)
//     and its range kind;
//   - Check_Order: the edits Apply checks, in its order; Kinds: each kind's range, message and
//     reset text; Current_Kinds: kinds whose range is read from other controls at the time of
//     the check (a type list, a unit box); Further_Tests: a test run after a kind's range
//     passed (a multiple of an interval, a value rewritten in its edit);
//   - Load_Order / Store_Order: the order of the steps of values to controls and controls
//     to values (edits, full-scale lists and gains, the dialog's Extra step, quiet time,
//     deposition group, common boxes);
//   - Quiet_Time_Kind, Quiet_Blank_Is_Zero (a quiet time "", "-" or "+" is stored as 0);
//   - Focus_Edit; Gain_Filter and, for two channels, Gain_Filter2 (applied larger range
//     last); HCB9_List / HCB9_Gains / IRC_With_Sequence; for sweeps Scan_Rate_Edit and
//     Scan_Rate.
// The hooks a dialog may override: Consistency_Error (Apply step 5, with the edit it is
// about), Values_to_Label_Extra / Label_to_Values_Extra (the Extra step of each order),
// Set_All (to add to the derivation), Check_Range, Technique_Checks (dialogs whose checks
// after the copy depart from steps 5 and 6) and Show_Applied (what the Apply rewrote, shown
// in the edits). Apply is all or nothing: every step works on a copy of the window, which
// replaces the window's record only when every check passed (see the .cpp). Register() enters the
// dialog once for the whole program in the form registry's technique table, the one list of
// technique dialogs (the main window's Change Parameters, window activation, file load and RUN;
// TPara_Dialog::Of reads it too).
#pragma once

#include "records/exp_data.h"
#include "techniques/para_check.h"
#include "techniques/sample_period.h"

#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;
class TPara_Dialog;

// What the dialogs need from the rest of the program. Every hook may be empty: an empty hook
// does nothing (or answers "no window", "sequence window hidden", "instrument closed").
struct Para_Dialog_Hooks {
    // The window the dialog works on: the one held by the command in hand (the command that
    // showed it, a run start, a file load), else the one at Active_Slot; or null.
    std::function<Exp_Data*()> Active_Window;
    // TChild_ExpF::Set_Data_Range of the window (empty: the count-range step of the core).
    std::function<void(Exp_Data&)> Set_Data_Range;
    // TChild_ExpF::Draw_Graph_Frame on the window's image.
    std::function<void(Exp_Data&)> Draw_Graph_Frame;
    // The window's status panel (2: the sign convention).
    std::function<void(Exp_Data&, int, const std::string&)> Set_Panel;
    // The sequence window is showing.
    std::function<bool()> Sequence_Showing;
    // An instrument is open (the link's Dev_ID > 0).
    std::function<bool()> Instrument_Open;
    // TMainForm::RunStopBtnClick.
    std::function<void()> Run_Stop;
    // TMainForm::Save1Click on the active window; true when the data was written.
    std::function<bool(Exp_Data&)> Save_Data;
    // The small dialogs the buttons open modally: "Cell", "MR", "IR-COMP".
    std::function<void()> Show_Cell_Dialog;
    std::function<void()> Show_Run_Options;
    std::function<void()> Show_IR_Comp;
    // The gain and filter dialog ("Filter / F.S."), shown modally.
    std::function<void()> Show_Gain_Filter_Dialog;
    // The instrument has the second analog board (what the set-all step of DA reads).
    std::function<bool()> Has_Ch2_Board;
    // A run is in hand (active, or its start under way): the dialog's RUN is then the stop.
    std::function<bool()> Run_In_Hand;
};
Para_Dialog_Hooks& Para_Hooks();

// Points the hooks at the program's forms: the active slot's experiment window, its
// Set_Data_Range, frame and status panels, the main window's RUN, save, sequence-window and
// instrument state. Called once by the form registry after the main window exists.
void Connect_Para_Dialogs_to_Program();

// Before a user's Apply or a run start hides a window's unsaved run data (every Apply clears
// Has_Data): with Has_Data and Unsaved set, and the sequence window hidden, asks "CW" +
// (slot + 1) +
// " - Do you wish to save this data file?" (Yes, No, Cancel). Yes saves through
// Para_Hooks().Save_Data; returns whether the Apply may go on (No, or a save that wrote).
bool Confirm_Data_Loss(Exp_Data& w);

// Load and store of one integer field of the window, whatever its width.
struct Int_Field {
    std::function<long(const Exp_Data&)> Load;
    std::function<void(Exp_Data&, long)> Store;
};

// The field member `field` of the record member `record` of the window.
template <class Rec, class T> Int_Field Field(Rec Exp_Data::*record, T Rec::*field) {
    return {[record, field](const Exp_Data& w) { return static_cast<long>((w.*record).*field); },
            [record, field](Exp_Data& w, long v) { (w.*record).*field = static_cast<T>(v); }};
}

class TPara_Dialog : public QDialog {
    Q_OBJECT
public:
    // A refusal of Apply: what the user is told and the edit it is about (the focus goes
    // there when the values came from the controls), or none.
    struct Refusal {
        std::string Message;
        QLineEdit* Edit = nullptr;
    };
    // Where an Apply takes the values from: the dialog's controls (Apply, the dialog's RUN,
    // a file load) or the window's record alone (the run start).
    enum class Source { Controls, Record };

    struct Edit_Entry {
        QLineEdit* Edit = nullptr;
        QLabel* Label = nullptr;
        Int_Field Value;
        int Kind = 0; // 0: no range
    };

    // The steps of values to controls and of controls to values.
    enum class Step {
        Edits,      // the table's edits, in table order
        Full_Scale, // load: the full-scale lists; store: gains and filter of each channel
        Extra,      // Values_to_Label_Extra / Label_to_Values_Extra
        Quiet_Time, // the quiet-time edit (EXParameters.Quiet_Time)
        Deposition, // CB_IPDE, CB_Stir, CB_Purge (Ei_As_Dep_E, Stir_Dep, Purge_Dep)
        Common,     // CBResE (Use_OCP) and CBExtIn_Run (Ext_Trigger)
    };

    // The range of a kind as the dialog's other controls make it at the time of the check.
    using Current_Kind = std::function<para_check::Range_Kind()>;
    // A test after the range passed: the edit and its value; a message fails the check. It
    // may rewrite the edit's text (a value rounded as the instrument takes it).
    using Further_Test = std::function<std::optional<std::string>(QLineEdit&, long)>;

    struct Technique_Table {
        int16_t Tech = 0;
        // Every numeric edit, in the order of the Edits step.
        std::vector<Edit_Entry> Edits;
        // Apply's range checks, in this order.
        std::vector<QLineEdit*> Check_Order;
        std::map<int, para_check::Range_Kind> Kinds;
        // Kinds whose range the dialog's controls decide (used instead of Kinds' entry).
        std::map<int, Current_Kind> Current_Kinds;
        std::map<int, Further_Test> Further_Tests;
        // The order of values to controls and of controls to values. The edits come before
        // the gains in the store: the automatic filter follows the timing they hold.
        // Whatever the order, values to controls ends with the deposition edit as its box
        // says (Settle_Deposition).
        std::vector<Step> Load_Order = {Step::Deposition, Step::Edits,      Step::Full_Scale,
                                        Step::Extra,      Step::Quiet_Time, Step::Common};
        std::vector<Step> Store_Order = {Step::Edits,      Step::Full_Scale, Step::Extra,
                                         Step::Quiet_Time, Step::Deposition, Step::Common};
        // The kind of the quiet-time edit (EXParameters.Quiet_Time), when the dialog has one.
        int Quiet_Time_Kind = 0;
        // A quiet time of "", "-" or "+" is stored as 0 (the edit then shows "0").
        bool Quiet_Blank_Is_Zero = false;
        // The edit that takes the focus when the dialog shows; without one, or while it is
        // disabled, the first enabled field does.
        QLineEdit* Focus_Edit = nullptr;
        // The full-scale list follows the window's HCB9_Flag (3 high-current or 9 rows).
        bool HCB9_List = false;
        // With the program's HCB9 setting the gains come from the high-current table.
        bool HCB9_Gains = false;
        // "IR-COMP" is disabled while the sequence window shows.
        bool IRC_With_Sequence = false;
        // RUN is disabled while any run is active (else it would stop another window's run).
        bool Run_Off_While_Running = false;
        // Sweeps: the scan-rate edit and field that Check_dt writes back.
        QLineEdit* Scan_Rate_Edit = nullptr;
        std::function<int16_t&(Exp_Data&)> Scan_Rate;
    };

    explicit TPara_Dialog(QWidget* parent = nullptr);
    ~TPara_Dialog() override;

    // The dialog of a technique code, or null: the form registry's entry for the code
    // (Technique_Dialog_Of, where dialogs register themselves when created) as a dialog.
    static TPara_Dialog* Of(int tech);
    int16_t Tech() const { return table_.Tech; }
    // The gain/filter block of a channel (0, 1) as this dialog edits it, or null: the
    // record's blocks (channel 2's is list CB_C2CR) where the technique's gains go to the
    // instrument, none otherwise. The two channels' gains are set with the larger full scale
    // (lower index) last, channel 2 last on equal indexes: the window's FS_Value is left by
    // the channel set last.
    Gain_Filter_Cap* Gain_Filter_of_Channel(Exp_Data& w, int channel) const;

    // ---- controls (present where the dialog has them) ----
    QPushButton* RunStopBtn = nullptr;
    QPushButton* SBApply = nullptr;
    QPushButton* SBExit = nullptr;
    QPushButton* Filt_FS = nullptr;
    QPushButton* SBCell = nullptr;
    QPushButton* Button1 = nullptr; // "MR"
    QPushButton* Bt_IRC = nullptr;
    QPushButton* HelpBitBtn4 = nullptr;
    QComboBox* CB_CR = nullptr;
    QLabel* Label_CR = nullptr;
    QComboBox* CB_C2CR = nullptr; // channel 2's full-scale list
    QLabel* Label_C2CR = nullptr;
    QLineEdit* QuiteTime = nullptr; // the quiet-time edit, whatever its name
    QLabel* Label_QuiteTime = nullptr;
    QCheckBox* CBResE = nullptr;
    QCheckBox* CBExtIn_Run = nullptr;
    // The deposition group (stripping techniques).
    QCheckBox* CB_IPDE = nullptr;
    QCheckBox* CB_Stir = nullptr;
    QCheckBox* CB_Purge = nullptr;
    QCheckBox* CB_1point = nullptr;
    QCheckBox* CB_1msec = nullptr;
    QCheckBox* CB_1Line = nullptr;
    // The label of the sample interval or point count (CA, MCCA, DSCP, DA): shows the
    // caption the set-all step returns.
    QLabel* Samp_I_S = nullptr;

    // The sample-period choice of the three boxes and its codes ("1 Point", "1 mSecond").
    int16_t Sample_Choice = -1;

public slots:
    // Showing, in the fixed order: high-current list, focus, values to controls, full-scale
    // list enabling, buttons by the sequence window.
    virtual void FormShow();
    // Apply in the fixed order on the active window; see the .cpp. A refusal leaves the
    // window exactly as it was.
    void SBApplyClick();
    // Active window -> controls (also without the dialog showing).
    void Values_to_Label();
    // Controls -> active window; throws para_check::Conversion_Error at an edit whose text
    // does not convert (the fields before it hold their new values).
    void Label_to_Values();
    // The run start's Apply: the checks and the derivation of Apply, computed from the
    // window's record alone (what was last applied to it, loaded or changed by a sequence's
    // increments). No control of the dialog is read or written, so a dialog that is open
    // meanwhile (on this window or another) keeps its window and what was typed into it.
    // The one exception is the start this dialog's RUN asked for: its window takes the
    // values typed into the dialog, checked again, once the start's questions are answered.
    // Messages, Para_OK and the window's run data as Apply leaves them.
    void Apply_Record(Exp_Data& w);
    // The checks and derivation of Apply on `w` from `source`: computed on a copy, which
    // becomes the window's record and run data only when every check passed.
    void Apply_To(Exp_Data& w, Source source);
    // Every check of Apply from the controls, on a copy: true when an Apply would pass. A
    // refusal is said and nothing changes.
    bool Check_Controls(const Exp_Data& w);
    // The set-all step on the active window, showing the sign panel and interval caption it
    // returns.
    Run_Data_Result Set_All_on_Active();

    // RUN: with no run in hand, Apply (after the unsaved-data question) and, when it passed,
    // the run of the dialog's window; with a run in hand, the stop.
    void RunStopBtnClick();
    // Exit: as reject().
    void SBExitClick();
    // Closing without Apply: the controls are filled from the window again (typed text is
    // abandoned), then the dialog closes.
    void reject() override;
    void Filt_FSClick();
    void SBCellClick();
    void Button1Click();
    void Bt_IRCClick();
    // The Apply button: asks to save the window's unsaved run data first (see the .cpp).
    void SBApply_Pressed();

    // "Use  Initial E as Deposition E": the deposition edit disabled and following the
    // initial-potential edit while checked.
    void CB_IPDEClick();

    void CB_1pointClick();
    void CB_1msecClick();
    void CB_1LineClick();

public:
    // Checks one edit against its kind's range: on failure the kind's message, the reset
    // text when the kind has one, and Para_OK cleared. A text that does not convert passes.
    virtual void Check_Range(QLineEdit* edit, int kind);

    // The edit's text as an integer, or Conversion_Error (the edit is then the one the
    // conversion message is about).
    long Edit_Value(QLineEdit* edit);

protected:
    // ---- what each technique supplies ----
    // Step 5: the first failing consistency rule, with the edit it is about, or nothing.
    virtual std::optional<Refusal> Consistency_Error(const Exp_Data& w);
    // Steps 5 and 6 on the copy: the consistency rule and, for sweeps, the sample interval
    // and the scan rate it really gives. False after the refusal was said.
    virtual bool Technique_Checks(Exp_Data& c, Source source);
    // After an Apply from the controls passed: the values it rewrote (the scan rate the
    // interval gives) shown in their edits.
    virtual void Show_Applied(Exp_Data& w);
    // The set-all step: derives the run data from the stored record, through the core's
    // dispatch by the window's technique (Set_All_Para_to_Run_the_Exp).
    virtual Run_Data_Result Set_All(Exp_Data& w);
    // Values to controls after the table's edits and the full-scale list (labels, …), and
    // controls to values after the gains and filter and before the common fields.
    virtual void Values_to_Label_Extra(Exp_Data& w);
    virtual void Label_to_Values_Extra(Exp_Data& w);
    // What the copy of the controls derives beyond the values they show (counts, rounded
    // times, a corrected sample period, the run's view), done on the record for the run
    // start's Apply. Default: nothing.
    virtual void Record_Derivations(Exp_Data& w);
    // Whether the run start's Apply checks an edit's stored value against its kind's fixed
    // range (default: every edit of Check_Order whose range no other control decides).
    virtual bool Record_Checks(const Edit_Entry& e, const Exp_Data& w) const;
    // What the range checks rewrite in their edits before the values are taken (a rate shown
    // as the instrument runs it), done on the record before the gains and filter follow the
    // values. Default: nothing.
    virtual void Record_Shown_Values(Exp_Data& w);
    // The run start's checks of the ranges and tests the dialog's lists decide, made on the
    // record's own choices (default: none).
    virtual std::optional<Refusal> Record_Current_Checks(const Exp_Data& w);

    // ---- building the form ----
    QLineEdit* Add_Edit(QGridLayout* grid, int row, const char* name, const QString& caption,
                        QLabel** label = nullptr);
    // "Full Scale (+/-)" of channel 1 (CB_CR) or channel 2 (CB_C2CR), the 9 standard rows.
    void Add_Full_Scale_List(QGridLayout* grid, int row, int channel = 0);
    // The quiet-time edit "Quiet Time (Sec)" (objectName `name`), stored after the gains.
    void Add_Quiet_Time(QGridLayout* grid, int row, const char* name);
    void Add_Common_Boxes(QGridLayout* grid, int row, bool open_circuit, bool trigger);
    // The deposition group: CB_IPDE, CB_Stir, CB_Purge in rows row..row+2. While CB_IPDE is
    // checked the deposition edit and its label are disabled and the edit shows the
    // initial-potential edit's text. The handler runs once here, so the edit follows the box
    // from the start.
    void Add_Deposition_Group(QGridLayout* grid, int row, QLineEdit* deposition_edit,
                              QLabel* deposition_label, QLineEdit* initial_edit);
    // The button row: RUN, Apply, Exit and, where the flags ask, "Filter / F.S.", "Cell",
    // "MR", "IR-COMP"; Help is created hidden.
    QHBoxLayout* Add_Buttons(bool filter, bool cell, bool multi_run, bool irc);
    // The three sample-period boxes with the dialog's codes of "1 Point" and "1 mSecond".
    void Add_Sample_Period_Boxes(QGridLayout* grid, int row, int16_t point_code, int16_t msec_code);
    // Registers the dialog for its technique code, once for the whole program (call at the
    // end of the constructor): the form registry's entry (the form, its values to controls
    // and its Apply), which TPara_Dialog::Of also reads. Its set-all step is the core
    // dispatch's.
    void Register();

    // Sets an edit's text and runs its change handler even when the text stays the same, as
    // loading a value into the system's edits does.
    void Load_Text(QLineEdit* edit, const QString& text);
    // Connects an edit's change handler (run by typing and by Load_Text).
    void On_Change(QLineEdit* edit, std::function<void()> handler);
    // A cyclic sweep's segment-count edit while it is typed (CV, MCCV): a text that is
    // neither empty nor a single blank and does not convert becomes "1", the text is
    // rewritten as the number and checked as `kind`; then the switching edits follow the
    // count: 1 segment disables both, 2 enables the first, 3 or more enable both.
    void Segment_Count_Change(QLineEdit* count, int kind, QLineEdit* switch1, QLabel* label1,
                              QLineEdit* switch2, QLabel* label2);
    // The three sample-period boxes: the box of a stored code, clicked.
    void Load_Sample_Period(int16_t code);
    // The dialog's codes of "1 Point" and "1 mSecond".
    Sample_Period_Codes Sample_Codes() const { return {point_code_, msec_code_}; }
    // The boxes after the timing changed (the rule of the dialog's family, sample_period.h):
    // each enabled as `boxes` allows, and the box of boxes.Choice clicked when the choice
    // was corrected, so that Sample_Choice holds it.
    void Set_Sample_Boxes(const Sample_Boxes& boxes);

    // The cyclic sweeps' potentials rule (CV, MCCV): its refusal with the edit of the vertex
    // its failing test compares, or nothing.
    static std::optional<Refusal> Cyclic_Potentials_Refusal(int segments, int16_t e_initial,
                                                            int16_t e_switch1, int16_t e_switch2,
                                                            int16_t e_final, QLineEdit* switch1,
                                                            QLineEdit* switch2, QLineEdit* final);

    // The full-scale list's rows for a high-current flag (refilled when it differs).
    void Fill_Full_Scale_List(int16_t hcb9_flag);

    // ---- the steps of the fixed Apply order ----
    // Steps 1 to 9 on `c`, a copy of the window: Para_OK set, the range checks, the data
    // flags cleared, the values taken from `source`, the technique's checks, the derivation
    // and the point limit. False after the refusal was said (Para_OK then clear).
    bool Derive(Exp_Data& c, Source source, Run_Data_Result& result);
    // The window takes the copy that passed, then steps 8 and 10 and the sign panel.
    void Commit(Exp_Data& w, const Exp_Data& c, Source source, const Run_Data_Result& result);
    // A refusal said: the beep first when asked (consistency rules), the message, Para_OK
    // cleared and, for values from the controls, the focus on its edit.
    void Refuse(const Refusal& refusal, Source source, bool beep = false);
    // Step 2: true when every edit of Check_Order passed (else the bad edit has the focus).
    bool Run_Range_Checks();
    // Step 3.
    static void Clear_Window_Data(Exp_Data& w);
    // Steps 2 and 4 from the record alone: its values checked against their fixed ranges,
    // the gains and filter set from the record's full-scale choice and the record's
    // derivations made. False after the refusal was said.
    bool Record_Values(Exp_Data& c);
    // Step 4 onto `c`: false after the conversion message (focus on the edit).
    bool Copy_Controls(Exp_Data& c);
    // The linear sweeps' further test of the scan rate: a rate that passed is at once shown
    // as the rate a whole number of 10 us ticks per mV gives (Linear_Sweep_Rate_Shown).
    static std::optional<std::string> Linear_Sweep_Rate_Test(QLineEdit& edit, long rate);
    // Steps 8 and 10.
    static void Data_Range_Step(Exp_Data& w);
    static void Frame_Step(Exp_Data& w);
    // A message box (OK) through the UI services.
    static void Show_Message(const std::string& text);

    Exp_Data* Window() const;

    void showEvent(QShowEvent* event) override;

    Technique_Table table_;
    // The high-current flag the full-scale list was last filled for.
    int16_t HCB9_Listed = 0;

private:
    // The last step of values to controls: the deposition edit shows the initial potential
    // while "Use  Initial E as Deposition E" is ticked and the record's deposition potential
    // otherwise, whichever of the two edits and the box loaded first.
    void Settle_Deposition(Exp_Data& w);
    void sample_box_clicked(QCheckBox* box, int16_t code);
    void load_step(Step step, Exp_Data& w);
    void store_step(Step step, Exp_Data& w);
    void store_values(Exp_Data& w);
    // from_record: each channel's full-scale choice is the record's, not its list's.
    void store_gains(Exp_Data& w, bool from_record = false);

    QLineEdit* deposition_edit_ = nullptr;
    QLabel* deposition_label_ = nullptr;
    QLineEdit* initial_edit_ = nullptr;

    std::map<QLineEdit*, std::function<void()>> change_handlers_;
    int16_t point_code_ = 1, msec_code_ = 50;
    bool sample_guard_ = false;
    bool registered_ = false;
    // The edit whose text did not convert (set by Edit_Value before it throws).
    QLineEdit* conversion_edit_ = nullptr;
    // The window whose start this dialog's RUN asked for, until the start applies it, and
    // whether it did.
    Exp_Data* run_window_ = nullptr;
    bool run_applied_ = false;
};
