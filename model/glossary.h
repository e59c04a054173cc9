// What each of the record's 21 dimensions means and which pins of the gear it
// joins, lettered as the gear picture letters them. Shown by the report tool
// and wherever a dimension needs explaining beside its name.
#pragma once

#include "model/record.h"

// One dimension in words.
struct dimension_gloss {
    const char* name;    // as the record and the data file name it
    const char* pins;    // "p-r": the two lettered points it lies between; "" for none
    const char* meaning; // in a builder's words
};

// The 21 dimensions in the record's order.
extern const dimension_gloss GLOSSARY[DIMENSIONS];
// The points the gear picture letters, the only ones a gloss's pins name.
extern const char* const GEAR_POINTS[];
constexpr int GEAR_POINT_COUNT = 17;
