// The experiment window's mouse tools and zoom commands.
#include "workspace/TChild_ExpF.h"

void TChild_ExpF::Zoom_Out() {}

void TChild_ExpF::Auto_Zoom() {}
