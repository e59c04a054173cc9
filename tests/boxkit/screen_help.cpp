// Small screen helpers for the box toolkit tests.
#include "screen_help.h"

#include "platform/graphics.h"

// Rows of column x whose pixel has colour c.
std::vector<int> rows_with(int x, int c)
{
    std::vector<int> rows;
    for (int y = 0; y < SCREEN_H; ++y)
        if (screen_pixel(x, y) == c)
            rows.push_back(y);
    return rows;
}

// Columns of row y whose pixel has colour c.
std::vector<int> cols_with(int y, int c)
{
    std::vector<int> cols;
    for (int x = 0; x < SCREEN_W; ++x)
        if (screen_pixel(x, y) == c)
            cols.push_back(x);
    return cols;
}

// Pixels of colour c in a rectangle.
int count_colour(int x0, int y0, int x1, int y1, int c)
{
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            n += screen_pixel(x, y) == c;
    return n;
}
