// The words of an explained imbalance.
#include "study/explain_words.h"

#include <cstdio>

// --- public routines ---

// Plain words with the figures that back them.
void explain_sentence(const explain_result& r, char* out, int size)
{
    // Each part's name, capitalised to open a sentence and plain inside one.
    static const char* const ROD[2] = {"the connecting rod's angularity",
                                       "The connecting rod's angularity"};
    static const char* const GEAR[2] = {"the gear's departure from harmonic motion",
                                        "The gear's departure from harmonic motion"};
    // Each verdict explain_judge can set has a case here, and each case returns after writing one
    // sentence into out, cut to size bytes by snprintf.
    switch (r.verdict) {
    case explain_verdict::unsolved:
        std::snprintf(out, size, "The gear cannot be assembled at this angle: %s.", r.status);
        return;
    case explain_verdict::no_cutoff: {
        // The missing cut-off picks the port named: with the front found and the back not, the
        // sentence reads "The back port never opens".
        const bool f = r.real[0].cutoff.found, b = r.real[1].cutoff.found;
        std::snprintf(out, size,
                      "The %s never opens at this angle: there is no cut-off imbalance to explain.",
                      !f && !b ? "port at either end"
                      : !f     ? "front port"
                               : "back port");
        return;
    }
    case explain_verdict::balanced:
        // cancels holds when the total is under BALANCED_POINTS while the rod's part is not, so
        // both parts are printed to show them offsetting; e.g. rod +0.40 and total +0.02 give gear
        // -0.38.
        if (r.cancels)
            std::snprintf(out, size,
                          "The cut-offs are balanced (%+.2f points): %s cancels %s (%+.2f against "
                          "%+.2f points).",
                          r.total, GEAR[0], ROD[0], r.gear_part, r.rod_part);
        else
            std::snprintf(out, size, "The cut-offs are balanced (%+.2f points).", r.total);
        return;
    // Only the total is given here, since rod_part and gear_part are set only when has_split
    // holds.
    case explain_verdict::no_split:
        std::snprintf(out, size,
                      "The equivalent harmonic valve never opens its port, so the imbalance of "
                      "%+.2f points cannot be split between the rod and the gear.",
                      r.total);
        return;
    case explain_verdict::rod:
    case explain_verdict::gear: {
        // One text serves both verdicts: the larger part and its name swap with the winner, name
        // [1] opening the sentence and [0] used inside it.
        const bool rod = r.verdict == explain_verdict::rod;
        const double big = rod ? r.rod_part : r.gear_part, small = rod ? r.gear_part : r.rod_part;
        const char* const* big_name = rod ? ROD : GEAR;
        const char* const* small_name = rod ? GEAR : ROD;
        // opposed means the parts' product is not ≥ 0, so the larger part exceeds the total; e.g.
        // rod +0.60, gear -0.20 prints "+0.60 of +0.40".
        if (!r.opposed)
            std::snprintf(out, size,
                          "%s accounts for most of the imbalance (%+.2f of %+.2f points).",
                          big_name[1], big, r.total);
        else
            std::snprintf(out, size,
                          "%s accounts for more than the whole imbalance (%+.2f of %+.2f "
                          "points); %s works against it (%+.2f points).",
                          big_name[1], big, r.total, small_name[0], small);
        return;
    }
    }
}
