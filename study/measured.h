// The events a builder measured on the built engine, as read from a small CSV
// file: one measurement a line under the header
//   setting,angle,end,quantity,value,uncertainty
// with comments after '#'. A setting is one reverser position; its lift-arm
// angle is given on its lines (the same on each) or left empty on all of them,
// when the fit takes it as an unknown. Reading keeps no state and writes
// nothing: a line that cannot be used comes back with its number and why.
#pragma once

#include <string>
#include <vector>

#include "study/notch.h"

// Where a measured quantity comes from in a notch row.
enum class measured_from {
    column,    // a column of the row as notch gives it
    travel_of, // a _pct column turned into the crosshead's distance from that end's dead
               // centre: pct / 100 of the stroke 2 ab
    valve,     // the valve's full travel: front port + back port + 2 lap, no end
};

// One quantity the file may name.
struct measured_quantity {
    const char* name; // as the file spells it
    measured_from from;
    int column; // notch_column (the _pct column for travel_of); -1 for valve
};
constexpr int MEASURED_QUANTITIES = 15;
extern const measured_quantity MEASURED_QUANTITY[MEASURED_QUANTITIES];

// One measurement line.
struct measurement {
    int line;     // in the file, from 1
    int setting;  // index into measured_set::settings
    int end;      // 0 front, 1 back, -1 none (the valve's travel)
    int quantity; // index into MEASURED_QUANTITY
    double value; // length, crank degrees or percent of the stroke as notch gives them
    double sigma; // one standard deviation, same unit
};

// One reverser position.
struct measured_setting {
    std::string name;
    double angle; // lift-arm angle (degrees); NaN: to be fitted
};

// Everything the file says.
struct measured_set {
    std::vector<measured_setting> settings; // in the order the file first names them
    std::vector<measurement> rows;          // in file order
};

// A line refused, and why.
struct measured_error {
    int line; // 0: the file as a whole
    std::string why;
};

// The exact header line the file starts with (comments and blank lines aside).
extern const char* const MEASURED_HEADER;

// The index of quantity `name` in MEASURED_QUANTITY, or -1.
int measured_quantity_index(const std::string& name);
// Reads the file's text; an empty uncertainty takes default_sigma (> 0). True
// when every line could be used and there is at least one measurement; false
// with every refused line in `errors` (out is then not to be used).
bool measured_read(const std::string& text, double default_sigma, measured_set& out,
                   std::vector<measured_error>& errors);
// The value of quantity q at end `end` of a solved notch of a gear with half
// stroke ab and lap `lap`; false where the row does not have it.
bool measured_value(const notch_result& r, int q, int end, double ab, double lap, double* v);
