// Fuzzes what the program does with a data file the reader accepted, past the reader: the
// file is read into the spare window as the file commands do, its run data are rebuilt from
// its records by the technique's own derivation and then derived again as the technique's
// dialog applies them (the points shown by number when the records do not belong to the
// data), the y range is scaled to the data, and the window is subtracted from a fixed window
// of its technique, as the file subtraction does. None of it may write past the arrays,
// divide by zero or leave a point count the arrays cannot hold.
//
// Input: a data file (seeded by the program's own writer); its last byte also picks the
// technique of the window read into and whether the instrument has the second analog board.
#include "fuzz_windows.h"

#include "datafiles/data_file.h"
#include "datafiles/file_subtraction.h"
#include "records/app_globals.h"
#include "records/exp_data.h"
#include "records/golb_var.h"
#include "techniques/para_check.h"
#include "techniques/run_data.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int Spare = 6; // the window a file to subtract is read into
constexpr int Kept = 0;  // the window it is subtracted from

// Per technique, made once: a kept window with data
// (its records' own point count, a wave of counts on every channel) and its globals.
struct Start_State {
    App_Globals g;
    Exp_Data kept;
    bool kept_ok = false;
};

const Start_State& Start(int16_t tech) {
    static std::vector<std::unique_ptr<Start_State>> states(golb::Tech_Count);
    auto& s = states[static_cast<size_t>(tech)];
    if (s) return *s;
    s = std::make_unique<Start_State>();
    Exp_Data& k = s->kept;
    s->kept_ok = Set_Technique_Defaults(k, s->g, tech);
    k.Slot = Kept;
    Set_Data_Range(k, tech);
    s->g.Take_Aux_Data(Kept);
    s->g.Take_Aux_Data(Spare);
    auto& ex = k.EXParameters;
    const int32_t n = std::min<int32_t>(std::max<int32_t>(ex.Points_Expected, 0), golb::Max_Points);
    ex.Points_Expected = n;
    ex.Points_Received = n;
    for (int32_t i = 0; i <= n; ++i) {
        const auto j = static_cast<size_t>(i);
        k.Raw_Data[j] = (i * 37) % 2001 - 1000;
        s->g.Aux_Data_1[Kept][j] = (i * 11) % 501 - 250;
        s->g.Aux_Data_2[Kept][j] = (i * 13) % 701 - 350;
    }
    Rebuild_Run_Data(k, {});
    return *s;
}

void Check_Counts(const Exp_Data& w) {
    const auto& ex = w.EXParameters;
    if (ex.Points_Received > ex.Points_Expected && ex.Points_Received > 0) std::abort();
    for (const auto* a : {&w.X_Data, &w.Y_Data, &w.Raw_Data, &w.Recv_Data})
        if (a->size() != static_cast<size_t>(golb::Array_Size)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t last = size > 0 ? data[size - 1] : 0;
    int16_t tech = static_cast<int16_t>(last % golb::Tech_Count);
    if (tech == golb::Tech_SEQ) tech = golb::Tech_CV;
    const Start_State& start = Start(tech);
    const Set_All_Context context{(last & 0x80) != 0};

    // The working windows and globals keep their arrays from one input to the next.
    static Exp_Data w;
    static Exp_Data kept;
    static App_Globals g;
    fuzz_windows::Reset_Fields(w, fuzz_windows::New_Window_Fields(tech, Spare));
    g = start.g;

    const auto r = ecfiles::decode_data_file(data, size, w, g, Spare);
    if (!r.ok) return 0;

    // The file load: the count range, the run data from the records, then the dialog's
    // Apply, which must not cut or pad the data.
    const int16_t file_tech = w.EXParameters.Tech;
    if (!golb::Valid_Tech(file_tech) || file_tech == golb::Tech_SEQ) std::abort();
    Set_Data_Range(w, file_tech);
    Rebuild_Run_Data(w, context);
    Check_Counts(w);
    const int32_t held = w.EXParameters.Points_Expected;
    const int32_t received = w.EXParameters.Points_Received;
    if (held > golb::Max_Points) std::abort();
    const Run_Data_Result applied = Set_All_Para_to_Run_the_Exp(w, context);
    if (!applied.Too_Long && w.EXParameters.Points_Expected > golb::Max_Points) std::abort();
    if (w.EXParameters.Points_Expected != held) {
        para_check::Set_Index_Axis(w, held);
        w.EXParameters.Points_Received = std::min(received, held);
    }
    Check_Counts(w);
    Auto_Scale_Y(w, g);

    // The file subtracted from a fixed window of its technique.
    if (file_tech != tech || !start.kept_ok) return 0;
    kept = start.kept;
    if (subtraction::Check_File_Compatibility(kept, w) == 0) {
        const int32_t before = kept.EXParameters.Points_Expected;
        if (subtraction::Subtract_File(kept, w, g) && kept.EXParameters.Points_Expected != before)
            std::abort(); // the subtraction lowers the points, it never changes their count
        Auto_Scale_Y(kept, g);
    }
    return 0;
}
