// Helpers of the shell tests: a temporary working directory per test, whole-file
// reads and writes, locos to put in data files, and reading back screenshots.
#pragma once

#include <string>
#include <vector>

#include "model/loco.h"
#include "tests/support/files.h"
#include "tests/support/keys.h"
#include "tests/support/locos.h"
#include "tests/support/screen.h"


// Points x at a record of the test's own and fills it with the default loco.
void use_default_loco();


// The one screenshot the test took (screen-*.png in the current directory), read
// back as 0xRRGGBB per pixel; empty when there is none.
std::vector<unsigned> read_screenshot();
// True when every glyph pixel of s, drawn at absolute (x0, y0), has colour c
// in the screenshot. Draws on the live screen (cleared first) to find the glyph
// pixels, so check the live screen before calling it.
bool shot_has_text(const std::vector<unsigned>& shot, int x0, int y0, const char* s, int c);
