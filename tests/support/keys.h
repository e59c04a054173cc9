// Keys typed by a person at the headless keyboard.
#pragma once

#include <string>

// Keys typed while the program waits: each comes only when a key is read, so
// the discard of waiting keys before a field never eats them. Each character
// is one key, '\r' RETURN.
void type_keys(const std::string& s);
// A screenshot (screen-NNN.png) when key reading reaches this point.
void type_screenshot();
// Script keys not yet read.
int typed_left();
