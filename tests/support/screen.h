// Reading stored screens back, and comparing the screen with them.
#pragma once

#include <string>
#include <vector>

// Starts the headless backend with graphics mode on, as after set_graph.
void headless_graphics();

// Palette indices of an indexed PNG, row by row; empty when it cannot be read.
std::vector<unsigned char> read_png_indices(const std::string& path, int* w, int* h);

// Compares the screen with golden_dir/name.png; on a mismatch, or when no image
// is stored yet, writes the actual screen as actual_dir/name.actual.png (to be
// looked at, and copied to golden_dir when right) and fails.
void expect_screen_matches(const char* golden_dir, const char* actual_dir, const char* name);
