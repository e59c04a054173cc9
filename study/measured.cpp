// The measurement file: read line by line, every refusal kept with its line.
#include "study/measured.h"

#include <cmath>
#include <sstream>

#include "model/record.h"

// --- constants ---

const char* const MEASURED_HEADER = "setting,angle,end,quantity,value,uncertainty";

// Maps each quantity name to where its value comes from: a notch column read as is, the valve's
// travel from both ports, or a _pct column turned into crosshead distance (travel_of).
// measured_quantity_index searches this table, so its order fixes every quantity's index.
const measured_quantity MEASURED_QUANTITY[MEASURED_QUANTITIES] = {
    {"lead", measured_from::column, NC_LEAD},
    {"port", measured_from::column, NC_PORT},
    {"travel", measured_from::valve, -1},
    {"admission_pct", measured_from::column, NC_ADMISSION_PCT},
    {"admission_travel", measured_from::travel_of, NC_ADMISSION_PCT},
    {"admission_deg", measured_from::column, NC_ADMISSION_DEG},
    {"cutoff_pct", measured_from::column, NC_CUTOFF_PCT},
    {"cutoff_travel", measured_from::travel_of, NC_CUTOFF_PCT},
    {"cutoff_deg", measured_from::column, NC_CUTOFF_DEG},
    {"release_pct", measured_from::column, NC_RELEASE_PCT},
    {"release_travel", measured_from::travel_of, NC_RELEASE_PCT},
    {"release_deg", measured_from::column, NC_RELEASE_DEG},
    {"compression_pct", measured_from::column, NC_COMPRESSION_PCT},
    {"compression_travel", measured_from::travel_of, NC_COMPRESSION_PCT},
    {"compression_deg", measured_from::column, NC_COMPRESSION_DEG},
};

static constexpr int FIELDS = 6; // setting, angle, end, quantity, value, uncertainty

// --- internal declarations ---

static std::string trimmed(const std::string& s);
static bool refused(std::string& why, const std::string& text);
static std::vector<std::string> split_fields(const std::string& line);
static bool read_line(const std::vector<std::string>& f, double default_sigma, measured_set& set,
                      std::vector<int>& angle_line, measurement& m, std::string& why);

// --- public routines ---

int measured_quantity_index(const std::string& name)
{
    // Linear search by exact name. An unknown name gives -1, which read_line turns into a refusal.
    for (int q = 0; q < MEASURED_QUANTITIES; q++)
        if (name == MEASURED_QUANTITY[q].name)
            return q;
    return -1;
}

// The header first, then one measurement a line; every bad line is told.
bool measured_read(const std::string& text, double default_sigma, measured_set& out,
                   std::vector<measured_error>& errors)
{
    // Both outputs are reset first, so nothing from an earlier call survives, even when this read
    // fails.
    out = measured_set{};
    errors.clear();
    // Kept parallel to out.settings. It only supplies the line number quoted when a later line
    // gives the same setting another angle.
    std::vector<int> angle_line; // per setting: the first line that gave (or left out) its angle
    std::istringstream in(text);
    std::string raw;
    bool header = false;
    int line = 0;
    while (std::getline(in, raw)) {
        line++;
        // Text after '#' is a comment. A blank or comment-only line is skipped but still counted,
        // so the line numbers in errors match the file.
        const std::size_t hash = raw.find('#');
        const std::string body = trimmed(hash == std::string::npos ? raw : raw.substr(0, hash));
        if (body.empty())
            continue;
        if (!header) {
            if (body != MEASURED_HEADER)
                errors.push_back({line, "the first line must be the header \"" +
                                            std::string(MEASURED_HEADER) + "\""});
            header = true; // a wrong header is told once; the lines below are still checked
            continue;
        }
        const std::vector<std::string> f = split_fields(body);
        measurement m{};
        m.line = line;
        std::string why;
        // A line with the wrong count is refused without parsing. A trailing comma counts as an
        // extra, empty field.
        if (static_cast<int>(f.size()) != FIELDS)
            errors.push_back({line, "has " + std::to_string(f.size()) + " fields, not 6"});
        else if (!read_line(f, default_sigma, out, angle_line, m, why))
            errors.push_back({line, why});
        else
            out.rows.push_back(m);
    }
    if (!header)
        errors.push_back({0, "the file holds no header and no measurement"});
    else if (errors.empty() && out.rows.empty())
        errors.push_back({0, "the file holds no measurement"});
    // False whenever any line was refused; out still holds the rows that were read.
    return errors.empty();
}

// A column as notch gives it, the crosshead's distance for _travel, or the
// valve's travel from the two ports' openings.
bool measured_value(const notch_result& r, int q, int end, double ab, double lap, double* v)
{
    if (!r.solved)
        return false;
    const measured_quantity& mq = MEASURED_QUANTITY[q];
    if (mq.from == measured_from::valve) {
        *v = r.end[0].port + r.end[1].port + 2 * lap;
        return std::isfinite(*v);
    }
    const notch_row row = notch_row_of(r, end, 0);
    const notch_value& nv = row.at[mq.column];
    if (!nv.present || !std::isfinite(nv.v))
        return false;
    *v = mq.from == measured_from::travel_of ? nv.v / 100 * 2 * ab : nv.v;
    return true;
}

