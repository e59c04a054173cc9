// The notch study: every valve event of both cylinder ends at one lift-arm
// angle, on the converged solver.
#pragma once

#include "study/core.h"
#include "study/events.h"

constexpr int STATUS_LEN = 200; // bytes of a row's status, terminator included

// Both ends at one lift-arm angle.
struct notch_result {
    double w;                // lift-arm angle (degrees)
    bool solved;             // false: the numbers are absent and status says why
    end_events end[2];       // 0 front, 1 back
    double maxdie;           // largest distance of the die from the trunnion
    double die_slip;         // its range over the revolution's whole degrees
    char status[STATUS_LEN]; // "ok" or the reason and where
};

// Front minus back of the events of the two ends: what the studies balance.
struct end_imbalance {
    bool has_cut; // both ends cut off
    double cut;   // cut-off (percentage points of the stroke); only with has_cut
    double lead;  // lead (length)
    double port;  // largest port opening (length)
};

// The numbers of one end's row, in the order the report prints them: each
// event, the die's travel, and the valve's travel past the port's far edge.
enum notch_column : int {
    NC_LEAD,
    NC_ADMISSION_DEG,
    NC_ADMISSION_PCT,
    NC_PORT,
    NC_CUTOFF_DEG,
    NC_CUTOFF_PCT,
    NC_RELEASE_DEG,
    NC_RELEASE_PCT,
    NC_COMPRESSION_DEG,
    NC_COMPRESSION_PCT,
    NC_MAXDIE,
    NC_DIE_SLIP,
    NC_OVERTRAVEL,
    NOTCH_COLUMNS
};
// What a column's numbers are.
enum class column_unit { length, crank_degrees, percent_of_stroke };
struct notch_column_info {
    const char* name; // as CSV and JSON name it
    column_unit unit;
};
extern const notch_column_info NOTCH_COLUMN[NOTCH_COLUMNS];

// One number of a row; absent where the event does not happen or the angle failed.
struct notch_value {
    bool present;
    double v;
};
// One end's numbers at one angle.
struct notch_row {
    notch_value at[NOTCH_COLUMNS];
};

// Solves the revolution at w and finds the events of both ends; `rev` is the
// caller's workspace. A linkage that cannot be assembled is a result, not an
// error: solved is false and status tells the reason and the crank angle.
void notch_at(study_gear& sg, double w, double exlap, revolution& rev, notch_result& out);
// Front minus back of end[0] and end[1].
end_imbalance imbalance_of(const end_events end[2]);
// How far the valve travels past the port's far edge: its travel past the lap
// less the port width pw, or 0 when it stops within the port.
double overtravel_of(const end_events& e, double pw);
// The numbers of end `end` of a result, for a gear whose port width is pw.
notch_row notch_row_of(const notch_result& r, int end, double pw);
// Each number of `second` less the same of `first`: how a second design moves
// every event; present only where both have it.
notch_row notch_row_change(const notch_row& first, const notch_row& second);
