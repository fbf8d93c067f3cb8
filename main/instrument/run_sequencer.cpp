#include "instrument/run_sequencer.h"

#include "instrument/run_start.h"
#include "records/golb_var.h"
#include "records/technique_table.h"

#include <initializer_list>
#include <vector>

namespace instrument {

using namespace golb;

namespace {

int16_t tech_of(const Sequencer_Context& c) {
    return c.Running != nullptr ? c.Running->EXParameters.Tech : int16_t{-1};
}

bool is_stripping(int tech) {
    return technique::has(tech, technique::Deposition);
}

// The running slot's cell-stand record; a zero record when the slot is out of range.
StandParameters stand_of(const Sequencer_Context& c) {
    const int slot = c.Globals.Run_Slot;
    if (slot < 0 || slot >= App_Globals::Slot_Count) return StandParameters{};
    return c.Globals.Stand_Params[static_cast<size_t>(slot)];
}

bool run_in_progress(const Sequencer_Context& c) {
    return c.Globals.Run_Active && c.Running != nullptr;
}

// Sends the names in order and stops at the first failure.
bool send_each(Sequencer_Port& port, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (!port.Send(name, false)) return false;
    return true;
}

Tick_Result to(int16_t next) {
    Tick_Result r;
    r.Next = next;
    return r;
}

// A state that sends its commands and goes on, or fails.
Tick_Result sending(Sequencer_Port& port, std::initializer_list<const char*> names, int16_t next) {
    return to(send_each(port, names) ? next : lx::Send_Failed);
}

// A state that starts the instrument's time line: the run is no longer starting once it
// has been posted.
Tick_Result time_line_go(Sequencer_Context& c, Sequencer_Port& port,
                         const char* name = "Tline_go") {
    if (!port.Send(name, false)) return to(lx::Send_Failed);
    c.Globals.Run_Starting = false;
    return to(lx::Idle);
}

// Purge and stir for a phase: the stir line is sent inverted with the QDME stand.
void set_purge_and_stir(Sequencer_Context& c, bool purge, bool stir) {
    c.Settings.Purge_On = purge;
    c.Settings.Stir_On = c.Settings.Cell_Stand_Type == Stand_QDME_SMDE ? !stir : stir;
}

// The waveform records of state 101; none for CPE, DCPA and the techniques that never
// come here.
std::vector<const char*> waveform_commands(const Exp_Data* w) {
    if (w == nullptr) return {};
    switch (w->EXParameters.Tech) {
    case Tech_CV:
        if (w->CVParameters.Segments <= 3) return {"CV_Wave"};
        return {"CV_Wave_34", "CV_Wave_35", "CV_Wave_36"};
    case Tech_MCCV:
        if (w->MCCVParameters.Segments <= 3) return {"MCCV_Wave"};
        return {"MCCV_Wave_34", "MCCV_Wave_35", "MCCV_Wave_36"};
    case Tech_LSV:
        return {"LSV_Wave"};
    case Tech_LSSV:
        return {"LSSV_Wave"};
    case Tech_CA:
    case Tech_MCCA:
        return {"CA_MCCA_Wave"};
    case Tech_SW:
        return {"SW_Wave", "SW_Step"};
    case Tech_NP:
        return {"NP_Wave", "NP_Step"};
    case Tech_DP:
        return {"DP_Wave", "DP_Step"};
    case Tech_SWSV:
        return {"SWSV_Wave", "SWSV_Step"};
    case Tech_DPSV:
        return {"DPSV_Wave", "DPSV_Step"};
    case Tech_SCP:
        return {"SCP_Wave", "SCP_Step"};
    default:
        return {};
    }
}

// The acquisition set-up of state 102; null for a technique without one here.
const char* acquisition_command(int tech) {
    switch (tech) {
    case Tech_CV:
        return "CV_Data";
    case Tech_LSV:
        return "LSV_Data";
    case Tech_LSSV:
        return "LSSV_Data";
    case Tech_MCCV:
        return "MCCV_Data";
    case Tech_SW:
        return "SW_Data";
    case Tech_NP:
        return "NP_Data";
    case Tech_DP:
        return "DP_Data";
    case Tech_SWSV:
        return "SWSV_Data";
    case Tech_DPSV:
        return "DPSV_Data";
    case Tech_SCP:
        return "SCP_Data";
    case Tech_CPE:
        return "CPE_Data";
    case Tech_DCPA:
        return "DCPA_Data";
    case Tech_CA:
    case Tech_MCCA:
        return "DA_CA_MCCA_Data";
    default:
        return nullptr;
    }
}

// ---- the connection ----

Tick_Result connect_register(Sequencer_Context& c, Sequencer_Port& port) {
    if (c.Settings.Client_ID < 0) return to(port.Register_Client());
    return to(lx::Connect_Open); // registered already
}

Tick_Result connect_open(Sequencer_Context& c, Sequencer_Port& port) {
    const int16_t client = c.Settings.Client_ID;
    // Nothing to open with: wait for Retry instead of ticking here.
    if (client < 1 || client > 15) return to(lx::Wait_Retry);
    const int16_t next = port.Open_Device();
    if (next == lx::Connect_Firmware && c.Globals.HCB9_Setting == 1)
        port.Send("Read_HCB9", false); // the answer comes through the receiver
    if (!c.Report_Form_Tried) {
        c.Report_Form_Tried = true;
        if (c.Globals.PDF_Form_Pending && c.Globals.Has_Printer) port.Create_Report_Form();
    }
    return to(next);
}

Tick_Result connect_firmware(Sequencer_Port& port) {
    if (port.Send("FW_Ver_N", true)) return to(4);
    port.Log(FW_Failed_Log_Text);
    port.Main_Panel(1, FW_Failed_Status_Text);
    return to(lx::Idle);
}

Tick_Result connect_cell_off(Sequencer_Port& port) {
    if (!port.Send("Cell_1off", false)) return to(lx::Idle);
    port.Send("Set_Bk_Pan_Relays", false);
    port.Log(Connected_Text);
    port.Main_Panel(1, Connected_Text);
    port.Main_Caption(Version_Caption_Text);
    return to(5);
}

// ---- the run phases ----

Tick_Result drop_start(Sequencer_Context& c, Sequencer_Port& port) {
    c.Drop_Done = true;
    if (!port.Send("Init_Cond_New", false)) return to(lx::Send_Failed);
    const int16_t tech = tech_of(c);
    if (tech == Tech_CP || tech == Tech_DSCP) return sending(port, {"Cell_Off_New"}, 81);
    if (c.Running != nullptr) {
        if (auto e = Drop_Potential(*c.Running)) c.Globals.Cell_E = *e;
    }
    return sending(port, {"Cell_on_Static"}, 81);
}

Tick_Result deposition_start(Sequencer_Context& c, Sequencer_Port& port) {
    if (c.Drop_Done) {
        // The drop phase has applied the initial conditions already.
        c.Drop_Done = false;
        return to(91);
    }
    if (!port.Send("Init_Cond_New", false)) return to(lx::Send_Failed);
    if (c.Running != nullptr) {
        // Other techniques leave the cell potential as it is.
        const auto dep = technique::row(c.Running->EXParameters.Tech).deposition_potential;
        if (dep) c.Globals.Cell_E = *dep(*c.Running);
    }
    return sending(port, {"Cell_on_Static"}, 91);
}

Tick_Result deposition_purge_stir(Sequencer_Context& c, Sequencer_Port& port) {
    const bool purge = c.Running != nullptr && c.Running->EXParameters.Purge_Dep;
    const bool stir = c.Running != nullptr && c.Running->EXParameters.Stir_Dep;
    set_purge_and_stir(c, purge, stir);
    return sending(port, {"Set_Purge_and_Stir"}, 92);
}

Tick_Result setup_initial(Sequencer_Context& c, Sequencer_Port& port) {
    if (!port.Send("Init_Cond_New", false)) return to(lx::Send_Failed);
    if (tech_of(c) == Tech_MCCA) return sending(port, {"Init_Cond_New_C2"}, 101);
    return to(101);
}

Tick_Result setup_waveform(Sequencer_Context& c, Sequencer_Port& port) {
    for (const char* name : waveform_commands(c.Running))
        if (!port.Send(name, false)) return to(lx::Send_Failed);
    return to(102);
}

Tick_Result setup_acquisition(Sequencer_Context& c, Sequencer_Port& port) {
    const char* name = acquisition_command(tech_of(c));
    if (name == nullptr) return to(103);
    return sending(port, {name}, 103);
}

// A send that the state tries again on every tick until the instrument takes it or the run
// is stopped; with no instrument open (it has gone) it fails instead, as nothing could ever
// take it.
Tick_Result retry_or_fail(const Sequencer_Context& c, int16_t state) {
    return to(c.Dev_ID >= 1 ? state : lx::Send_Failed);
}

Tick_Result setup_stop_list(Sequencer_Context& c, Sequencer_Port& port) {
    const bool cpe_list = tech_of(c) == Tech_CPE || (c.Running && Is_MCCA_Fast(*c.Running));
    if (cpe_list) {
        if (!port.Send("TFunc_CPE_Stop", false)) return retry_or_fail(c, lx::Setup_Stop_List);
        return to(104);
    }
    return sending(port, {"TFunc_Stop"}, 1031);
}

Tick_Result setup_measurement_start(Sequencer_Context& c, Sequencer_Port& port) {
    if (tech_of(c) == Tech_MCCA) {
        // The incubation alarms; the run goes on whether or not they were taken.
        if (port.Send("Set_Alarm_PTKSCA_QT_Start", false))
            port.Send("Set_Alarm_PTKSCA_QT_End", false);
    }
    return sending(port, {"TFunc_MS_Start"}, lx::Setup_Cell_On);
}

Tick_Result setup_cell_on(Sequencer_Context& c, Sequencer_Port& port) {
    if (tech_of(c) == Tech_CPE) {
        port.Send("CPE_Aux_Ref_ON", false); // sent again on every try
        if (!port.Send("CPE_W1_On", false)) return retry_or_fail(c, lx::Setup_Cell_On);
    } else if (c.Running && Is_MCCA_Fast(*c.Running)) {
        if (!port.Send("MCCA_W1_On", false)) return retry_or_fail(c, lx::Setup_Cell_On);
    } else if (!port.Send("Cell_On_New", false)) {
        return to(lx::Send_Failed);
    }
    Tick_Result r = to(Choose_State(Kind_Cell_On, c, port).value_or(lx::Idle));
    r.Interval_ms = Tick_ms;
    return r;
}

Tick_Result time_line_load(Sequencer_Context& c, Sequencer_Port& port) {
    const int16_t tech = tech_of(c);
    const char* name = tech == Tech_CPE    ? "Tline_ld_CPE"
                       : tech == Tech_DCPA ? "Tline_ld_DCPA"
                                           : "Tline_ld";
    if (!port.Send(name, false)) return to(lx::Send_Failed);
    // A run stopped meanwhile keeps its time line loaded but never started.
    return to(c.Globals.Run_Active ? lx::Time_Line_Go : lx::Idle);
}

Tick_Result time_line_start(Sequencer_Context& c, Sequencer_Port& port) {
    const bool fast = c.Running && Is_MCCA_Fast(*c.Running);
    if (fast) port.Run_Log(Fast_Trigger_Text);
    Tick_Result r = time_line_go(c, port, fast ? "Tline_PTKSCA_go" : "Tline_go");
    if (r.Next == lx::Idle) port.Close_Please_Wait();
    return r;
}

Tick_Result between_runs_purge_stir(Sequencer_Context& c, Sequencer_Port& port) {
    const bool purge = c.Running != nullptr && c.Running->BetweenExp.Purge == 1;
    const bool stir = c.Running != nullptr && c.Running->BetweenExp.Stir == 1;
    set_purge_and_stir(c, purge, stir);
    if (!port.Send("Set_Purge_and_Stir", false)) return to(lx::Send_Failed);
    if (purge) port.Send("RDE_Purge_ON", false);
    return sending(port, {"Set_Alarm_BetExp"}, 304);
}

Tick_Result ocp_start(Sequencer_Context& c, Sequencer_Port& port) {
    // From here on the packets are averaged; a time line that did not start is ended by
    // the open-circuit window's Exit (state 510).
    port.Set_OCP_Measuring(true);
    port.Send("Tline_go", false);
    c.Globals.Run_Starting = false;
    return to(lx::Idle);
}

Tick_Result ocp_exit(Sequencer_Port& port) {
    const bool sent = port.Send("OpenC_Abort", false);
    // Cleared even when the abort could not be posted: whoever waits for the measurement
    // to end must not wait for ever on an instrument that is gone.
    port.Set_OCP_Measuring(false);
    return to(sent ? lx::Idle : lx::Send_Failed);
}

Tick_Result mca_channel(Sequencer_Port& port) {
    if (!port.Send("BP_C2", false)) return to(lx::Send_Failed);
    Tick_Result r = to(902);
    r.Interval_ms = MCA_Step_ms;
    return r;
}

Tick_Result mca_run(Sequencer_Context& c, Sequencer_Port& port) {
    // On failure the interval stays 500 ms until the idle state stops the timer.
    if (!port.Send("BP_Run", false)) return to(lx::Send_Failed);
    c.Globals.Run_Starting = false;
    Tick_Result r = to(lx::Idle);
    r.Interval_ms = Tick_ms;
    return r;
}

} // namespace

// ---- public ---------------------------------------------------------------------------------

bool Is_MCCA_Fast(const Exp_Data& w) {
    return w.EXParameters.Tech == Tech_MCCA && w.MCCAParameters.Ext_Trigger_Mode == 1;
}

std::optional<int16_t> Drop_Potential(const Exp_Data& w) {
    if (w.EXParameters.Tech == Tech_OP) return int16_t{0};
    // The stripping techniques hold the drop at their deposition potential.
    const auto dep = technique::row(w.EXParameters.Tech).deposition_potential;
    if (dep) return *dep(const_cast<Exp_Data&>(w));
    // The others, the multi-channel sweeps and steps among them, start where their first
    // channel starts.
    const int16_t* e = Initial_Potential_Field(w);
    if (!e) return std::nullopt;
    return *e;
}

bool Is_Abort_State(int16_t state) {
    return state == lx::EC_Abort || state == lx::CPE_Abort || state == lx::DA_Abort ||
           state == lx::Gal_Abort || state == lx::OpenC_Abort;
}

std::optional<int16_t> Choose_State(int kind, Sequencer_Context& c, Sequencer_Port& port) {
    const bool is_rde = c.Settings.Cell_Stand_Type == Stand_RDE9;
    switch (kind) {
    case Kind_Run_Start: {
        // A drop phase of an earlier run that went on without a deposition left the flag
        // set; this run's deposition must not skip its own initial conditions for it.
        c.Drop_Done = false;
        // Nothing of this run has been sent yet.
        c.Cell_Switched_On = false;
        c.Failed_Record.clear();
        if (c.Running == nullptr) return lx::Idle;
        const int16_t tech = c.Running->EXParameters.Tech;
        if (tech == Tech_MCA) return lx::MCA_Run;
        if (tech == Tech_CPE) return lx::Setup;
        if (tech == Tech_DA) return lx::DA_Run;
        const bool galvanic = tech == Tech_CP || tech == Tech_OP || tech == Tech_DSCP;
        if (c.Settings.Cell_Stand_Type == Stand_QDME_SMDE && !galvanic) return lx::Drop;
        if (tech == Tech_CP || tech == Tech_DSCP) return lx::Gal_Run;
        if (tech == Tech_OP) return lx::OpenC_Run;
        if (is_stripping(tech)) {
            if (is_rde) {
                const auto& ex = c.Running->EXParameters;
                const StandParameters stand = stand_of(c);
                if (ex.Stir_Dep && stand.RPM > 0) {
                    c.Settings.RDE_RPM = stand.RPM;
                    port.Send("RDE_RPM", false);
                }
                if (ex.Purge_Dep) port.Send("RDE_Purge_ON", false);
            }
            return lx::Deposition;
        }
        return lx::Setup;
    }
    case Kind_Drop_Over:
        if (!run_in_progress(c)) return std::nullopt;
        return c.Running->EXParameters.Dep_Time > 0 ? lx::Deposition : lx::Setup;
    case Kind_Deposition_Over:
        if (!run_in_progress(c)) return std::nullopt;
        if (is_rde) {
            c.Settings.RDE_RPM = 0;
            port.Send("RDE_RPM", false);
            port.Send("RDE_Purge_Off", false);
        }
        return lx::Setup;
    case Kind_Quiet_Over:
        if (!run_in_progress(c)) return std::nullopt;
        return lx::Time_Line;
    case Kind_Cell_On: {
        if (!run_in_progress(c)) return std::nullopt;
        const StandParameters stand = stand_of(c);
        if (is_rde && stand.Rotate_QT_Exp && stand.RPM > 0) {
            c.Settings.RDE_RPM = stand.RPM;
            port.Send("RDE_RPM", false);
        }
        if (Is_MCCA_Fast(*c.Running)) return lx::Time_Line;
        return c.Running->EXParameters.Quiet_Time > 0 ? lx::Quiet_Time : lx::Time_Line;
    }
    case Kind_Between_Runs:
        return lx::Between_Runs;
    default:
        return lx::Idle;
    }
}

namespace {

Tick_Result run_state(int16_t state, Sequencer_Context& c, Sequencer_Port& port) {
    switch (state) {
    // ---- connection ----
    case lx::Connect:
        port.Log(Banner_Text);
        c.Drop_Done = false;
        return to(lx::Connect_Register);
    case lx::Connect_Register:
        return connect_register(c, port);
    case lx::Connect_Open:
        return connect_open(c, port);
    case lx::Connect_Firmware:
        return connect_firmware(port);
    case 4:
        return connect_cell_off(port);
    case 5:
        port.Show_Link_Status_USB();
        return to(6);
    case 6:
        port.Finish_Connection();
        return to(lx::Idle);

    // ---- mercury drop ----
    case lx::Drop:
        return drop_start(c, port);
    case 81:
        return sending(port, {"Set_Alarm_PRD"}, 82);
    case 82:
        return sending(port, {"TFunc_Knock"}, 83);
    case 83:
        return sending(port, {"Tline_PRD"}, 84);
    case 84:
        return time_line_go(c, port);

    // ---- deposition ----
    case lx::Deposition:
        return deposition_start(c, port);
    case 91:
        return deposition_purge_stir(c, port);
    case 92:
        return sending(port, {"Set_Alarm_DPT"}, 93);
    case 93:
        return sending(port, {"Tline_DPT"}, 94);
    case 94:
        return time_line_go(c, port);

    // ---- technique set-up, quiet time, the experiment's time line ----
    case lx::Setup:
        return setup_initial(c, port);
    case 101:
        return setup_waveform(c, port);
    case 102:
        return setup_acquisition(c, port);
    case lx::Setup_Stop_List:
        return setup_stop_list(c, port);
    case 1031:
        if (tech_of(c) == Tech_MCCV) return sending(port, {"Init_MCCV_C2"}, 104);
        return to(104);
    case 104:
        return setup_measurement_start(c, port);
    case lx::Setup_Cell_On:
        return setup_cell_on(c, port);
    case lx::Quiet_Time:
        return sending(port, {"Set_Alarm_QT"}, 107);
    case 107:
        return sending(port, {"Tline_QT"}, 108);
    case 108:
        return time_line_go(c, port);
    case lx::Time_Line:
        return time_line_load(c, port);
    case lx::Time_Line_Go:
        return time_line_start(c, port);

    // ---- data acquisition ----
    case lx::DA_Run:
        return sending(port, {"DA_Init"}, 201);
    case 201:
        return sending(port, {"DA_CA_MCCA_Data"}, 202);
    case 202:
        return sending(port, {"DA_TFunc_Stop"}, 203);
    case 203:
        return sending(port, {"TFunc_MS_Start"}, 204);
    case 204:
        return sending(port, {"DA_Cell_ON"}, 205);
    case 205:
        return sending(port, {"DA_Tline_ld"}, 206);
    case 206:
        return time_line_go(c, port);

    // ---- between repeated runs ----
    case lx::Between_Runs: {
        Tick_Result r = to(302);
        r.Interval_ms = Pause_ms;
        return r;
    }
    case 302: {
        Tick_Result r = to(303);
        r.Interval_ms = Tick_ms;
        return r;
    }
    case 303:
        return between_runs_purge_stir(c, port);
    case 304:
        return sending(port, {"Tline_BetExp"}, 305);
    case 305:
        return time_line_go(c, port);

    // ---- aborts ----
    case lx::EC_Abort:
        return sending(port, {"EC_Abort_New"}, lx::Idle);
    case lx::CPE_Abort:
        return sending(port, {"CPE_Abort_New"}, lx::Idle);
    case lx::DA_Abort:
        return sending(port, {"DA_Abort"}, lx::Idle);
    case lx::Gal_Abort:
        return sending(port, {"Gal_Abort"}, lx::Idle);
    case lx::OpenC_Abort:
        return sending(port, {"OpenC_Abort"}, lx::Idle);

    // ---- open-circuit measurement, IR test ----
    case lx::OCP_Measure:
        return sending(port, {"RestE_Init"}, 501);
    case 501:
        return sending(port, {"OpenC_Cell_ON"}, 502);
    case 502:
        return sending(port, {"RestE_Data"}, 503);
    case 503:
        return sending(port, {"OpenC_MS_Start"}, 504);
    case 504:
        return sending(port, {"RestE_TLine_Load"}, 505);
    case 505:
        return ocp_start(c, port);
    case lx::OCP_Exit:
        return ocp_exit(port);
    case lx::IR_Test:
        return sending(port, {"ir_comp"}, lx::Idle);

    // ---- galvanostatic runs ----
    case lx::Gal_Run:
        return sending(port, {"Gal_Init"}, 701);
    case 701:
        return sending(port, {"Gal_Cell_ON"}, 702);
    case 702:
        return sending(port, {"Gal_Data"}, 703);
    case 703:
        return sending(port, {"Gal_MS_Start"}, 704);
    case 704:
        return sending(port, {tech_of(c) == Tech_DSCP ? "DSCP_i_Step" : "Gal_i_Step"}, 705);
    case 705:
        return sending(port, {"Gal_Stop"}, 706);
    case 706:
        return sending(port, {"Gal_TLine_Load"}, 707);
    case 707:
        return time_line_go(c, port);

    // ---- open-circuit potential runs ----
    case lx::OpenC_Run:
        return sending(port, {"OpenC_Init"}, 721);
    case 721:
        return sending(port, {"OpenC_Cell_ON"}, 722);
    case 722:
        return sending(port, {"OpenC_Data"}, 723);
    case 723:
        return sending(port, {"OpenC_MS_Start"}, 724);
    case 724:
        return sending(port, {"OpenC_Stop"}, 725);
    case 725:
        return sending(port, {"OpenC_TLine_Load"}, 726);
    case 726:
        return time_line_go(c, port);

    // ---- multi-channel acquisition ----
    case lx::MCA_Run:
        return to(901); // one tick of delay
    case 901:
        return mca_channel(port);
    case 902:
        return to(903); // one tick of 500 ms
    case 903:
        return mca_run(c, port);

    // ---- failure, retry, idle ----
    case lx::Send_Failed: {
        port.Log(Send_Failed_Text);
        // The phase's time line will not start now: the windows may let go of the running
        // one.
        c.Globals.Run_Starting = false;
        if (!run_in_progress(c)) {
            // Nor will the wait it belonged to end: the countdown stops and "Please Wait"
            // closes.
            port.Abandon_Waits();
            return to(lx::Idle);
        }
        // A run whose set-up did not reach the instrument must not run: the instrument holds
        // only part of it, beside what earlier runs left. The run ends here, nothing of its
        // set-up follows and nothing waits for a phase that never started; the user is told
        // which record failed.
        const int16_t tech = tech_of(c);
        port.End_Failed_Run(c.Failed_Record);
        if (!c.Cell_Switched_On) return to(lx::Idle);
        // The cell was switched on for this run: it goes off as a stop would put it.
        c.Cell_Switched_On = false;
        return to(abort_state(tech));
    }
    case lx::Wait_Retry: {
        if (c.Settings.Client_ID < 1 || c.Dev_ID < 1) port.Show_Retry();
        // Retry starts the timer again.
        Tick_Result r = to(lx::Wait_Retry);
        r.Stop_Timer = true;
        return r;
    }
    case lx::Idle:
    default: {
        Tick_Result r = to(lx::Idle);
        r.Stop_Timer = true;
        return r;
    }
    }
}

// The port as the states use it, noting in the context the record whose send failed (for
// the failure state's message) and whether a record that switches the cell on went out.
class Noting_Port final : public Sequencer_Port {
public:
    Noting_Port(Sequencer_Port& inner, Sequencer_Context& c) : inner_(inner), c_(c) {}

