// pi and the conversions between degrees and radians. Angles are kept in
// degrees everywhere (keyboard, records, globals) and turned into radians only
// for trigonometry. Here, below every layer, so that the rasterizer's arcs,
// the gear's geometry, the studies and the plots share one value.
#pragma once

// The double nearest pi.
constexpr double pi = 3.141592653589793;

// Degrees to radians, multiplying before dividing: every angle the program has
// ever shown was rounded in this order, and the other order moves last bits.
constexpr double radians(double deg)
{
    return deg * pi / 180;
}

// Radians to degrees, in the same order.
constexpr double degrees(double rad)
{
    return rad * 180 / pi;
}
