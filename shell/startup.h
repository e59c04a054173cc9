// The program's fixed start-up sequence, callable in-process by tests.
#pragma once

// Runs the whole program; returns the exit status of a normal end.
int run_program();
void preface();
