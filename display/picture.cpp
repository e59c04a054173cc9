// The fixed, labelled schematic of one side of the gear. Every coordinate is a
// screen pixel: the picture names the points, it is not drawn to scale.
#include "display/picture.h"

#include "platform/graphics.h"

namespace
{

struct seg {
    int x1, y1, x2, y2;
};

struct label {
    int x, y;
    const char* text;
};

// Red reference lines: cylinder centre line, vertical through the axle, the
// radius rod's line through e and p, then the pivot and point ticks.
const seg dashed[] = {
    {105, 200, 475, 200}, {465, 210, 465, 20},  {33, 72, 302, 102},
    {345, 30, 345, 50},   {335, 40, 355, 40},   {275, 90, 275, 110},
    {90, 100, 110, 100},  {455, 100, 475, 100}, {455, 40, 475, 40},
};

// The members as four chains of points.
const int chain_ab_d[][2] = {{465, 200}, {423, 248}, {115, 200}};
const int chain_d1_h[][2] = {{145, 200}, {145, 236}, {65, 224}, {105, 80}, {265, 120}};
const int chain_link_a[][2] = {{295, 60}, {255, 140}, {265, 160}, {437, 168}, {465, 200}};
const int chain_q_m[][2] = {{345, 40}, {245, 52}, {235, 112}};

// Point letters, in drawing order, at the top-left corner of each label.
const label labels[] = {
    {470, 190, "a"}, {433, 248, "b"}, {115, 190, "d"}, {145, 190, "d1"}, {145, 241, "c"},
    {65, 229, "s"},  {105, 105, "g"}, {235, 120, "m"}, {105, 70, "e"},   {245, 40, "t"},
    {330, 30, "q"},  {265, 85, "p"},  {265, 170, "r"}, {437, 158, "o"},  {265, 130, "h"},
    {470, 90, "k"},  {470, 30, "f"},
};

// Draws one chain of points as a polyline from the first point.
template <int N> void polyline(const int (&pts)[N][2])
{
    moveto(pts[0][0], pts[0][1]);
    for (int i = 1; i < N; i++)
        lineto(pts[i][0], pts[i][1]);
}

} // namespace

// Draws the gear picture and leaves drawing confined to the strip below row 300.
void picture()
{
    setlinestyle(3, 1, 1);
    setcolor(RED);
    setbkcolor(LIGHTGRAY);
    for (const seg& s : dashed)
        line(s.x1, s.y1, s.x2, s.y2);

    setlinestyle(0, 1, 1);
    setcolor(BLUE);
    polyline(chain_ab_d);
    polyline(chain_d1_h);
    polyline(chain_link_a);
    polyline(chain_q_m);

    for (const label& l : labels)
        outtextxy(l.x, l.y, l.text);
    outtextxy(50, 260, "RETURN to accept, else enter new value");

    setviewport(0, 300, getmaxx(), getmaxy(), 1);
}
