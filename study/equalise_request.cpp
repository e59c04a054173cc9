// The equalise options' values checked and turned into the study's options.
#include "study/equalise_request.h"

#include <cstdlib>

#include "model/record.h"

// --- internal declarations ---

static bool refuse(std::string* why, const std::string& what);
static bool check_values(const eq_request& rq, std::string* why);
static bool read_bound(const std::string& b, double* l, double* h, std::string* why);

// --- public routines ---

// The values alone first, then the names and bounds against the loco.
bool eq_request_options(const eq_request& rq, const locodata& loco, eq_options* out,
                        std::string* why)
{
    if (!check_values(rq, why))
        return false;
    eq_options eo{};
    eo.targets = rq.targets;
    eo.lead_weight = rq.lead_weight;
    eo.lead_spread_weight = rq.lead_spread_weight;
    eo.hold_lead = rq.hold_lead;
    // A NaN tolerance means the default, EQ_LEAD_TOL_OF_STROKE of the stroke 2|ab|, so ab = 150
    // gives 1e-3 × 300 = 0.3 length units. It is filled in even without --hold-lead, which
    // equalise then ignores.
    eo.lead_tolerance = std::isnan(rq.lead_tolerance)
                            ? EQ_LEAD_TOL_OF_STROKE * 2 * std::fabs(loco.ab)
                            : rq.lead_tolerance;
    eo.max_arm = rq.max_arm;
    eo.max_evals = rq.max_evals;
    eo.exlap = rq.exlap;
    eo.criterion = rq.criterion;
    // An empty list is refused here, because equalise with no varied dimension would skip the
    // search and return the start unchanged.
    if (rq.vary.empty())
        return refuse(why, "--vary names no dimension");
    for (const std::string& name : rq.vary) {
        const int i = dimension_index(name);
        if (i < 0)
            return refuse(why, "--vary: no dimension named '" + name + "'");
        // The scan covers only the indexes eq_vary has already pushed, so the second mention of a
        // name is the one refused.
        for (int j : eo.vary)
            if (j == i)
                return refuse(why, "--vary names " + name + " twice");
        // eq_vary keeps vary, lower and upper parallel, with default bounds of EQ_SPAN of |value|
        // either side. A later --bounds entry overwrites them by the same position k.
        eq_vary(eo, loco, i);
    }
    std::vector<bool> bounded(eo.vary.size(), false);
    for (const std::string& b : rq.bounds) {
        double l, h;
        // read_bound checks only the form and the numbers. The lines below split b the same way
        // again, with '=' known to be present, to get the name and the text of LOW and HIGH for
        // messages.
        if (!read_bound(b, &l, &h, why))
            return false;
        const std::size_t eq = b.find('='), colon = b.find(':', eq);
        const std::string name = b.substr(0, eq);
        const std::string lo = b.substr(eq + 1, colon - eq - 1), hi = b.substr(colon + 1);
        std::size_t k = 0;
        // The name is matched only among the varied dimensions, so a real dimension left out of
        // --vary is still refused.
        while (k < eo.vary.size() && dimension_at(eo.vary[k]).name != name)
            k++;
        if (k == eo.vary.size())
            return refuse(why, "--bounds: " + name + " is not among the --vary dimensions");
        if (bounded[k])
            return refuse(why, "--bounds gives " + name + " twice");
        const double v = loco.*dimension_at(eo.vary[k]).member;
        // Equal bounds are refused too. With both numbers finite, this also covers a reversed
        // pair.
        if (!(l < h))
            return refuse(why, "--bounds: " + b + " leaves " + name +
                                   " no room: LOW must be below HIGH");
        // The bounds are inclusive. The start must lie within them because equalise scores u = 0
        // as a candidate and scales u from the start's value.
        if (!(l <= v && v <= h))
            return refuse(why, "--bounds: " + name + " = " + std::to_string(v) + " lies outside " +
                                   lo + ":" + hi + "; the start must be a candidate");
        bounded[k] = true;
        eo.lower[k] = l;
        eo.upper[k] = h;
    }
    // Only a dimension left on its default bounds can get here with no room, and eq_vary gives no
    // room only to a value of 0.
    for (std::size_t k = 0; k < eo.vary.size(); k++)
        if (!(eo.upper[k] > eo.lower[k]))
            return refuse(why, std::string("--bounds needed for ") + dimension_at(eo.vary[k]).name +
                                   ": its value is 0, so ±5 % leaves it no room");
    // Progress is already null from eo{}, and the caller sets cancel if it wants one. *out is
    // written only on success and stays untouched on any refusal.
    eo.cancel = nullptr;
    *out = eo;
    return true;
}

