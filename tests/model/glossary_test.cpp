// The glossary of the record's dimensions: one entry per dimension in the
// record's order, each joining pins the gear picture letters.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "model/glossary.h"
#include "model/record.h"

namespace
{

TEST(ModelGlossary, OneEntryPerDimensionInTheRecordsOrder)
{
    for (int i = 0; i < DIMENSIONS; i++) {
        EXPECT_STREQ(GLOSSARY[i].name, dimension_at(i).name) << "entry " << i;
        EXPECT_GT(std::string(GLOSSARY[i].meaning).size(), 5u) << GLOSSARY[i].name;
    }
}

// The pins are lettered points of the gear; a dimension named by two point
// letters lies between exactly those two.
TEST(ModelGlossary, PinsAreTheGearsLetteredPointsAndMatchTheName)
{
    const std::set<std::string> letters(GEAR_POINTS, GEAR_POINTS + GEAR_POINT_COUNT);
    for (const dimension_gloss& g : GLOSSARY) {
        const std::string pins = g.pins, name = g.name;
        if (pins.empty())
            continue;
        const std::size_t dash = pins.find('-');
        const std::string first = pins.substr(0, dash);
        EXPECT_EQ(letters.count(first), 1u) << name << ": " << pins;
        if (dash == std::string::npos)
            continue;
        const std::string second = pins.substr(dash + 1);
        EXPECT_EQ(letters.count(second), 1u) << name << ": " << pins;
        EXPECT_NE(first, second) << name;
        EXPECT_TRUE(name == first + second || name == second + first) << name << " joins " << pins;
    }
}

} // namespace
