// The built-in loco: what defaults() leaves in the current record, held to the
// one stored record of it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/loco.h"
#include "model/record.h"
#include "tests/support/locos.h"

namespace
{

// The stored record of the built-in loco, read by the data file's own reader.
locodata stored_default()
{
    locodata r{};
    std::size_t pos = 0;
    EXPECT_EQ(read_record(default_loco_text(), pos, r), record_status::ok);
    return r;
}

// Field by field, so a failure names the field.
void expect_same_loco(const locodata& got, const locodata& want)
{
    EXPECT_STREQ(got.name, want.name);
    EXPECT_EQ(got.piston, want.piston);
    for (int i = 0; i < DIMENSIONS; i++) {
        const record_dimension d = dimension_at(i);
        EXPECT_EQ(got.*d.member, want.*d.member) << d.name;
    }
}

// A record full of garbage first, so a field defaults() forgot would show.
TEST(ModelLoco, DefaultsFillEveryFieldAsTheStoredRecord)
{
    locodata r;
    std::memset(&r, 0x5a, sizeof r);
    locodata* keep = x;
    x = &r;
    defaults();
    x = keep;
    expect_same_loco(r, stored_default());
}

TEST(ModelLoco, BuiltInLocoIsTheStoredRecord)
{
    expect_same_loco(builtin_loco(), stored_default());
}

} // namespace
