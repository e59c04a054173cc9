// One end's row of the notch study as JSON.
#include "study/notch_row.h"

#include <cmath>

#include "study/csv.h"

// --- constants ---

static const char* const END_NAME[2] = {"front", "back"};

// --- internal declarations ---

static nlohmann::ordered_json number_or_null(const notch_value& v);

// --- public routines ---

const char* end_name(int end)
{
    return END_NAME[end == 0 ? 0 : 1];
}

// Overtravel came last, after status, so the older keys keep their places.
nlohmann::ordered_json notch_row_json(double w, int end, const notch_row& row,
                                      const std::string& status)
{
    nlohmann::ordered_json j;
    j["angle"] = w;
    j["end"] = end_name(end);
    for (int c = 0; c < NOTCH_COLUMNS; c++)
        if (c != NC_OVERTRAVEL)
            j[NOTCH_COLUMN[c].name] = number_or_null(row.at[c]);
    j["status"] = status;
    j[NOTCH_COLUMN[NC_OVERTRAVEL].name] = number_or_null(row.at[NC_OVERTRAVEL]);
    return j;
}

// The newest column last, so that scripts reading the others by place still can.
std::string notch_csv_head()
{
    std::string head = "angle,end";
    for (int c = 0; c < NOTCH_COLUMNS; c++)
        if (c != NC_OVERTRAVEL)
            head += std::string(",") + NOTCH_COLUMN[c].name;
    return head + ",status," + NOTCH_COLUMN[NC_OVERTRAVEL].name;
}

std::string notch_csv_row(double w, int end, const notch_row& row, const std::string& status)
{
    std::string line = csv_number(true, w) + "," + end_name(end);
    for (int c = 0; c < NOTCH_COLUMNS; c++)
        if (c != NC_OVERTRAVEL)
            line += "," + csv_number(row.at[c].present, row.at[c].v);
    const notch_value& ot = row.at[NC_OVERTRAVEL];
    return line + "," + csv_text(status) + "," + csv_number(ot.present, ot.v);
}

// --- internal routines ---

// JSON has no NaN: an absent number is null.
static nlohmann::ordered_json number_or_null(const notch_value& v)
{
    if (!v.present || !std::isfinite(v.v))
        return nullptr;
    return v.v;
}
