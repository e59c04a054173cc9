// Locos for tests: the default record as the current one, variants of it for
// data files, and loco files for the report tool.
#pragma once

#include <string>

#include "model/loco.h"

// Points x at a record of the test support's own and fills it with the default
// loco; returns that record.
locodata& use_default_loco();
// The default loco under another title, with pk changed so records differ.
locodata loco_named(const char* title, double pk = 1310);
// Writes r in the data-file format to a file of its own under the test's
// temporary directory (name and the process id make it unique); its path.
std::string write_loco_file(const char* name, const locodata& r);
// The built-in loco's record as the data file holds it: the one stored
// reference of the default loco (tests/support/default.loco).
std::string default_loco_text();
