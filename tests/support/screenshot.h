// Reading back the screenshot a test took with F12, and finding text in it.
#pragma once

#include <string>
#include <vector>

// The one screenshot the test took (screen-*.png in the current directory), read
// back as 0xRRGGBB per pixel; empty when there is none.
std::vector<unsigned> read_screenshot();
// True when every glyph pixel of s, drawn at absolute (x0, y0), has colour c
// in the screenshot. Draws on the live screen (cleared first) to find the glyph
// pixels, so check the live screen before calling it.
bool shot_has_text(const std::vector<unsigned>& shot, int x0, int y0, const char* s, int c);
