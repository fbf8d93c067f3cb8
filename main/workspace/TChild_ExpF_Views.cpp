// The experiment window's popup views and their exports.
#include "workspace/TChild_ExpF.h"
