// Pointer check in the real window: traps the pointer in a box and, for every
// 'p' typed in the window, prints where the toolkit reads it, in 640 x 480
// screen pixels and in box coordinates; 'q' ends. Driven by xvfb_pointer.sh.

#include "boxkit/boxutil.h"
#include "platform/console.h"
#include "platform/desktop.h"
#include "platform/graphics.h"

int main()
{
    use_desktop();
    desktop_set_title("boxprobe");
    int driver = 0, mode = 0;
    bool ok = registerbgidriver() >= 0;
    if (ok) {
        initgraph(&driver, &mode, "");
        ok = graphresult() == grOk;
    }
    if (!ok) {
        cprintf("boxprobe: no window\n");
        end_program(2);
    }
    setbkcolor(LIGHTGRAY);
    cleardevice();
    BOX b;
    drawbox(&b, 0.25, 0.5, 0.5, 0.25, BLUE, WHITE);
    mousetrap(&b);
    int h = 0, v = 0;
    ms_get_mouse_pos(&h, &v);
    cprintf("ready %d %d\n", h, v);
    for (;;) {
        const int key = getch();
        if (key == 'q')
            break;
        if (key != 'p')
            continue;
        double bx = 0, by = 0;
        get_bmouse(&b, &bx, &by);
        ms_get_mouse_pos(&h, &v);
        cprintf("pos %d %d %.4f %.4f\n", h, v, bx, by);
    }
    closegraph();
    end_program(0);
}