// --- internal routines ---

// Blanks (and a CR of a DOS line end) off both sides.
static std::string trimmed(const std::string& s)
{
    const char* blanks = " \t\r\v\f";
    const std::size_t a = s.find_first_not_of(blanks);
    if (a == std::string::npos)
        return "";
    // The length runs from the first to the last non-blank character, so inner blanks stay.
    return s.substr(a, s.find_last_not_of(blanks) - a + 1);
}

// Comma-separated fields, each trimmed; quotes are not special (no field of
// this file needs a comma).
static std::vector<std::string> split_fields(const std::string& line)
{
    std::vector<std::string> f;
    std::size_t from = 0;
    for (;;) {
        // At the last field comma is npos, so comma - from wraps and substr takes the rest of the
        // line. An empty line still yields one empty field.
        const std::size_t comma = line.find(',', from);
        f.push_back(trimmed(line.substr(from, comma - from)));
        if (comma == std::string::npos)
            return f;
        from = comma + 1;
    }
}

// One line's six fields into m, the setting (and its angle) into set.
static bool read_line(const std::vector<std::string>& f, double default_sigma, measured_set& set,
                      std::vector<int>& angle_line, measurement& m, std::string& why)
{
    const std::string& name = f[0];
    if (name.empty())
        return refused(why, "the setting has no name");
    double angle = NAN;
    // An empty angle stays NaN: the setting's angle is not given here.
    if (!f[1].empty()) {
        if (const char* bad = read_decimal(f[1], angle))
            return refused(why, "the angle \"" + f[1] + "\" " + bad);
        // Exactly ±90 is accepted; only values beyond it are refused.
        if (std::fabs(angle) > 90)
            return refused(why, "the angle " + f[1] + " is beyond 90 degrees");
    }
    m.quantity = measured_quantity_index(f[3]);
    if (m.quantity < 0)
        return refused(
            why, "unknown quantity \"" + f[3] +
                     "\" (lead, port, travel, or admission, cutoff, release, compression with "
                     "_pct, _travel or _deg)");
    const bool valve = MEASURED_QUANTITY[m.quantity].from == measured_from::valve;
    // Travel belongs to the whole valve, so it must have an empty end and is stored with end -1.
    // Every other quantity needs front (0) or back (1).
    if (valve) {
        if (!f[2].empty())
            return refused(why, "travel belongs to no end: leave the end empty");
        m.end = -1;
    } else if (f[2] == "front" || f[2] == "back")
        m.end = f[2] == "front" ? 0 : 1;
    else
        return refused(why, "the end must be front or back, not \"" + f[2] + "\"");
    if (f[4].empty())
        return refused(why, "the value is missing");
    if (const char* bad = read_decimal(f[4], m.value))
        return refused(why, "the value \"" + f[4] + "\" " + bad);
    const std::string q = f[3];
    // Only names ending in _pct are range-checked. The negated form also refuses a NaN value.
    if (q.size() > 4 && q.compare(q.size() - 4, 4, "_pct") == 0 &&
        !(m.value >= 0 && m.value <= 100))
        return refused(why, "a percentage of the stroke runs from 0 to 100, not " + f[4]);
    // The default applies only when the field is empty; a given uncertainty must be positive.
    m.sigma = default_sigma;
    if (!f[5].empty()) {
        if (const char* bad = read_decimal(f[5], m.sigma))
            return refused(why, "the uncertainty \"" + f[5] + "\" " + bad);
        if (!(m.sigma > 0))
            return refused(why, "the uncertainty must be above 0, not " + f[5]);
    }
    // The setting, and an angle that agrees with its first line.
    m.setting = -1;
    // There is no break, but a name is added only when it is not found, so at most one setting
    // matches.
    for (std::size_t s = 0; s < set.settings.size(); s++)
        if (set.settings[s].name == name)
            m.setting = static_cast<int>(s);
    // The setting is added only after every other check has passed, so a refused line leaves
    // set.settings unchanged. Its first line fixes the angle, including an absent one.
    if (m.setting < 0) {
        set.settings.push_back({name, angle});
        angle_line.push_back(m.line);
        m.setting = static_cast<int>(set.settings.size()) - 1;
        return true;
    }
    const double known = set.settings[m.setting].angle;
    // NaN never equals NaN, so two absent angles are matched with isnan. An angle on one line and
    // none on another is refused. Equality is exact, so 30 and 30.0 agree but 30 and 30.01 do not.
    const bool same = std::isnan(known) ? std::isnan(angle) : known == angle;
    if (!same)
        return refused(why, "setting " + name + " has another angle on line " +
                                std::to_string(angle_line[m.setting]) +
                                " (give it the same angle on every line, or none)");
    return true;
}

// A line refused: its reason kept; always false.
static bool refused(std::string& why, const std::string& text)
{
    // It always returns false, so callers can write return refused(...) in one step.
    why = text;
    return false;
}
