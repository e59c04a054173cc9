// Loco records in the data-file format, driven by one table of the 23 fields.
#include "model/record.h"

#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

enum class field_kind { title, integer, real };

// One item of the record, in file order.
struct field {
    const char* name;
    field_kind kind;
    double locodata::*real; // only for real fields
};

static const field fields[] = {
    {"name", field_kind::title, nullptr},    {"piston", field_kind::integer, nullptr},
    {"yg", field_kind::real, &locodata::yg}, {"pk", field_kind::real, &locodata::pk},
    {"eh", field_kind::real, &locodata::eh}, {"em", field_kind::real, &locodata::em},
    {"qf", field_kind::real, &locodata::qf}, {"qt", field_kind::real, &locodata::qt},
    {"tm", field_kind::real, &locodata::tm}, {"ab", field_kind::real, &locodata::ab},
    {"db", field_kind::real, &locodata::db}, {"dd1", field_kind::real, &locodata::dd1},
    {"pr", field_kind::real, &locodata::pr}, {"ao", field_kind::real, &locodata::ao},
    {"pw", field_kind::real, &locodata::pw}, {"lap", field_kind::real, &locodata::lap},
    {"eg", field_kind::real, &locodata::eg}, {"es", field_kind::real, &locodata::es},
    {"cs", field_kind::real, &locodata::cs}, {"d1c", field_kind::real, &locodata::d1c},
    {"fa", field_kind::real, &locodata::fa}, {"ka", field_kind::real, &locodata::ka},
    {"ro", field_kind::real, &locodata::ro},
};
// DOS marks the end of a text file with this byte; a file from DOS may carry
// it after its last record, and records appended later stand behind it.
static constexpr char dos_eof = 0x1a;

static constexpr int NFIELDS = sizeof fields / sizeof fields[0];
static_assert(NFIELDS == 23, "a loco record has 23 items");
static constexpr int FIRST_REAL = 2; // the dimensions follow the title and the valve kind
static_assert(NFIELDS - FIRST_REAL == DIMENSIONS, "a loco record has 21 dimensions");

static bool is_blank(char c);
static bool convert(const field& fd, const std::string& item, locodata& rec, std::string& why);
static void append_format(std::string& out, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));

// Reads the record starting at text[pos]; the record is taken whole or not at all.
record_status read_record(const std::string& text, std::size_t& pos, locodata& out,
                          std::string* why)
{
    return read_record_prefix(text, pos, out, why, nullptr);
}

// As read_record; with `more`, reaching the end of the text (where an item may
// go on) is not taken for the end of the record.
record_status read_record_prefix(const std::string& text, std::size_t& pos, locodata& out,
                                 std::string* why, bool* more)
{
    if (more)
        *more = false;
    auto cut_short = [&] {
        *more = true;
        return record_status::bad;
    };
    std::size_t at = pos;
    locodata rec{};
    std::string reason;
    for (int i = 0; i < NFIELDS; i++) {
        while (at < text.size() && (is_blank(text[at]) || (i == 0 && text[at] == dos_eof)))
            at++;
        if (at == text.size()) {
            if (more)
                return cut_short();
            if (i == 0)
                return record_status::end;
            if (why)
                *why =
                    "record ends after item " + std::to_string(i) + " (" + fields[i - 1].name + ")";
            return record_status::bad;
        }
        std::size_t start = at;
        while (at < text.size() && !is_blank(text[at]))
            at++;
        if (at == text.size() && more)
            return cut_short(); // the item may go on in the text not yet read
        if (!convert(fields[i], text.substr(start, at - start), rec, reason)) {
            if (why)
                *why = "item " + std::to_string(i + 1) + " (" + fields[i].name + ") " + reason;
            return record_status::bad;
        }
    }
    out = rec;
    pos = at;
    return record_status::ok;
}

