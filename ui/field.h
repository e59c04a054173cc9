// Values typed in place on the graphics screen; RETURN as first key keeps the value.
#pragma once

#include <cstdint>
#include <string>

void gdouble(int xpos, int ypos, double* number);
// gdouble, telling what the field shows once the entry ends (empty when
// RETURN came first), so that a caller refusing the value can erase it.
std::string gdouble_typed(int xpos, int ypos, double* number);
void gint(int xpos, int ypos, std::int16_t* number);
void gtext(int n, int xpos, int ypos, char* text);
void swapd(const char* nam, int xpos, int ypos, double* nm);
void swapi(const char* nam, int xpos, int ypos, std::int16_t* nm);
// Draws a text again in the background colour, which erases it, keeping the
// drawing colour.
void erase_text(int x0, int y0, const char* s);
