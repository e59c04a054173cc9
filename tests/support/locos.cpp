// Locos for data files in tests.
#include "tests/support/locos.h"

#include <cstdio>

locodata loco_named(const char* title, double pk)
{
    locodata* keep = x;
    locodata r{};
    x = &r;
    defaults();
    x = keep;
    std::snprintf(r.name, sizeof r.name, "%s", title);
    r.pk = pk;
    return r;
}
