// What the link dialog tells the windows around the instrument ("Please Wait", the
// engineering, manual I/O and sequence windows, and the open-circuit, CPE runtime, run-options,
// between-runs and IR windows), so that it reaches them without including their headers. Each
// notice reaches the registry's window at the time of the call and does nothing (or answers
// "not showing") while there is none; tests may replace a notice and put the program's back
// with reset_link_notices().
#pragma once

#include <cstdint>
#include <functional>

class QString;
struct IRCParameters;

struct LinkNotices {
    // "Please Wait" (TAbort_QT_DPTF): showing; shown (modal: with open()); its countdown or
    // trigger text; closed.
    std::function<bool()> please_wait_showing;
    std::function<void(bool modal)> show_please_wait;
    std::function<void(const QString& text)> please_wait_text;
    std::function<void()> close_please_wait;
    // The engineering window: shown; a packet's line in its listing.
    std::function<void()> show_eng_window;
    std::function<void(int32_t index, int32_t value)> eng_list_line;
    // The manual I/O dialog: the Q5 stand chosen, the stir captions (rotating electrode or
    // not), its HCB9 box unchecked.
    std::function<void()> select_q5_stand;
    std::function<void(bool rde)> stir_captions;
    std::function<void()> hcb9_unchecked;
    // The sequence window: the step's run has ended.
    std::function<void()> sequence_run_ended;
    // The open-circuit window's value in mV.
    std::function<void(int16_t mv)> ocp_value;
    // The CPE runtime-data window: a line of the given kind; the run's end.
    std::function<void(int kind, double x)> cpe_add_line;
    std::function<void()> cpe_close;
    // The run-options dialog: its run count; its values shown again.
    std::function<void(int16_t runs)> run_count;
    std::function<void()> refresh_run_options;
    // The between-runs window: shown with the next run's number; told the wait is over.
    std::function<void(int next_number)> show_between_runs;
    std::function<void()> end_between_runs;
    // The IR settings dialog: the test's result.
    std::function<void(const IRCParameters& result)> ir_result;
};

LinkNotices& link_notices();
// Puts every notice back to the program's (the registry's windows).
void reset_link_notices();
