// The one reader and writer of loco records in the data-file format: a title
// word, the kind of valve and 21 dimensions, whitespace-separated on reading,
// one per line on writing.
#pragma once

#include <cstddef>
#include <string>

#include "model/loco.h"

enum class record_status { ok, end, bad };

constexpr int DIMENSIONS = 21; // real fields of a record, after the title and the valve kind

// One dimension of the record: its name in the field table and where it lives.
struct record_dimension {
    const char* name;
    double locodata::*member;
};

// Reads one record starting at text[pos]: 23 whitespace-separated items (any run
// of blanks, tabs, CR, LF separates; before the title a DOS end-of-file byte
// 0x1A counts as one more), title a word of at most 19 characters,
// piston a decimal integer fitting int16, 21 finite decimal reals. On ok
// advances pos past the record. On end (only whitespace left) or bad leaves pos;
// *why gets a short reason.
record_status read_record(const std::string& text, std::size_t& pos, locodata& out,
                          std::string* why = nullptr);
// As read_record on a text that may go on beyond its end: when the record could
// run past the end (an item or the blanks before one reach it), returns bad
// with *more set, so that the caller reads on and tries again. With more null,
// exactly read_record.
record_status read_record_prefix(const std::string& text, std::size_t& pos, locodata& out,
                                 std::string* why, bool* more);
// Why a title may not be written to the data file (empty, longer than 19
// characters, a blank or a control byte in it), or nullptr when it may.
const char* title_fault(const char* title);
// The record in the file format: "%s\n%d\n" then 21 x "%f\n".
std::string format_record(const locodata& r);
// One real item in the data file's notation (a decimal number, finite; no
// blanks): nullptr with v set, or the reason it is refused ("is not a number",
// "is out of range").
const char* read_decimal(const std::string& item, double& v);
// Reads a whole file's text (binary, exact bytes); false if it cannot be opened or read.
bool read_file_text(const char* path, std::string& out);
// Dimension i (0 to DIMENSIONS - 1) in file order.
record_dimension dimension_at(int i);
// The index of the dimension spelled `name`, or -1.
int dimension_index(const std::string& name);
