// Tolerance and wear: how far each valve event can stray when every length of
// the gear is made within a tolerance and every pin has a clearance, at fixed
// lift-arm angles (the reverser held where the nominal design has it).
//
// The variables: each dimension of the record within ± its tolerance, and for
// each pin, each member that meets there within ± half the pin's diametral
// clearance along its length (the pin lets the centres of the two members sit
// up to half the clearance apart), each an independent variable. A member's
// effective length is its dimension plus its own variable plus those of the
// pins at its ends.
//
// Four answers per event and lift-arm angle:
// - nominal: the design as it stands;
// - linear: nominal ± the sum over the variables of |derivative| x half-range,
//   the derivatives taken by the sensitivity study's differencing;
// - worst case: the least and the largest value over the box of effective
//   lengths, by NLopt's BOBYQA over the lengths that make at least WC_SCREEN
//   of the linear spread (the rest held at their corner), started from the
//   corner the linear estimate points to (or, where that corner cannot be
//   assembled, from the farthest design towards it that can), the best of
//   the nominal design, the start and the search kept; a design that cannot
//   be assembled is infeasible, never a number;
// - Monte Carlo: designs drawn at random within the tolerances, the 5th, 50th
//   and 95th percentiles of those that assemble, and the share that does not.
// And the share of each dimension and pin in the variance of the cut-off
// imbalance, to first order: (derivative x sigma)^2 over the sum of them all.
//
// The Monte Carlo runs on threads; each design's random numbers come from its
// own generator seeded by the seed and its number, so the result is the same
// on any number of threads. It keeps one double per design, event and angle
// for the percentiles: 5.8 MB for 10000 designs at 6 angles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/record.h"
#include "study/notch.h"
#include "study/sensitivity.h"

constexpr int TOL_PINS = 13;          // pins of the gear that join two members
constexpr int PIN_MEMBERS_MAX = 4;    // dimensions that meet at one pin, at most
constexpr double WC_DIFFERS = 0.1;    // worst case and linear differ: by this fraction
constexpr double WC_SCREEN = 1e-2;    // a dimension this small a part of the linear spread is held
constexpr double WC_XTOL = 1e-4;      // the search stops on steps below this (fraction of a range)
constexpr double WC_FIRST_STEP = 0.5; // the search's first step (fraction of a range)
constexpr double WC_INFEASIBLE = 1e9; // the score of a design that cannot be assembled
constexpr int WC_BISECTIONS = 8;      // towards a corner that cannot be assembled
constexpr int TOL_SOURCES = DIMENSIONS + TOL_PINS; // what a share of variance belongs to

// The events studied; imbalances are front minus back. Cut-off, release and
// compression in percent of the stroke, lead and port in the record's length.
enum tol_event {
    TE_FRONT_CUT,
    TE_BACK_CUT,
    TE_CUT_IMBALANCE,
    TE_FRONT_LEAD,
    TE_BACK_LEAD,
    TE_FRONT_PORT,
    TE_BACK_PORT,
    TE_PORT_IMBALANCE,
    TE_FRONT_RELEASE,
    TE_BACK_RELEASE,
    TE_FRONT_COMPRESSION,
    TE_BACK_COMPRESSION,
    TOL_EVENTS
};
// Each event's name, as the sensitivity study names the ones it shares.
extern const char* const TOL_EVENT_NAME[TOL_EVENTS];
// True for an event in the record's length unit, false for percent of the stroke.
bool tol_event_is_length(int e);

// A pin: its letter in the gear picture and the dimensions (model/record.h
// indexes) of the members that meet at it.
struct tol_pin {
    const char* name;
    int members;
    int dim[PIN_MEMBERS_MAX];
};
// Pin i (0 to TOL_PINS - 1), in the gear picture's order of letters.
tol_pin tol_pin_at(int i);
// The pin lettered `name`, or -1.
int tol_pin_index(const std::string& name);
// A source of variance: a dimension's name, or "pin X".
std::string tol_source_name(int source);

enum class tol_distribution {
    uniform, // evenly within ± the tolerance
    normal,  // normal with the tolerance as 3 sigma, cut off there
};

// Progress of long work, called on the caller's thread: the phase, the units
// done and the units in all.
using tol_progress = void (*)(void* ctx, const char* phase, long done, long total);

struct tol_options {
    double tol[DIMENSIONS] = {};     // ± half-range of each dimension (length, >= 0)
    double clearance[TOL_PINS] = {}; // diametral clearance of each pin (length, >= 0)
    std::vector<double> angles;      // lift-arm angles studied (degrees)
    double exlap = 0;                // exhaust lap (length)
    int criterion = 1;               // ro criterion for a record with ro = 0
    study_adjust adjust{};           // every design's gear is opened with it (the valve's offset)
    long samples = 10000;            // Monte Carlo designs (0: none)
    tol_distribution dist = tol_distribution::uniform;
    std::uint64_t seed = 1;
    int threads = 1;
    tol_progress progress = nullptr;
    void* progress_ctx = nullptr;
};

// One event at one angle.
struct tol_spread {
    bool has_nominal;
    double nominal;
    bool has_linear; // false where a variable's derivative is not reliable
    double linear_lo, linear_hi;
    bool has_worst; // false where the nominal design lacks the event
    double worst_lo, worst_hi;
    bool has_percentiles; // false without designs that have the event
    double p05, p50, p95;
    double missing_share; // designs that assemble but lack the event, of all drawn
};

// A source's share of the variance of the cut-off imbalance.
struct tol_share {
    int source;      // dimension index, or DIMENSIONS + pin index
    bool has;        // false where its derivative is not reliable
    double pct;      // percent of the variance of the sources that have one
    double variance; // (derivative x sigma)^2, (percentage points)^2
};

// Everything at one lift-arm angle.
struct tol_setting {
    double w;
    bool solved; // false: the nominal design fails here (status says why)
    char status[STATUS_LEN];
    tol_spread ev[TOL_EVENTS];
    double fails_share;                   // designs drawn that cannot be assembled here
    std::vector<tol_share> shares;        // largest first; none without tolerances
    sens_entry d[DIMENSIONS][TOL_EVENTS]; // derivatives (unstudied without a tolerance)
    int worst_evals;                      // evaluations of all the searches here
};

// The study of `loco` (a record with ro = 0 is studied at the ro its criterion
// gives, held fixed). False, with the fault, when the nominal gear cannot be
// set; an angle where it cannot be assembled is a setting with solved false.
bool tolerance_study(const locodata& loco, const tol_options& opt, std::vector<tol_setting>& out,
                     gear_fault* fault);
// The events of a solved notch in tol_event order; has[] false where absent.
void tol_events(const notch_result& r, double* ev, bool* has);
// True when the worst case strays from the nominal by more than WC_DIFFERS
// more or less than the linear estimate does, on either side.
bool tol_worst_differs(const tol_spread& s);
// The width of the linear estimate of the cut-off imbalance (percentage
// points) that the clearance of pin `pin` adds, at `clearance` (length);
// false where a member's derivative is not reliable.
bool tol_pin_spread(const tol_setting& s, int pin, double clearance, double* width);
