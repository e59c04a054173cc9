// The line editor behind every value typed in place on the graphics screen.
#pragma once

#include <cstdint>
#include <string>

// Whether `key` may be typed next, `typed` holding the characters so far
// (empty for the first key). RETURN, and backspace after the first character,
// are the editor's own and never reach it.
using entry_keys = bool (*)(int key, const std::string& typed);

// Takes keys, a special key (0 and its scan code) read whole and ignored, until
// RETURN or the len-th character, drawing the text at (xpos, ypos) as it grows;
// backspace draws the text in erase_colour, then the shortened text in
// draw_colour. Returns the characters typed, or a text starting with RETURN
// when RETURN was the first key (also after everything was rubbed out).
std::string line_entry(int len, int xpos, int ypos, int erase_colour, int draw_colour,
                       entry_keys accept);

// The integer an entry's text starts with (none: 0); a number beyond the
// 16-bit range gives the nearest end of it.
std::int16_t entry_int16(const std::string& typed);

// Keys of the three kinds of entry shared by the editors.
inline bool is_digit(int key)
{
    return key >= '0' && key <= '9';
}
// A word: "0" to "z" in ASCII, so no blank, minus or point.
inline bool is_word_char(int key)
{
    return key >= '0' && key <= 'z';
}
// An integer: a minus or a digit first, then digits (both editors alike; their
// reals differ, so each keeps its own rule for those).
inline bool integer_keys(int key, const std::string& typed)
{
    return is_digit(key) || (typed.empty() && key == '-');
}
// A word: "0" to "z" throughout.
inline bool word_keys(int key, const std::string&)
{
    return is_word_char(key);
}