// The record as the data file holds it, every line ended by a line feed.
std::string format_record(const locodata& r)
{
    std::string out;
    for (const field& fd : fields) {
        switch (fd.kind) {
        case field_kind::title:
            append_format(out, "%.*s\n", static_cast<int>(strnlen(r.name, NAME_LEN - 1)), r.name);
            break;
        case field_kind::integer:
            append_format(out, "%d\n", r.piston);
            break;
        case field_kind::real:
            append_format(out, "%f\n", r.*fd.real);
            break;
        }
    }
    return out;
}

// The writer's rule for a title: one word the reader takes back as it stands,
// with no byte that would drive a terminal when the title is shown.
const char* title_fault(const char* title)
{
    const std::size_t n = strnlen(title, NAME_LEN);
    if (n == 0)
        return "title is empty";
    if (n > NAME_LEN - 1)
        return "title longer than 19 characters";
    for (std::size_t i = 0; i < n; i++) {
        const unsigned char c = static_cast<unsigned char>(title[i]);
        if (c == ' ')
            return "title holds a blank";
        if (c < 0x20 || c == 0x7f)
            return "title holds a control byte";
    }
    return nullptr;
}

// Dimension i of the field table.
record_dimension dimension_at(int i)
{
    assert(i >= 0 && i < DIMENSIONS && "a dimension index comes from the field table");
    const field& fd = fields[FIRST_REAL + i];
    return {fd.name, fd.real};
}

// Looks a dimension up by its field name.
int dimension_index(const std::string& name)
{
    for (int i = 0; i < DIMENSIONS; i++)
        if (name == fields[FIRST_REAL + i].name)
            return i;
    return -1;
}

// Reads the whole file as bytes.
bool read_file_text(const char* path, std::string& out)
{
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    std::string text;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    if (ok)
        out.swap(text);
    return ok;
}

// Decimal notation only: no hexadecimal, no "nan" or "inf" words.
const char* read_decimal(const std::string& item, double& v)
{
    if (item.find_first_of("xXnNiI") != std::string::npos)
        return "is not a number";
    char* end = nullptr;
    const double d = std::strtod(item.c_str(), &end);
    if (end == item.c_str() || *end != '\0' || item.size() != std::strlen(item.c_str()))
        return "is not a number";
    if (!std::isfinite(d))
        return "is out of range";
    v = d;
    return nullptr;
}

// The separators of the reader: any white space, as a formatted read skips it.
static bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Converts one item into its field; false with a reason when it does not convert.
static bool convert(const field& fd, const std::string& item, locodata& rec, std::string& why)
{
    switch (fd.kind) {
    case field_kind::title:
        if (item.size() > NAME_LEN - 1) {
            why = "title longer than 19 characters";
            return false;
        }
        if (item.find('\0') != std::string::npos) {
            why = "title holds a NUL byte";
            return false;
        }
        std::memcpy(rec.name, item.data(), item.size());
        rec.name[item.size()] = '\0';
        return true;
    case field_kind::integer: {
        char* end = nullptr;
        errno = 0;
        long v = std::strtol(item.c_str(), &end, 10);
        if (end == item.c_str() || *end != '\0' || item.size() != std::strlen(item.c_str())) {
            why = "is not an integer";
            return false;
        }
        if (errno == ERANGE || v < INT16_MIN || v > INT16_MAX) {
            why = "is out of range";
            return false;
        }
        rec.piston = static_cast<std::int16_t>(v);
        return true;
    }
    case field_kind::real: {
        double v = 0;
        if (const char* bad = read_decimal(item, v)) {
            why = bad;
            return false;
        }
        rec.*fd.real = v;
        return true;
    }
    }
    return false;
}

// printf onto the end of a string, however long the result.
static void append_format(std::string& out, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    va_copy(ap2, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    if (n > 0) {
        std::size_t old = out.size();
        out.resize(old + static_cast<std::size_t>(n) + 1);
        std::vsnprintf(&out[old], static_cast<std::size_t>(n) + 1, fmt, ap2);
        out.resize(old + static_cast<std::size_t>(n));
    }
    va_end(ap2);
}
