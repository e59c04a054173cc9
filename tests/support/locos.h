// Locos for data files in tests.
#pragma once

#include "model/loco.h"

// The default loco under another title, with pk changed so records differ.
locodata loco_named(const char* title, double pk = 1310);
