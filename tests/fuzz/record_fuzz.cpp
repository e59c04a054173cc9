// Feeds arbitrary text to the record reader, record after record, and checks
// that what it reads is well formed and survives the writer: formatting, reading
// back and formatting again gives the same text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/record.h"

namespace
{

constexpr int max_records = 64; // enough to walk any input of interest

void check(bool ok)
{
    if (!ok)
        std::abort();
}

const double locodata::*const reals[] = {
    &locodata::yg, &locodata::pk,  &locodata::eh, &locodata::em,  &locodata::qf, &locodata::qt,
    &locodata::tm, &locodata::ab,  &locodata::db, &locodata::dd1, &locodata::pr, &locodata::ao,
    &locodata::pw, &locodata::lap, &locodata::eg, &locodata::es,  &locodata::cs, &locodata::d1c,
    &locodata::fa, &locodata::ka,  &locodata::ro};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t pos = 0;
    for (int i = 0; i < max_records; i++) {
        locodata rec{};
        std::string why;
        const std::size_t before = pos;
        record_status st = read_record(text, pos, rec, &why);
        if (st != record_status::ok) {
            check(pos == before); // a failed read moves nothing
            check(st == record_status::end || !why.empty());
            break;
        }
        check(pos > before && pos <= text.size()); // progress, within the text
        check(std::memchr(rec.name, '\0', NAME_LEN) != nullptr);
        check(std::strlen(rec.name) > 0);
        for (auto m : reals)
            check(std::isfinite(rec.*m));

        const std::string once = format_record(rec);
        locodata back{};
        std::size_t p = 0;
        check(read_record(once, p, back) == record_status::ok);
        check(once.find_first_not_of(" \t\r\n", p) == std::string::npos);
        check(std::strcmp(back.name, rec.name) == 0);
        check(back.piston == rec.piston);
        // "%f" keeps six decimals: each value comes back within half a unit of
        // the sixth decimal, plus the rounding of reading a long number.
        for (auto m : reals)
            check(std::fabs(back.*m - rec.*m) <= 5e-7 + std::fabs(rec.*m) * 1e-15);
        check(format_record(back) == once);
    }
    return 0;
}
