// The experiment window's CA and MCCA transforms and their regression.
#include "workspace/TChild_ExpF.h"

void TChild_ExpF::Convert_CA_Data(int16_t) {}

void TChild_ExpF::Save_CA_Converted_Data(int16_t) {}

void TChild_ExpF::Show_CA_Regression() {}
