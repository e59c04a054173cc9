// The sanity check of a loco record before any study.
#include "model/loco_check.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "model/record.h"

// --- constants ---

// The lengths the linkage divides by or takes square roots of: a bar of no
// length, or of negative length, has no position to solve for.
static const char* const POSITIVE[] = {"ab", "db", "pw", "eh", "em", "tm",
                                       "pr", "ao", "eg", "es", "cs"};

// --- internal declarations ---

static std::string number(double v);
static double value_of(const locodata& r, const char* name);

// --- public routines ---

std::string loco_fault(const locodata& r)
{
    if (r.piston != 1 && r.piston != -1)
        return "piston (the valve kind) must be 1 (piston valves) or -1 (slide valves), not " +
               std::to_string(r.piston);
    for (int i = 0; i < DIMENSIONS; i++) {
        const record_dimension d = dimension_at(i);
        if (!std::isfinite(r.*d.member))
            return std::string(d.name) + " must be a finite number, not " + number(r.*d.member);
    }
    for (const char* name : POSITIVE)
        if (!(value_of(r, name) > 0))
            return std::string(name) + " must be more than 0, not " + number(value_of(r, name));
    if (r.ab > LOCO_MAX_CRANK)
        return "ab must be at most " + number(LOCO_MAX_CRANK) + ", not " + number(r.ab);
    // The crosshead's square root sqrt(db^2 - yb^2) needs this. A lever
    // shorter than the crank is left to the gear setting, which says in its
    // own words that the gear cannot be assembled.
    if (!(r.db > r.ab))
        return "db (the connecting rod) must be longer than ab (the crank), not " + number(r.db) +
               " against " + number(r.ab);
    if (r.qt == 0)
        return "qt (the lifting arm) must not be 0";
    if (r.ro < 0)
        return "ro must be 0 (computed) or more than 0, not " + number(r.ro);
    const double most = LOCO_MAX_STROKES * 2 * r.ab;
    for (int i = 0; i < DIMENSIONS; i++) {
        const record_dimension d = dimension_at(i);
        if (std::fabs(r.*d.member) > most)
            return std::string(d.name) + " must be within " + number(LOCO_MAX_STROKES) +
                   " strokes (" + number(most) + ") of 0, not " + number(r.*d.member);
    }
    return std::string();
}

// --- internal routines ---

// A number as a person reads it back: no trailing zeros, and 0 never signed.
static std::string number(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.10g", v == 0 ? 0.0 : v);
    return buf;
}

// The value of the dimension spelled `name`.
static double value_of(const locodata& r, const char* name)
{
    return r.*dimension_at(dimension_index(name)).member;
}
