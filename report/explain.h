// The words of the explain subcommand: the verdict of a split as one plain
// sentence with the figures that back it. They live in the study layer, where
// the studio reads them too.
#pragma once

#include "study/explain_words.h"
