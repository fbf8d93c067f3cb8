/*
 * Shared checks and small run-data helpers for the technique dialogs. The Range_Kind factories
 * feed Range_Message, which Check_Int applies only after Text_to_Int has converted the text, so a
 * conversion failure is reported before any range. The zero-index and index-axis helpers write an
 * Exp_Data window's x array and bounds. The full-scale lookups clamp their index into golb's
 * tables.
 */
#include "techniques/para_check.h"

#include "records/exp_data.h"
#include "records/golb_var.h"
#include "records/real_text.h"

#include <algorithm>
#include <limits>

namespace para_check {

Range_Kind Potential_Range() {
    return {-3275, 3275, "Error: Potential range: -3275 to 3275 mV", "", ""};
}

Range_Kind Scan_Rate_Range() {
    return {1, 25000, "Error: Scan Rate range: 1 to 25000 mV/Sec", "", ""};
}

Range_Kind Quiet_Time_Range() {
    return {0, 3600, "Error: Quiet Time range: 0 to 3600 Sec", "", ""};
}

Range_Kind Time_Range() {
    return {0, 3600, "Error: Time range: 0 to 3600 Sec", "", ""};
}

std::optional<std::string> Range_Message(const Range_Kind& kind, long value) {
    // Both bounds are inclusive. With the potential range, 3275 passes and 3276 returns Message;
    // -3276 also returns Message, because Low_Message is empty.
    if (value < kind.Low) return kind.Low_Message.empty() ? kind.Message : kind.Low_Message;
    if (value > kind.High) return kind.Message;
    return std::nullopt;
}

bool Text_to_Int(const std::string& text, long& value) {
    return golb::parse_int(text, value);
}

std::string Conversion_Message(const std::string& text) {
    return "'" + text + "' is not a valid integer value";
}

std::optional<std::string> Check_Int(const std::string& text, const Range_Kind& kind, long& value) {
    // When the range check fails, value still holds the converted number.
    if (!Text_to_Int(text, value)) return Conversion_Message(text);
    return Range_Message(kind, value);
}

std::string File_Length_Message() {
    return "Error: File length can not exceed " + std::to_string(golb::Max_Points) + " points";
}

std::string Sign_Panel_Text(int16_t sign) {
    // Any sign other than -1, including 0 and 1, reads "POLAROGRAPHIC".
    return sign == -1 ? "IUPAC" : "POLAROGRAPHIC";
}

int32_t Find_Zero_Index(const std::vector<int32_t>& x, int32_t n, int32_t none) {
    // The minimum is taken in 64 bits and bounds the loop by both n and the array size. A negative
    // n runs no iteration and returns none.
    const int32_t last = std::min<int64_t>(n, static_cast<int64_t>(x.size()));
    for (int32_t i = 0; i < last; ++i) {
        if (x[static_cast<size_t>(i)] == 0) return i;
    }
    return none;
}

void Set_Zero_Index(Exp_Data& w, int32_t n, int16_t none) {
    const int32_t zero = Find_Zero_Index(w.X_Data, n, none);
    // An index above 32767 becomes none rather than wrapping to a negative 16-bit value.
    w.Zero_Index = static_cast<int16_t>(zero <= std::numeric_limits<int16_t>::max() ? zero : none);
}

void Set_Index_Axis(Exp_Data& w, int32_t n) {
    // The loop writes indices 0..n inclusive, so X_Data must hold at least n+1 entries. After this
    // clamp that means Max_Points+1.
    n = std::clamp<int32_t>(n, 0, golb::Max_Points);
    for (int32_t i = 0; i <= n; ++i)
        w.X_Data[static_cast<size_t>(i)] = i;
    w.EXParameters.Points_Expected = n;
    w.Zero_Index = 0;
    w.X_Min = 0;
    w.X_Max = n;
    w.Seg_Ends[0] = 0;
    w.Seg_Ends[1] = n;
}

double Full_Scale_Value(int16_t hcb9_flag, int fs_index) {
    // Only a flag of exactly 1 selects the high-current table; any other value uses the standard
    // one.
    if (hcb9_flag == 1)
        return golb::HCB9_FS_Unit_Values[static_cast<size_t>(
            std::clamp(fs_index, 0, golb::HCB9_FS_Count - 1))];
    return golb::FS_Unit_Values[static_cast<size_t>(std::clamp(fs_index, 0, golb::FS_Count - 1))];
}

double Full_Scale_Amps(int fs_index) {
    return golb::FS_Amps[static_cast<size_t>(std::clamp(fs_index, 0, golb::FS_Count - 1))];
}

} // namespace para_check