// --- internal routines ---

static bool refuse(std::string* why, const std::string& what)
{
    *why = what;
    // It always returns false, so each check can refuse and return in one statement.
    return false;
}

// What the values must be whatever the loco: the report's option checks refuse
// the same before they get here, so these words are seen only elsewhere.
static bool check_values(const eq_request& rq, std::string* why)
{
    if (rq.targets.empty() || rq.targets.size() > static_cast<std::size_t>(EQ_TARGETS_MOST))
        return refuse(why, "--targets takes 1 to " + std::to_string(EQ_TARGETS_MOST) + " cut-offs");
    for (double t : rq.targets)
        if (!(t > 0 && t < 100))
            return refuse(why, "--targets takes values above 0 and below 100");
    // !(x >= 0) also catches NaN, and isfinite then rules out infinity.
    if (!(rq.lead_weight >= 0) || !std::isfinite(rq.lead_weight))
        return refuse(why, "--lead-weight must be 0 or more");
    if (!(rq.lead_spread_weight >= 0) || !std::isfinite(rq.lead_spread_weight))
        return refuse(why, "--lead-spread-weight must be 0 or more");
    if (!std::isnan(rq.lead_tolerance) && !rq.hold_lead)
        return refuse(why, "--lead-tolerance needs --hold-lead");
    if (!std::isnan(rq.lead_tolerance) &&
        !(rq.lead_tolerance >= 0 && std::isfinite(rq.lead_tolerance)))
        return refuse(why, "--lead-tolerance must be 0 or more");
    // The default INFINITY passes, since only a positive angle is required; NaN and 0 are refused.
    if (!(rq.max_arm > 0))
        return refuse(why, "--max-arm must be more than 0");
    // The least of 3 matches what equalise needs: below that it scores the start and never
    // searches.
    if (rq.max_evals < EQ_EVALS_LEAST || rq.max_evals > EQ_EVALS_MOST)
        return refuse(why, "--max-evals must be from " + std::to_string(EQ_EVALS_LEAST) + " to " +
                               std::to_string(EQ_EVALS_MOST));
    if (!std::isfinite(rq.exlap))
        return refuse(why, "--exhaust-lap must be a finite length");
    if (rq.criterion != 1 && rq.criterion != 2)
        return refuse(why, "--ro-criterion must be 1 or 2");
    return true;
}

// NAME=LOW:HIGH with two finite decimal numbers.
static bool read_bound(const std::string& b, double* l, double* h, std::string* why)
{
    // The ':' is looked for after the '=', so only a colon in the bounds part counts. When there
    // is no '=' the search starts at 0, but the entry is refused anyway.
    const std::size_t eq = b.find('='), colon = b.find(':', eq == std::string::npos ? 0 : eq);
    if (eq == std::string::npos || colon == std::string::npos)
        return refuse(why, "--bounds takes NAME=LOW:HIGH, not '" + b + "'");
    const std::string lo = b.substr(eq + 1, colon - eq - 1), hi = b.substr(colon + 1);
    char *end1 = nullptr, *end2 = nullptr;
    *l = std::strtod(lo.c_str(), &end1);
    *h = std::strtod(hi.c_str(), &end2);
    // Each strtod end pointer must reach the terminator, so trailing text such as "1.5mm" is
    // refused. Empty parts need their own test, because strtod on "" stops at the terminator at
    // once.
    if (lo.empty() || hi.empty() || *end1 || *end2 || !std::isfinite(*l) || !std::isfinite(*h))
        return refuse(why, "--bounds: '" + b + "' does not hold two finite numbers");
    return true;
}
