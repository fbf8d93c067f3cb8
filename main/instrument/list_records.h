// The operation lists of a run: the initial conditions, the cell-on lists, the stop lists, the
// end-of-run and abort lists, the measurement start, the phase alarms (event requests), the
// set-up lists of the open-circuit, rest-potential, galvanostatic and data-acquisition
// techniques, the IR-compensation test request and the multi-channel records of MCA.
//
// Immediate lists (class 49) are carried out on receipt. Stored lists (class 57): 57, slot
// pair, the word of L, then L list bytes; the run's time line starts them. A stored list that
// holds 88, k asks the instrument to report event k when it runs.
//
// The records read the running window unless they say otherwise; link code 48 except "BP_C1"
// and "BP_C2" (11) and "BP_Run" (3).
#pragma once

#include "instrument/command_catalog.h"

#include <cstdint>

namespace instrument {

// State the records keep between sends, besides the windows and the settings.
struct Run_Record_State {
    // The DSCP current range "Gal_Cell_ON" chose for the run; "DSCP_i_Step" scales by it.
    int16_t DSCP_Range = 0;
    // The IR-compensation test record: "ir_comp" copies the active window's block here and
    // the test's result message fills in its results.
    IRCParameters IRC_Test;
    // The End of Experiment Condition form's boxes ("Cell_end" reads them).
    bool CB_E_Cell_Off = false;
    bool CB_E_ie = false;
    bool CB_E_fe = false;
    bool CB_E_any = false;
};

// The one instance of the program (user-interface thread only).
Run_Record_State& Run_Records();
// Puts Run_Records() back to its start state (for tests).
void Reset_Run_Records();

// ---- potentials and ranges -----------------------------------------------------------------

// The technique's initial and final potentials: E_Initial / E_Final of the sweep and pulse
// techniques, E_Start / E_Step2 of CA and MCCA, E_Applied of CPE and DCPA, 0 otherwise.
struct Run_Potentials {
    int16_t Initial = 0;
    int16_t Final = 0;
};
Run_Potentials Run_Potentials_Of(const Exp_Data& w);

// The cell potential a stop list leaves: by End_State 1 initial, 2 final, 3 End_E, else 0.
int16_t End_Potential(const Exp_Data& w);

// The current range of a DSCP run from the larger of its two step currents: 4, 2, 1 or 0.
int16_t DSCP_Current_Range(const DSCPParameters& p);

// ---- initial conditions and channel 2 ------------------------------------------------------

// Sent at the start of every run, deposition and drop phase. Clears the running window's IR
// compensation for the techniques that do not offer it and sets Cell_E to the initial
// potential.
bool Build_Init_Cond_New(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_Init_MCCV_C2(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_Init_Cond_New_C2(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_Gain_Filt_irc(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);

// ---- cell on ---------------------------------------------------------------------------------

// By the window's cell (external, 10 MΩ or 10 kΩ dummy; any other value is taken as the
// external cell), with the log and status text of the cell.
bool Build_Cell_On_New(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_CPE_W1_On(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_CPE_Aux_Ref_ON(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_MCCA_W1_On(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_OpenC_Cell_ON(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
// For DSCP also chooses the current range and keeps it in Run_Records().DSCP_Range.
bool Build_Gal_Cell_ON(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_DA_Cell_ON(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);

// ---- stop lists (stored; 104 reports the end of the run's time line) -------------------------

bool Build_TFunc_Stop(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
// The stop lists of CPE and of an MCCA run that waits for the fast trigger: the end potential
// of the running technique.
bool Build_TFunc_CPE_Stop(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_TFunc_CPE_Stop1(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_DA_TFunc_Stop(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_Gal_Stop(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_OpenC_Stop(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
// The end potential chosen on the End of Experiment Condition form.
bool Build_Cell_end(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);

// ---- end of run and abort (immediate) ----------------------------------------------------

bool Build_CPE_Exit_on_Condition(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_CPE_Exit_on_Condition1(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
// Both channels' relays are reset (channel 0, then channel 1).
bool Build_EC_Abort_New(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_CPE_Abort_New(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_Gal_Abort(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_OpenC_Abort(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_DA_Abort(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);

// ---- measurement start, alarms and knock (stored) -----------------------------------------

bool Build_TFunc_MS_Start(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
// "OpenC_MS_Start", "Gal_MS_Start" and "Gal_MS_Start_OLD" (one record).
bool Build_Gal_MS_Start(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_ms_start(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_Set_Alarm_QT(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_Set_Alarm_DPT(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_Set_Alarm_PRD(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_Set_Alarm_BetExp(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_Set_Alarm_PTKSCA_QT_Start(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_Set_Alarm_PTKSCA_QT_End(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_TFunc_Knock(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);

// ---- set-up of the open-circuit, rest-potential, galvanostatic and DA techniques --------------

bool Build_RestE_Init(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_OpenC_Init(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
// CP's filter and range, or DSCP's in a DSCP window.
bool Build_Gal_Init(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_DA_Init(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);

// ---- IR-compensation test (class 52) --------------------------------------------------------

// From the active window's IR block (copied into Run_Records().IRC_Test first); with no
// active window, from IRC_Test as it stands and the gain bytes 1, 0.
bool Build_ir_comp(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);

// ---- multi-channel acquisition (MCA) --------------------------------------------------------

bool Build_BP_C1(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_BP_C2(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_BP_Run(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);

} // namespace instrument
