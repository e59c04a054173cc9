// Whether a loco record describes a gear that can be studied at all: the
// dimensions that are lengths are positive, the connecting rod outreaches the
// crank, the valve kind is one the record knows, and every number is finite
// and of the size of the stroke. A record that fails is refused before any
// computation, so no study ever turns it into a NaN.
#pragma once

#include <string>

#include "model/loco.h"

// The largest size of any dimension, in strokes (2 ab): a gear a hundred
// strokes long is a typing error, not a design.
constexpr double LOCO_MAX_STROKES = 100;
// The largest crank radius, in the record's length unit, so that squares of
// every dimension stay far from overflow whatever the unit.
constexpr double LOCO_MAX_CRANK = 1e6;

// Why the record cannot be studied, naming the field ("ab must be more than
// 0, not 0"), or an empty string when it can.
std::string loco_fault(const locodata& r);
