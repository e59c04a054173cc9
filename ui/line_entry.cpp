// The line editor behind every value typed in place on the graphics screen.
#include "ui/line_entry.h"

#include "platform/console.h"
#include "platform/graphics.h"

constexpr int KEY_RETURN = 13;
constexpr int KEY_BACKSPACE = 8;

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
