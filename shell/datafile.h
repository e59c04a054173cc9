// The loco data file: choosing a record at start-up, appending a saved one.
#pragma once

void input(const char* filename);
void append(const char* filename);
