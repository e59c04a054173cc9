// Reading stored screens back, and comparing the screen with them.
#pragma once

#include <string>
#include <vector>

// Palette indices of an indexed PNG, row by row; empty when it cannot be read.
std::vector<unsigned char> read_png_indices(const std::string& path, int* w, int* h);

// Compares the screen with golden_dir/name.png: stores it when there is none
// yet (the test is then skipped, look at the image), and on a mismatch writes
// the actual screen as actual_dir/name.actual.png and fails.
void expect_screen_matches(const char* golden_dir, const char* actual_dir, const char* name);
