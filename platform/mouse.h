// Pointer layer over the window: positions in 640 x 480 screen pixels.
#pragma once

void mouse_show(bool on);
// Position and button state (bit 0 left, bit 1 right, bit 2 middle).
int mouse_get(int* x, int* y);
void mouse_set(int x, int y);
// Confines the pointer; min and max may come in either order.
void mouse_range_h(int min, int max);
void mouse_range_v(int min, int max);
