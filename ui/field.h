// Values typed in place on the graphics screen; RETURN as first key keeps the value.
#pragma once

#include <cstdint>

void gdouble(int xpos, int ypos, double* number);
void gint(int xpos, int ypos, std::int16_t* number);
void gtext(int n, int xpos, int ypos, char* text);
void swapd(const char* nam, int xpos, int ypos, double* nm);
void swapi(const char* nam, int xpos, int ypos, std::int16_t* nm);
