// A small program on the desktop platform: draws a known figure in a window,
// prints the code of every key it receives, one per line, and ends on ESC or
// when the window is closed. Each x paints a square in the top left corner,
// red and green in turn. Used by the smoke test and handy for trying keys.
// Usage: keydemo [PNG]   (PNG: where to save the figure as drawn, for comparison
// with an F12 screenshot)

#include "platform/console.h"
#include "platform/desktop.h"
#include "platform/graphics.h"

// The figure: a blue frame with a red diagonal and a label on light grey.
static void draw_figure()
{
    setbkcolor(LIGHTGRAY);
    cleardevice();
    setcolor(BLUE);
    rectangle(100, 100, 539, 379);
    circle(320, 240, 100);
    outtextxy(288, 60, "keydemo");
    setcolor(RED);
    line(100, 379, 539, 100);
}

int main(int argc, char** argv)
{
    use_desktop();
    desktop_set_title("keydemo");
    if (registerbgidriver() < 0) {
        cprintf("keydemo: %s\n", grapherrormsg(grNotDetected));
        end_program(1);
    }
    int driver = 0, mode = 0;
    initgraph(&driver, &mode, "");
    int code = graphresult();
    if (code != grOk) {
        cprintf("keydemo: %s\n", grapherrormsg(code));
        end_program(1);
    }
    draw_figure();
    if (argc > 1 && !save_png(argv[1]))
        cprintf("keydemo: cannot write %s\n", argv[1]);
    cprintf("ready\n");
    int painted = 0;
    for (;;) {
        int c = getch();
        cprintf("%d\n", c);
        if (c == KEY_ESC)
            break;
        if (c == 'x') {
            setfillstyle(1, ++painted % 2 ? RED : GREEN);
            bar(20, 20, 59, 59);
        }
    }
    closegraph();
    end_program(0);
}
