// The explain subcommand's words, in-process: each verdict of the study, with
// its figures, becomes the sentence a reader is shown.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "report/explain.h"
#include "study/explain.h"

namespace
{

// The figures explain_judge reads to choose a verdict, and a piece of the sentence that must
// appear.
struct words_case {
    bool has_total, has_split;
    double total, rod, gear;
    const char* says;
};

// Figures are printed signed to two decimals: rod 1.5 of total 2.0 names the rod; rod 3.0 against
// total 1.0 adds that the gear works against it; total 0.02 is balanced, with a cancelling clause
// because the parts are large, while 0.05 names a part; without a split, or without a total, the
// sentence says why.
const words_case words_cases[] = {
    {true, true, 2.0, 1.5, 0.5,
     "The connecting rod's angularity accounts for most of the imbalance (+1.50 of +2.00 points)."},
    {true, true, -2.0, -0.5, -1.5,
     "The gear's departure from harmonic motion accounts for most of the imbalance (-1.50 of "
     "-2.00 points)."},
    {true, true, 1.0, 3.0, -2.0,
     "The connecting rod's angularity accounts for more than the whole imbalance (+3.00 of +1.00 "
     "points); the gear's departure from harmonic motion works against it (-2.00 points)."},
    {true, true, 0.02, 1.2, -1.18,
     "The cut-offs are balanced (+0.02 points): the gear's departure from harmonic motion "
     "cancels the connecting rod's angularity (-1.18 against +1.20 points)."},
    {true, true, -0.01, 0.01, -0.02, "The cut-offs are balanced (-0.01 points)."},
    {true, true, 0.05, 0.03, 0.02, "(+0.03 of +0.05 points)"},
    {true, false, 1.25, 0, 0,
     "The equivalent harmonic valve never opens its port, so the imbalance of +1.25 points "
     "cannot be split between the rod and the gear."},
    {false, false, 0, 0, 0, "The port at either end never opens at this angle"},
};

TEST(ReportExplainWords, VerdictNamesTheLargerPartInWords)
{
    for (const words_case& c : words_cases) {
        SCOPED_TRACE(c.says);
        // Zeroed, then marked solved, so the verdict comes from explain_judge and the figures
        // alone.
        explain_result r{};
        r.solved = true;
        r.has_total = c.has_total;
        r.has_split = c.has_split;
        r.total = c.total;
        r.rod_part = c.rod;
        r.gear_part = c.gear;
        explain_judge(r);
        // SENTENCE_LEN must hold the longest sentence above without cutting off the substring
        // being checked.
        char text[SENTENCE_LEN];
        explain_sentence(r, text, sizeof text);
        EXPECT_NE(std::string(text).find(c.says), std::string::npos) << text;
    }
}

TEST(ReportExplainWords, NamesTheEndWhosePortNeverOpensAndTheFaultOfAnUnsolvedAngle)
{
    explain_result r{};
    r.solved = true;
    // With only the front cut-off found, the verdict is no_cutoff and the sentence names the back
    // port.
    r.real[0].cutoff.found = true;
    explain_judge(r);
    ASSERT_EQ(r.verdict, explain_verdict::no_cutoff);
    char text[SENTENCE_LEN];
    explain_sentence(r, text, sizeof text);
    EXPECT_STREQ(text, "The back port never opens at this angle: there is no cut-off imbalance "
                       "to explain.");
    // The sentence is rewritten without judging again; with only the back cut-off found, the
    // verdict stays no_cutoff and the sentence names the front port.
    r.real[0].cutoff.found = false;
    r.real[1].cutoff.found = true;
    explain_sentence(r, text, sizeof text);
    EXPECT_NE(std::string(text).find("The front port never opens"), std::string::npos) << text;

    // An unsolved result needs only its verdict and status text; the sentence quotes the status
    // and ends it with a full stop.
    explain_result u{};
    u.verdict = explain_verdict::unsolved;
    std::strcpy(u.status, "set points too far apart in SEEKER at crank angle -12");
    explain_sentence(u, text, sizeof text);
    EXPECT_STREQ(text, "The gear cannot be assembled at this angle: set points too far apart in "
                       "SEEKER at crank angle -12.");
}

} // namespace
