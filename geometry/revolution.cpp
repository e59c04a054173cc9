// The revolutions of the analysis driver, shared by the screens and the report tool.
#include "geometry/revolution.h"

#include <cstdlib>
#include <string>

#include "geometry/gear.h"
#include "model/crank.h"
#include "platform/console.h"

// Mean of the valve-spindle positions at the two dead centres in mid gear.
double mean_valve_position(double* maxdie, void (*before)(int crank, double w))
{
    double mean_valve = 0;
    for (int crank = 0; crank <= 180; crank += 180) {
        if (before)
            before(crank, 0.0);
        valtrav[crank] = calculate(0, 0.0, crank, maxdie);
        mean_valve += valtrav[crank];
    }
    return mean_valve / 2.0;
}

// One revolution of the crank at lift-arm angle w, backwards for a negative w.
void sweep(int run, double w, double mean_valve, double* maxdie,
           void (*before)(int crank, double w), void (*after)(int crank, double xg))
{
    const int step = w < 0 ? -1 : 1;
    for (int crank = 0; std::abs(crank) < NCRANK; crank += step) {
        if (before)
            before(crank, w);
        const double xg = calculate(run, w, crank, maxdie);
        valtrav[std::abs(crank)] = xg - mean_valve;
        if (after)
            after(crank, xg);
    }
}

// The sweep under a trap for the solvers' fatal path.
bool try_sweep(int run, double w, double mean_valve, double* maxdie, std::string* why)
{
    const int step = w < 0 ? -1 : 1;
    int crank = 0;
    try {
        FatalTrap trap;
        for (crank = 0; std::abs(crank) < NCRANK; crank += step)
            valtrav[std::abs(crank)] = calculate(run, w, crank, maxdie) - mean_valve;
        return true;
    } catch (const FatalTrapped& f) {
        std::string reason = f.reason;
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r'))
            reason.pop_back();
        *why = reason + " at crank angle " + std::to_string(crank);
        return false;
    }
}
