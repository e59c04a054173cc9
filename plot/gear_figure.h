// The gear's figure at one position: its pins, named by their letters in the
// program's gear picture, the members between them and the link's slot. The
// gear plot draws it to print and the studio draws it moving, from one table.
#pragma once

#include "study/core.h"

// The points of one position; the last two (k, f) are not pins but the
// heights of p and q beside the axle's vertical, marked rather than drawn as pins.
enum pin_id : int {
    PIN_A,
    PIN_B,
    PIN_D,
    PIN_D1,
    PIN_C,
    PIN_S,
    PIN_G,
    PIN_E,
    PIN_M,
    PIN_T,
    PIN_Q,
    PIN_P,
    PIN_H,
    PIN_R,
    PIN_O,
    PIN_K,
    PIN_F,
    PINS
};
constexpr int JOINTS = PIN_K; // the points drawn as pins: a to o

inline constexpr const char* PIN_LETTER[PINS] = {"a", "b", "d", "d1", "c", "s", "g", "e", "m",
                                                 "t", "q", "p", "h",  "r", "o", "k", "f"};
// Members as pairs of pins: crank, connecting rod, crosshead arm, drop arm,
// union link, combination lever (s to e and s to g: e lies beyond g or g
// beyond e, as the valve admits inside or outside), radius rod, lifting link,
// lifting arm, return crank, eccentric rod, link tail.
inline constexpr pin_id MEMBER[][2] = {
    {PIN_A, PIN_B}, {PIN_B, PIN_D}, {PIN_D, PIN_D1}, {PIN_D1, PIN_C}, {PIN_C, PIN_S},
    {PIN_S, PIN_E}, {PIN_S, PIN_G}, {PIN_E, PIN_H},  {PIN_M, PIN_T},  {PIN_T, PIN_Q},
    {PIN_A, PIN_O}, {PIN_O, PIN_R}, {PIN_R, PIN_P}};
constexpr int MEMBERS = sizeof MEMBER / sizeof MEMBER[0];
constexpr double SLOT_SPAN = 0.6; // of the link's tail pr: the slot reaches this far past p and h
constexpr int SLOT_POINTS = 49;   // points of the slot's arc

// The points of one position (record units, y up from the cylinder's centre line).
struct gear_figure {
    double x[PINS], y[PINS];
    double xz, yz; // centre of the link slot
};

// True for the fixed pivots (a, q, p), drawn as squares.
bool pin_is_fixed(int i);
// The figure of the position sg last solved, whose valve position is xg.
gear_figure gear_figure_of(const study_gear& sg, double xg);
// The link's slot: SLOT_POINTS points of an arc of radius eh about z,
// through the trunnion p and the die h and a little beyond both. False (no
// points) when the record gives the link no radius.
bool gear_slot(const study_gear& sg, const gear_figure& f, double xs[SLOT_POINTS],
               double ys[SLOT_POINTS]);
