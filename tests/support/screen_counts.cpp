// Counting pixels of one colour on the headless screen.
#include "tests/support/screen_counts.h"

#include "platform/graphics.h"
#include "platform/headless.h"

// Pixels of colour c in a column segment.
int column_count(int x, int y0, int y1, int c)
{
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        n += screen_pixel(x, y) == c;
    return n;
}

// Pixels of colour c in a row segment.
int row_count(int y, int x0, int x1, int c)
{
    int n = 0;
    for (int x = x0; x <= x1; ++x)
        n += screen_pixel(x, y) == c;
    return n;
}

// Pixels of colour c in a rectangle, row by row.
int count_colour(int x0, int y0, int x1, int y1, int c)
{
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        n += row_count(y, x0, x1, c);
    return n;
}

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
