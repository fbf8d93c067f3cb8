// What a window keeps that is computed from its data: the peak tables of every channel, the
// CA regression's fits (Reg_Results) and CPE's end results (Run_Results), which the data
// file keeps and the report writes.
// Whatever changes a window's data ends in Derive_From_Data, so that nothing saved, drawn,
// printed or reported describes data the window no longer holds.
#pragma once

#include "records/app_globals.h"
#include "records/exp_data.h"
#include "techniques/ca_transform.h"
#include "workspace/peak_search.h"

#include <vector>

struct Derived_Results {
    std::vector<Peak_Listing> listings; // the channels searched, to be listed
    bool refitted = false;              // a CA window's fits were made again
    // The factors of the transformed CA view shown, computed again with the data (1 in the
    // data view and for other techniques).
    ca_transform::Factors factors;
    bool cpe_results = false; // a CPE window's end results were worked out again
};

// A CA or MCCA window's fits made again on the data it holds: Reg_Results gets the fits of
// both root views (Q vs sqrt(T) and I vs 1/sqrt(T), each step) of the curve the window
// shows, with the given fit settings; the view shown is then computed again (its Alt_X,
// Alt_Y, labels and ranges), or, in the data view, its labels and ranges are given back.
// False, and nothing changed, for other techniques.
bool Refit_Regression(Exp_Data& w, const ca_transform::Reg_Settings& fit,
                      ca_transform::Factors& shown);

// After any change of the window's data: what the view shows rebuilt from the data
// (Show_From_Data), the peaks of every channel searched again (Search_Every_Channel), a
// CA window's fits made again (Refit_Regression) and a CPE window's end results worked out
// again from the data (CPE_Results_Of_Data): the report, the PDF and the file then give the
// results of the curve they stand beside, never the run's before the change.
Derived_Results Derive_From_Data(Exp_Data& w, App_Globals& g,
                                 const ca_transform::Reg_Settings& fit);
