// The line editor behind every value typed in place on the graphics screen.
#include "ui/line_entry.h"

#include <cstdlib>

#include "platform/console.h"
#include "platform/graphics.h"

// Takes keys until RETURN or len characters; see the header for the rules.
std::string line_entry(int len, int xpos, int ypos, int erase_colour, int draw_colour,
                       entry_keys accept)
{
    std::string typed;
    for (;;) {
        const int key = getch();
        if (key == 0) {
            getch(); // function and cursor keys: the scan code goes with the 0
            continue;
        }
        if (typed.empty()) {
            if (key != KEY_RETURN && !accept(key, typed))
                continue;
            typed.push_back(static_cast<char>(key));
            if (key != KEY_RETURN)
                outtextxy(xpos, ypos, typed.c_str());
        } else if (key == KEY_BACKSPACE) {
            setcolor(erase_colour);
            outtextxy(xpos, ypos, typed.c_str());
            setcolor(draw_colour);
            typed.pop_back();
            outtextxy(xpos, ypos, typed.c_str());
        } else if (key != KEY_RETURN) {
            if (!accept(key, typed))
                continue;
            typed.push_back(static_cast<char>(key));
            outtextxy(xpos, ypos, typed.c_str());
        }
        if (key == KEY_RETURN || static_cast<int>(typed.size()) > len - 1)
            break;
    }
    return typed;
}

// Ten digits fit a long long; beyond the 16-bit range the nearest end is kept.
std::int16_t entry_int16(const std::string& typed)
{
    long long v = std::strtoll(typed.c_str(), nullptr, 10);
    if (v < INT16_MIN)
        v = INT16_MIN;
    if (v > INT16_MAX)
        v = INT16_MAX;
    return static_cast<std::int16_t>(v);
}
