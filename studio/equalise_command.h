// The studio's `equalise` command: `equalise NAMES [--bounds ...] [--targets ...]`
// with the options of the report's equalise, read into the study's options
// by the report's own rules (study/equalise_request.h).
#pragma once

#include <string>
#include <vector>

#include "model/loco.h"
#include "study/equalise.h"

// words: what follows "equalise" on the command line, one item a word. NAMES
// (comma-separated or several words; or --vary) are the dimensions to vary,
// the report's defaults when none are named. False, with the reason in
// *error, for words that cannot be used; nothing is run.
bool equalise_command_options(const std::vector<std::string>& words, const locodata& loco,
                              eq_options* opt, std::string* error);
