/*
 * Checks the end-of-experiment dialog's two text fields and, only when both pass, copies every
 * choice into the window's experiment record and the slot's stand record. Cell_Text_of turns the
 * stored settings back into dialog values. Enables_of works out which controls the chosen lead and
 * the stand type allow. The potential is checked before the rate, so only the first failing field
 * is reported.
 */
#include "techniques/cell_condition.h"

#include "techniques/para_check.h"

#include <algorithm>

namespace cell_condition {

const char* const Text_Potential_Range = "Error: Potential range: -3275 to 3275 mV";
const char* const Text_RPM_Range = "Error: RPM range: 0 or 50 to 10,000";

namespace {

constexpr int Stand_QDME = 1;
constexpr int Stand_RDE9 = 2;

} // namespace

Apply_Outcome Apply_Cell_Condition(const Cell_Text& in, EXParameters& ex, StandParameters& stand) {
    Apply_Outcome out;
    long end_e = 0, rpm = 0;
    if (auto message =
            para_check::Check_Int(in.End_E, {-3275, 3275, Text_Potential_Range, {}, {}}, end_e)) {
        out.Failed = Field::End_E;
        out.Message = *message;
        return out;
    }
    // 0 stops the electrode; a turning one runs at 50 to 10000.
    if (auto message = para_check::Check_Int(in.RPM, {0, 10000, Text_RPM_Range, {}, {}}, rpm)) {
        out.Failed = Field::RPM;
        out.Message = *message;
        return out;
    }
    // The range handed to Check_Int is 0..10000, so rates 1..49 are refused here with the same
    // message: 30 fails, while 0 and 50 pass.
    if (rpm != 0 && rpm < 50) {
        out.Failed = Field::RPM;
        out.Message = Text_RPM_Range;
        return out;
    }
    // The list values are clamped, not refused. A dummy cell (1 or 2) forces End_State to 0, since
    // its end group is disabled.
    const int cell = std::clamp(in.Cell, 0, 2);
    ex.End_E = static_cast<int16_t>(end_e);
    ex.End_State = static_cast<int16_t>(cell == 0 ? std::clamp(in.End_State, 0, 3) : 0);
    ex.Cell = static_cast<int16_t>(cell);
    stand.Drops = static_cast<int16_t>(std::clamp(in.Drops, 0, 9));
    stand.Knock = in.Knock;
    stand.RPM = static_cast<int16_t>(rpm);
    stand.Rotate_QT_Exp = in.Rotate_QT_Exp;
    return out;
}

Cell_Text Cell_Text_of(const EXParameters& ex, const StandParameters& stand) {
    Cell_Text t;
    t.End_E = std::to_string(ex.End_E);
    t.RPM = std::to_string(stand.RPM);
    // Clamping on the way back keeps an out-of-range stored value on a valid control row.
    t.End_State = std::clamp<int>(ex.End_State, 0, 3);
    t.Cell = std::clamp<int>(ex.Cell, 0, 2);
    t.Drops = std::clamp<int>(stand.Drops, 0, 9);
    t.Knock = stand.Knock;
    t.Rotate_QT_Exp = stand.Rotate_QT_Exp;
    return t;
}

Enables Enables_of(const Cell_Text& in, int cell_stand_type) {
    Enables e;
    e.End_Group = in.Cell == 0;
    e.End_E_Edit = e.End_Group && in.End_State == 3;
    e.Rotation = cell_stand_type == Stand_RDE9;
    e.Knock = cell_stand_type == Stand_QDME;
    e.Drops = e.Knock && in.Knock;
    return e;
}

} // namespace cell_condition
