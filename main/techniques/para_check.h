// What every technique parameter dialog shares besides its controls: the range kinds of its
// edits, the conversion of an edit's text to a whole number, the texts of the failures, and
// the small pieces of run data every set-all step writes (zero index, sign panel).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct Exp_Data;

namespace para_check {

// The accepted range of one kind of edit and its message. A value below Low shows
// Low_Message when one is given, else Message; a value above High shows Message.
// Reset_Text, when given, replaces the edit's text after the message (the segment count is
// set back to "1").
struct Range_Kind {
    int32_t Low = 0;
    int32_t High = 0;
    std::string Message;
    std::string Low_Message;
    std::string Reset_Text;

    Range_Kind() = default;
    // Most ranges have one message; the two texts after it are for the few that need them.
    Range_Kind(int32_t low, int32_t high, std::string message, std::string low_message = {},
               std::string reset_text = {})
        : Low(low), High(high), Message(std::move(message)), Low_Message(std::move(low_message)),
          Reset_Text(std::move(reset_text)) {}
};

// The ranges many dialogs share: a potential (-3275..3275 mV), a sweep's scan rate
// (1..25000 mV/s), the quiet time (0..3600 s, "Quiet Time" wording) and a time of the
// stripping dialogs (0..3600 s, "Time" wording).
Range_Kind Potential_Range();
Range_Kind Scan_Rate_Range();
Range_Kind Quiet_Time_Range();
Range_Kind Time_Range();

// The message for a value outside the kind's range; nothing when it lies inside.
std::optional<std::string> Range_Message(const Range_Kind& kind, long value);

// The edit's text as a whole number (decimal, optional sign, blanks around); false when it
// is not one (empty, letters, beyond 32 bits).
bool Text_to_Int(const std::string& text, long& value);

// The platform's conversion message: "'" + text + "' is not a valid integer value".
std::string Conversion_Message(const std::string& text);

// An edit of the small dialogs, which check and convert in one step: the message when the
// text is not a whole number (Conversion_Message) or lies outside the kind's range; nothing,
// with value set, when it passes.
std::optional<std::string> Check_Int(const std::string& text, const Range_Kind& kind, long& value);

// Thrown by a dialog's controls-to-values step at the first edit whose text does not
// convert; the Apply ends there and shows Conversion_Message(Text).
struct Conversion_Error {
    std::string Text;
};

// "Error: File length can not exceed " + "64000" + " points".
std::string File_Length_Message();

// The text of the window's sign-convention panel: "IUPAC" for sign -1, else "POLAROGRAPHIC".
std::string Sign_Panel_Text(int16_t sign);

// The first index among 0..n-1 whose x value is exactly 0 mV, or `none` when there is none.
// n is taken within the array.
int32_t Find_Zero_Index(const std::vector<int32_t>& x, int32_t n, int32_t none);

// Zero_Index from Find_Zero_Index; an index that the 16-bit field cannot hold counts as no
// zero point.
void Set_Zero_Index(Exp_Data& w, int32_t n, int16_t none);

// The x axis of a time technique, whose x is the point index: X_Data[i] := i for i = 0..n,
// Points_Expected := n, Zero_Index := 0, X_Min := 0, X_Max := n, and the one segment
// 0..n (Seg_Ends entries 0 and 1). n must lie in 0..64000.
void Set_Index_Axis(Exp_Data& w, int32_t n);

// The full-scale value in the unit of the y label (100.0 for "100 uA") of a full-scale index:
// the high-current table with hcb9_flag 1, else the standard one. An index outside the
// table is taken as its nearest row (a record from a file may hold any number).
double Full_Scale_Value(int16_t hcb9_flag, int fs_index);
// The standard table's full scale in amperes, the index taken into the table likewise.
double Full_Scale_Amps(int fs_index);

} // namespace para_check

// What a set-all step leaves for the form besides the window's fields.
struct Run_Data_Result {
    // The text for the window's status panel 2, when the step sets it.
    std::optional<std::string> Sign_Panel;
    // The run exceeds the point limit: the sweeps leave Points_Expected above 64000, the
    // time techniques cap it at 64000. Either way the run must not start and the form shows
    // para_check::File_Length_Message().
    bool Too_Long = false;
    // The record cannot make a run (a zero step or interval, a negative time, an index
    // outside its table: records read from files are not checked by a dialog). The message
    // ("Error: …") for the form; the window's run data is left as it was.
    std::optional<std::string> Error;
    // The caption of the dialog's interval label: "Sample Interval = " + the step interval's
    // label (CA, MCCA, DSCP), or the point count + " points / Run" (DA).
    std::optional<std::string> Interval_Caption;
};
