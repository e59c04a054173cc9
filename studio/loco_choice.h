// Where the studio takes its loco from: a record of a data file (by number or
// title), a file of one record, the data file the interactive program finds
// in the current directory, or the built-in loco.
#pragma once

#include <string>
#include <vector>

#include "model/loco.h"

// The start-up options that choose the loco.
struct loco_choice {
    std::string file;  // --file: a data file of records
    int record = 0;    // --record: the N-th readable record (1 first; 0: by title or the first)
    std::string title; // --title: the first record with this title
    std::string loco;  // --loco: a file whose first record is the loco
};

// What start-up found.
struct loco_found {
    locodata loco;
    std::string origin;            // in words, for the status bar
    std::string data_path;         // the data file read, empty for none
    std::vector<locodata> records; // its readable records (File > Open Record)
};

// The name the interactive program looks for in the current directory.
constexpr const char* STUDIO_DATA_FILE = "vorndata";

// Finds the loco the options choose; false with *err when the file cannot be
// read or holds no such record. With no option, the first record of the data
// file in the current directory when there is one, else the built-in loco.
bool find_loco(const loco_choice& c, loco_found* out, std::string* err);
