// For tests and benchmarks only: what the position solver has cost. Nothing
// in the program reads it; only gear.cpp, the tests and the benchmarks include
// this header.
#pragma once

// Die-mismatch evaluations (sub) since the program started: the solver's cost
// per position.
long sub_evaluations();
