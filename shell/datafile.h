// The loco data file's dialogue: choosing a record at start-up, appending a
// saved one. The storage itself is model/datafile_store.h.
#pragma once

#include "model/datafile_store.h"

void input(const char* filename);
void append(const char* filename);
