// Program-wide state of the main program that is not a Qt object: the window slots, the
// run flags, the per-slot cell-stand records and second-channel arrays, and the settings
// that new experiment windows read.
//
// Everything here is used on the user-interface thread only.
//
// Other areas keep their own program-wide state in structs of their own files (with their
// own accessor and reset function), so this struct holds only what the workspace needs.
#pragma once

#include "records/exp_records.h"

#include <array>
#include <cstdint>
#include <vector>

struct App_Globals {
    static constexpr int Slot_Count = 7; // 0..5 experiment windows, 6 the spare window
    static constexpr int16_t Spare_Slot = 6;

    // ---- window slots ----
    int16_t Active_Slot = -1; // slot the dialogs edit; −1 none; 6 while the spare works
    int16_t Run_Slot = -1;    // slot whose run is in progress
    int16_t New_Tech = 0;     // technique code of the window being created
    int16_t New_Slot = -1;    // the free slot found for it
    std::array<int16_t, Slot_Count> Slot_State; // the slot index while used, −1 free
    bool First_Activation = false; // the next activation is the one right after creation
    // The windows held by the commands in hand, innermost last (records/command_window.h).
    struct Held_Window {
        int16_t Slot = -1;
        const void* Window = nullptr; // the window's identity, never read through
    };
    std::vector<Held_Window> Held_Windows;

    // ---- run flags ----
    bool Run_Active = false;   // a run is in progress
    bool Run_Starting = false; // from a run start until the time line starts or a stop
    bool Para_OK = true;       // result of the last parameter validation

    // ---- per-slot data ----
    std::array<StandParameters, Slot_Count> Stand_Params{};
    // Second-channel arrays of each slot; empty until taken (Take_Aux_Data).
    //   SW, SWSV: first and second current of each pair.
    //   MCA, MCCV, MCCA: channel 2; Aux_Data_1 the values shown, Aux_Data_2 as received.
    std::array<std::vector<int32_t>, Slot_Count> Aux_Data_1;
    std::array<std::vector<int32_t>, Slot_Count> Aux_Data_2;

    // ---- settings ----
    int16_t HCB9_Setting = 0;         // 1 = the HCB9 high-current accessory is used
    int16_t Default_Display_Type = 0; // nonzero: new windows use IUPAC (Sign −1)
    int16_t Glob_Grid_Val = 0;        // grid mode given to new windows

    // ---- main window: the engineering mode (a setting read at start) ----
    bool Eng_Mode = false; // leaves out the accessory-presence messages and a firmware warning

    // ---- main window: the spare window, closing and printing ----
    bool Spare_In_Use = false;       // the spare window (slot 6) exists
    int16_t Saved_Slot = -1;         // the active slot kept while conversion or subtraction
                                     // uses the spare window
    int16_t Overlay_Saved_Slot = -1; // the same for the overlay
    bool Close_Refused = false;      // the last window close was refused
    bool Save_OK = false;            // the last save wrote the file
    bool Has_Printer = false;        // a printer was installed when the main window was made
    bool PDF_Form_Pending = false;   // the PDF-report form is still to be made

    // ---- manual I/O and receiver state touched by the window defaults ----
    int16_t Cell_E = 0;        // cell potential for "Cell_on_Static", mV
    int16_t Dep_Count = 0;     // remaining deposition time, quarter seconds
    bool Dep_Counting = false; // the deposition countdown is being shown

    App_Globals();

    // Takes the slot's two second-channel arrays (64001 zeros each) when they are missing;
    // arrays already taken are kept as they are. Slots outside 0..6 are ignored.
    void Take_Aux_Data(int slot);
    // Releases both arrays of the slot (they become empty).
    void Release_Aux_Data(int slot);
    // Both arrays of the slot are taken.
    bool Has_Aux_Data(int slot) const;
};

// The one instance of the program.
App_Globals& G();
// Puts G() back to its start state (for tests).
void Reset_Globals();

// The cell-stand record a new window's slot receives: 1000 rpm, 3 drops, no rotation
// during quiet time and experiment, knock on.
StandParameters New_Window_Stand_Params();
