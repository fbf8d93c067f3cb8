// The control command records: connection, accessories, purge and stir, external I/O,
// relays, time-line start, electrodes and the cell on and off. All have the link code 48
// except "FW_Ver_N" (code 1, no bytes; its callers ask for a reply).
#pragma once

#include "instrument/command_catalog.h"

namespace instrument {

bool Build_FW_Ver_N(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_Read_HCB9(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_Read_RDE(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_RDE_Purge_ON(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_RDE_Purge_Off(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
// The word of round(RDE_RPM / 2.5).
bool Build_RDE_RPM(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_Set_Purge(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_Set_Stir(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
// The line bytes are 0 when the line is on, 1 when off (the opposite of "Set_Purge").
bool Build_Set_Purge_and_Stir(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_Set_Ext_E_In(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_Set_Ext_I_Out(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_Set_Bk_Pan_Relays(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_Tline_go(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_Tline_PTKSCA_go(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_COL_LED_ON(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_Ref_Elec_ON(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_Select_Ref_Elec(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_Select_W_Elec(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_Abort_EC(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
bool Build_Cell_1off(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
// With the HCB9 accessory four more bytes switch its range back.
bool Build_Cell_Off_New(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
// The active window's initial potential by technique (CV, LSV, LSSV, CA, CPE, DCPA; 0 for
// the others). Needs the active window.
bool Build_Cell_1on(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);
// The cell on at Cell_E; both channels for an active MCCV window. With no active window
// the record is the single-channel one.
bool Build_Cell_on_Static(const Record_Sources& s, Link_Buf& buf, Build_Notes& notes);

} // namespace instrument
