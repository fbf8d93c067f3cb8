// Fuzzes the experiment data-file reader: any bytes must be refused or read without a
// crash, an overrun or a hang, and whatever it accepts must write back into a file that it
// accepts again.
#include "fuzz_windows.h"

#include "datafiles/data_file.h"
#include "records/app_globals.h"
#include "records/exp_data.h"
#include "records/golb_var.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Slot = 6; // the spare window, where the conversion and the overlay read files

// The fields of a new window of each technique, made once, without arrays: the windows read
// into keep theirs from one input to the next, as a window of the program has them.
struct Start_State {
    App_Globals g;
    Exp_Data w;
};

const Start_State& Start(int tech) {
    static std::vector<std::unique_ptr<Start_State>> states(golb::Tech_Count);
    auto& s = states[static_cast<size_t>(tech)];
    if (!s) {
        s = std::make_unique<Start_State>();
        s->g.HCB9_Setting = static_cast<int16_t>(tech % 2);
        Init_New_Window(s->w, s->g, static_cast<int16_t>(tech));
        s->w.Slot = Slot;
        fuzz_windows::Drop_Arrays(s->w);
    }
    return *s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The last byte also picks the technique of the window read into.
    int tech = size > 0 ? data[size - 1] % golb::Tech_Count : 0;
    if (tech == golb::Tech_SEQ) tech = golb::Tech_CV;
    const Start_State& start = Start(tech);
    App_Globals g = start.g;
    static Exp_Data w;
    fuzz_windows::Reset_Fields(w, start.w);

    const auto r = ecfiles::decode_data_file(data, size, w, g, Slot);
    if (!r.ok) {
        if (r.error.empty()) std::abort(); // a refusal always says why
        return 0;
    }

    // What was accepted writes a file that reads back whole; a file the program wrote reads
    // back into an equal window, which writes the same file again.
    std::vector<uint8_t> first;
    std::string error;
    if (!ecfiles::encode_data_file(w, g, Slot, true, first, error)) std::abort();
    std::vector<uint8_t> bytes[2];
    const std::vector<uint8_t>* in = &first;
    for (auto& out : bytes) {
        // The file read back into a window whose slot already has second-channel arrays
        // (one that showed such a run), kept from one input to the next.
        static App_Globals g2;
        std::vector<int32_t> aux1 = std::move(g2.Aux_Data_1[Slot]);
        std::vector<int32_t> aux2 = std::move(g2.Aux_Data_2[Slot]);
        g2 = start.g;
        g2.Aux_Data_1[Slot] = std::move(aux1);
        g2.Aux_Data_2[Slot] = std::move(aux2);
        if (!g2.Has_Aux_Data(Slot)) g2.Take_Aux_Data(Slot);
        static Exp_Data w2;
        fuzz_windows::Reset_Fields(w2, start.w);
        if (!ecfiles::decode_data_file(in->data(), in->size(), w2, g2, Slot).ok) std::abort();
        if (!ecfiles::encode_data_file(w2, g2, Slot, true, out, error)) std::abort();
        in = &out;
    }
    if (bytes[0] != bytes[1]) std::abort();
    return 0;
}