    bool Send(const std::string& name, bool need_reply) override {
        const bool sent = inner_.Send(name, need_reply);
        if (!sent)
            c_.Failed_Record = name;
        else if (Switches_Cell_On(name))
            c_.Cell_Switched_On = true;
        return sent;
    }
    void Log(const std::string& text) override { inner_.Log(text); }
    void Main_Panel(int index, const std::string& text) override { inner_.Main_Panel(index, text); }
    void Main_Caption(const std::string& text) override { inner_.Main_Caption(text); }
    int16_t Register_Client() override { return inner_.Register_Client(); }
    int16_t Open_Device() override { return inner_.Open_Device(); }
    void Create_Report_Form() override { inner_.Create_Report_Form(); }
    void Show_Link_Status_USB() override { inner_.Show_Link_Status_USB(); }
    void Finish_Connection() override { inner_.Finish_Connection(); }
    void Show_Retry() override { inner_.Show_Retry(); }
    void Run_Log(const std::string& text) override { inner_.Run_Log(text); }
    void Close_Please_Wait() override { inner_.Close_Please_Wait(); }
    void Abandon_Waits() override { inner_.Abandon_Waits(); }
    void End_Failed_Run(const std::string& record) override { inner_.End_Failed_Run(record); }
    void Set_OCP_Measuring(bool on) override { inner_.Set_OCP_Measuring(on); }

private:
    Sequencer_Port& inner_;
    Sequencer_Context& c_;
};

} // namespace

bool Switches_Cell_On(const std::string& name) {
    static const char* const names[] = {"Cell_on_Static", "Cell_On_New", "CPE_Aux_Ref_ON",
                                        "CPE_W1_On",      "MCCA_W1_On",  "Gal_Cell_ON",
                                        "OpenC_Cell_ON",  "DA_Cell_ON"};
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

Tick_Result Run_Tick(int16_t state, Sequencer_Context& c, Sequencer_Port& port) {
    Noting_Port noting(port, c);
    return run_state(state, c, noting);
}

} // namespace instrument
