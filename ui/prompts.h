// Console counterparts of the graphic field entry: show a default, read a
// line, keep the default when the line is empty; and a file-name prompt.
#pragma once

// Integer prompt: "(default = %d )", then a line of at most 8 characters.
void assign_i(int* def);
// Real prompt: " ( default  = %f )", then a line of at most 8 characters.
void assign_d(double* def);
// Single-precision prompt, shown and read like assign_d.
void assign_f(float* def);
// Text prompt: " ( default  = %s )", then a line of at most 28 characters. def must
// hold 29 characters.
void assign_s(char* def);
// Asks "enter filename :" and returns one word of at most 24 characters. The
// buffer is shared by every call (each call overwrites the previous name) and
// holds 24 full stops until the first name is read. Ends the program when
// input has ended.
char* filename();
