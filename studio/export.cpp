// The studio's exports.
#include "studio/export.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "model/safe_write.h"
#include "plot/plots.h"
#include "studio/model.h"
#include "study/notch_row.h"

// --- constants ---

// The report's plot size when none is given (pixels, PNG and SVG).
static constexpr int EXPORT_WIDTH = 1200, EXPORT_HEIGHT = 850;
static constexpr mode_t NEW_FILE_MODE = 0666; // under the umask, as any new file

// --- internal declarations ---

static std::vector<double> quadrant_angles();
static bool write_whole(const std::string& path, const std::string& text, std::string* why);

// --- public routines ---

// The gear is opened for the file alone, so that no view's state enters it.
bool export_design(const locodata& loco, int criterion, const export_request& r, std::string* why)
{
    auto sg = std::make_unique<study_gear>();
    if (!study_open(*sg, loco, criterion)) {
        *why = "the gear cannot be set: " + fault_of(sg->g.fault).text;
        return false;
    }
    if (r.what == export_kind::table) {
        std::string text = notch_csv_head() + "\n";
        auto rev = std::make_unique<revolution>();
        for (double w : quadrant_angles()) {
            notch_result res;
            notch_at(*sg, w, 0, *rev, res);
            for (int end = 0; end < 2; end++)
                text += notch_csv_row(w, end, notch_row_of(res, end, loco.pw), res.status) + "\n";
        }
        return write_whole(r.path, text, why);
    }
    plot_target t{r.path, plot_format::png, EXPORT_WIDTH, EXPORT_HEIGHT};
    if (!plot_format_of(r.path, &t.fmt)) {
        *why = r.path + ": a plot is written as " + PLOT_EXTENSIONS;
        return false;
    }
    plot_result res;
    switch (r.what) {
    case export_kind::ovals:
        res = plot_ovals(*sg, {r.angle}, t);
        break;
    case export_kind::notch:
        res = plot_notch(*sg, quadrant_angles(), 0, t);
        break;
    case export_kind::valve:
        res = plot_valve(*sg, r.angle, 0, t);
        break;
    case export_kind::gear:
    case export_kind::table: // written above
        res = plot_gear(*sg, r.angle, {r.crank}, t);
        break;
    }
    if (res.fault == plot_fault::none)
        return true;
    *why = res.fault == plot_fault::unassembled ? "the gear cannot be assembled " + res.message
                                                : res.message;
    return false;
}

// --- internal routines ---

// -QUADRANT_LIMIT..QUADRANT_LIMIT by CURVE_STEP, each angle as from + i * step.
static std::vector<double> quadrant_angles()
{
    std::vector<double> out;
    const int n = static_cast<int>(2 * QUADRANT_LIMIT / CURVE_STEP + 1e-9);
    for (int i = 0; i <= n; i++)
        out.push_back(-QUADRANT_LIMIT + i * CURVE_STEP);
    return out;
}

// Through a temporary beside the file, renamed over it once complete.
static bool write_whole(const std::string& path, const std::string& text, std::string* why)
{
    const path_parts parts = split_path(path);
    std::string temp;
    const int fd = open_temp(parts, NEW_FILE_MODE, false, false, &temp);
    bool ok = fd >= 0 && write_all(fd, text.data(), text.size()) && fsync(fd) == 0 &&
              (!temp.empty() || name_temp(fd, parts, &temp));
    int err = ok ? 0 : errno;
    if (fd >= 0)
        close(fd);
    if (ok && !put_in_place(temp, path)) {
        ok = false;
        err = errno;
    } else if (!ok && !temp.empty()) {
        unlink(temp.c_str());
    }
    if (!ok)
        *why = path + ": " + std::strerror(err);
    return ok;
}
