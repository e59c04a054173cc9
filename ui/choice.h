// Graphics start-up and single-key answers.
#pragma once

// Graphics mode on, or the program ends with its message. Returns 1.
int set_graph();
// Waits for one of the upper-case answers in pos_ans; returns it in upper case.
char choose(const char* pos_ans);
