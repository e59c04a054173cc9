// Graphics start-up, and the single-key answer to a question with a fixed set of answers.

#include "ui/choice.h"

#include "platform/console.h"
#include "platform/graphics.h"

#include <cctype>
#include <cstring>

// Switches to graphics mode; when that is impossible, says why, waits for a key and ends.
int set_graph()
{
    if (registerbgidriver() < 0) {
        cprintf("This program requires EGA or VGA graphics driver in graphics lib");
        cprintf("Press any key");
        closegraph();
        getch();
        end_program(1);
    }
    int driver = 0; // detect
    int mode = 0;
    initgraph(&driver, &mode, "");
    int code = graphresult();
    if (code != grOk) {
        closegraph();
        cprintf("Graphics error: %s\n", grapherrormsg(code));
        cprintf("Press any key");
        closegraph();
        getch();
        end_program(1);
    }
    return 1;
}

// Waits for a key that is one of pos_ans (upper case) and returns it in upper case.
char choose(const char* pos_ans)
{
    for (;;) {
        int c = getch();
        if (c == 0) {
            // A two-code key is read whole and never taken for an answer: its
            // scan code (F10 is 68, 'D') is not a character.
            getch();
            continue;
        }
        if (c < 0 || c > 255)
            continue;
        int u = std::toupper(c);
        if (std::strchr(pos_ans, u))
            return static_cast<char>(u);
    }
}
