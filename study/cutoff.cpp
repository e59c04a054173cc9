// Lift-arm angles for wanted cut-offs, by a scan from mid gear and Brent's method.
#include "study/cutoff.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <memory>

#include "geometry/numeric.h"

// --- constants ---

static constexpr int MAX_SAMPLES = static_cast<int>(SCAN_LIMIT / SCAN_STEP) + 3;
static constexpr double ANGLE_ACC = 1e-7; // root of the mean cut-off (degrees of lift-arm)
static constexpr double PEAK_ACC = 1e-4;  // place of the largest cut-off (degrees of lift-arm)

// The scanned angles of one direction.
struct cut_scan {
    int n;
    double w[MAX_SAMPLES];    // lift-arm angle (degrees, signed)
    double mean[MAX_SAMPLES]; // mean cut-off (percent), where has
    bool has[MAX_SAMPLES];    // both ends cut off
    bool failed;              // the scan met an angle where the gear fails
    bool late_open;           // mid gear does not open both ports: w[0] is where they first do
    char why[STATUS_LEN];     // that failure, and where
    double bound;             // the largest |angle| allowed
};

// The search's hold on the gear for the root finders.
struct cut_ctx {
    study_gear* sg;
    revolution* rev;
    double exlap;
    double target;
    notch_result res;
    const cut_scan* known = nullptr; // solved already: the root finder's brackets are among them
    double res_w = NAN;              // where res was solved by cut_gap (NaN: not by it)
    const std::vector<notch_result>* solved = nullptr; // the caller's, by angle
    bool peak_searched = false, peak_found = false;    // the largest cut-off of the scan
    double peak_w = NAN, peak_pct = NAN;
};

// --- internal declarations ---

static void scan(cut_ctx& c, int dir, double need, double bound, cut_scan& s);
static bool add_sample(cut_ctx& c, cut_scan& s, double w);
static void limit(cut_ctx& c, cut_scan& s, double good, double bad);
static void first_opening(cut_ctx& c, cut_scan& s, double shut, double open);
static int first_has(const cut_scan& s);
static void find_one(cut_ctx& c, const cut_scan& s, cut_point& p);
static void beyond(cut_ctx& c, const cut_scan& s, cut_point& p);
static double cut_gap(double w, void* ctx);
static double cut_mean(double w, void* ctx);

// --- public routines ---

// One scan of the direction serves every wanted percentage.
void cutoff_search(study_gear& sg, int dir, const double* percent, int n, double exlap,
                   double max_arm, revolution& rev, cut_point* out,
                   const std::vector<notch_result>* solved)
{
    assert((dir == 1 || dir == -1) && "a direction of running is +1 or -1");
    assert(n >= 0 && (n == 0 || (percent && out)));
    double need = 0;
    for (int i = 0; i < n; i++)
        if (percent[i] > need)
            need = percent[i];
    const double bound = std::isfinite(max_arm) && max_arm < SCAN_LIMIT ? max_arm : SCAN_LIMIT;
    cut_ctx c{&sg, &rev, exlap, 0, {}};
    c.solved = solved;
    cut_scan s;
    scan(c, dir, need, bound, s);
    for (int i = 0; i < n; i++) {
        cut_point& p = out[i];
        p = cut_point{};
        p.percent = percent[i];
        p.dir = dir;
        p.reach_pct = p.reach_w = NAN;
        find_one(c, s, p);
    }
}

// One search per wanted cut-off, so that each angle is what that cut-off
// alone gives.
bool cutoff_angles(study_gear& sg, const std::vector<double>& percent, double exlap,
                   std::vector<double>& angles, cut_point* missing)
{
    auto rev = std::make_unique<revolution>();
    angles.clear();
    for (double p : percent) {
        const double want = std::fabs(p);
        cut_point pt;
        cutoff_search(sg, p > 0 ? 1 : -1, &want, 1, exlap, SCAN_LIMIT, *rev, &pt);
        if (pt.status != cut_status::ok) {
            *missing = pt;
            return false;
        }
        angles.push_back(pt.at.w);
    }
    return true;
}

// Mean of the two ends' cut-off.
bool mean_cutoff(const notch_result& r, double* mean)
{
    if (!r.solved || !r.end[0].cutoff.found || !r.end[1].cutoff.found)
        return false;
    *mean = (r.end[0].cutoff.pct + r.end[1].cutoff.pct) / 2;
    return true;
}

// --- internal routines ---

// Steps outward from mid gear until `need` is passed, the gear fails (the limit
// bisected and taken as the last sample) or the bound is reached.
static void scan(cut_ctx& c, int dir, double need, double bound, cut_scan& s)
{
    s.n = 0;
    s.failed = false;
    s.late_open = false;
    s.why[0] = '\0';
    s.bound = bound;
    double prev = 0;
    for (int k = 0; s.n < MAX_SAMPLES; k++) {
        double a = k == 0 ? MID_OFFSET : k * SCAN_STEP;
        if (a > bound)
            a = bound;
        if (!add_sample(c, s, dir * a)) {
            s.failed = true;
            study_fault_text(c.sg->g.fault, s.why, STATUS_LEN);
            if (k > 0)
                limit(c, s, prev, a);
            return;
        }
        const int i = s.n - 1;
        // With negative lead the ports stay shut about mid gear; the search
        // starts where both first open, not at mid gear.
        if (i > 0 && s.has[i] && !s.has[i - 1] && !s.late_open && i == first_has(s))
            first_opening(c, s, prev, a);
        const int last = s.n - 1;
        if ((s.has[last] && s.mean[last] >= need) || a >= bound)
            return;
        prev = a;
    }
}

// Solves one angle and keeps it; false when the gear fails there.
static bool add_sample(cut_ctx& c, cut_scan& s, double w)
{
    const notch_result* known = nullptr;
    if (c.solved)
        for (const notch_result& r : *c.solved)
            if (r.w == w)
                known = &r;
    if (known)
        c.res = *known;
    else
        notch_at(*c.sg, w, c.exlap, *c.rev, c.res);
    if (!c.res.solved)
        return false;
    s.w[s.n] = w;
    s.has[s.n] = mean_cutoff(c.res, &s.mean[s.n]);
    s.n++;
    return true;
}

// The last angle that assembles between |good| and |bad|, bisected, as a sample.
static void limit(cut_ctx& c, cut_scan& s, double good, double bad)
{
    const double dir = s.w[0] > 0 ? 1 : -1;
    good = bisect_edge(good, bad, [&](double mid) {
        notch_at(*c.sg, dir * mid, c.exlap, *c.rev, c.res);
        return c.res.solved;
    });
    if (good > dir * s.w[s.n - 1] && s.n < MAX_SAMPLES)
        add_sample(c, s, dir * good);
}

// Where both ports first open, bisected between |shut| and |open|, becomes the
// first sample; the shut samples before it go, as no cut-off lies among them.
static void first_opening(cut_ctx& c, cut_scan& s, double shut, double open)
{
    const double dir = s.w[0] > 0 ? 1 : -1;
    const int i = s.n - 1;
    const double w_open = s.w[i], mean_open = s.mean[i];
    open = bisect_edge(open, shut, [&](double mid) {
        notch_at(*c.sg, dir * mid, c.exlap, *c.rev, c.res);
        double mean;
        return c.res.solved && mean_cutoff(c.res, &mean);
    });
    s.n = 0;
    if (open < dir * w_open && add_sample(c, s, dir * open) && s.has[0]) {
        s.w[1] = w_open;
        s.mean[1] = mean_open;
        s.has[1] = true;
        s.n = 2;
    } else {
        s.w[0] = w_open;
        s.mean[0] = mean_open;
        s.has[0] = true;
        s.n = 1;
    }
    s.late_open = true;
}

// The index of the first sample with a cut-off at both ends; s.n when none has.
static int first_has(const cut_scan& s)
{
    int k = 0;
    while (k < s.n && !s.has[k])
        k++;
    return k;
}

// The angle for one percentage, or the reason there is none.
static void find_one(cut_ctx& c, const cut_scan& s, cut_point& p)
{
    if (s.n == 0) {
        p.status = cut_status::unsolved;
        // The reason is cut where the text is full, as snprintf alone would cut it;
        // the bound says so to the compiler.
        constexpr char lead_in[] = "the gear fails at mid gear: ";
        std::snprintf(p.text, STATUS_LEN, "%s%.*s", lead_in, int(STATUS_LEN - sizeof lead_in),
                      s.why);
        return;
    }
    int k = 0;
    while (k < s.n && !(s.has[k] && s.mean[k] >= p.percent))
        k++;
    // Every sample up to the crossing must have a cut-off, each above the one before.
    for (int j = 0; j <= k && k < s.n; j++) {
        if (!s.has[j]) {
            p.status = cut_status::unsolved;
            std::snprintf(p.text, STATUS_LEN, "no cut-off at one end at lift-arm angle %.6g",
                          s.w[j]);
            return;
        }
        if (j > 0 && !(s.mean[j] > s.mean[j - 1])) {
            p.status = cut_status::not_rising;
            std::snprintf(p.text, STATUS_LEN,
                          "cut-off does not rise with the lift-arm angle between %.6g and %.6g",
                          s.w[j - 1], s.w[j]);
            return;
        }
    }
    if (k == s.n) {
        beyond(c, s, p);
        return;
    }
    if (k == 0) {
        p.status = cut_status::below;
        p.reach_pct = s.mean[0];
        p.reach_w = s.w[0];
        if (s.late_open)
            std::snprintf(p.text, STATUS_LEN,
                          "below the %.4f %% cut-off where both ports first open, at lift-arm "
                          "angle %.6g",
                          s.mean[0], s.w[0]);
        else
            std::snprintf(p.text, STATUS_LEN, "below the %.4f %% cut-off of mid gear", s.mean[0]);
        return;
    }
    c.target = p.percent;
    c.known = &s;
    c.res_w = NAN;
    double w;
    const root_status st = zbrent_c(cut_gap, &c, s.w[k - 1], s.w[k], ANGLE_ACC, &w);
    c.known = nullptr;
    double mean = NAN;
    if (st == root_status::ok) {
        // the root is mostly the last angle tried, whose events are at hand
        if (c.res_w == w)
            p.at = c.res;
        else
            notch_at(*c.sg, w, c.exlap, *c.rev, p.at);
        if (mean_cutoff(p.at, &mean) && std::fabs(mean - p.percent) <= CUT_TOL) {
            p.status = cut_status::ok;
            std::snprintf(p.text, STATUS_LEN, "ok");
            return;
        }
    }
    p.status = cut_status::unsolved;
    p.at = notch_result{};
    std::snprintf(p.text, STATUS_LEN,
                  "the search between lift-arm angles %.6g and %.6g did not settle", s.w[k - 1],
                  s.w[k]);
}

// The largest mean cut-off the scan saw, refined about its best sample.
static void beyond(cut_ctx& c, const cut_scan& s, cut_point& p)
{
    int m = -1;
    for (int j = 0; j < s.n; j++)
        if (s.has[j] && (m < 0 || s.mean[j] > s.mean[m]))
            m = j;
    p.status = cut_status::beyond;
    if (m < 0) {
        std::snprintf(p.text, STATUS_LEN, "no cut-off at either end in this direction");
        return;
    }
    p.reach_pct = s.mean[m];
    p.reach_w = s.w[m];
    const int lo = m > 0 ? m - 1 : m, hi = m + 1 < s.n ? m + 1 : m;
    // every wanted cut-off beyond the reach asks for the same peak of the same scan
    if (!c.peak_searched && hi > lo) {
        c.peak_searched = true;
        c.peak_found = golden_max_c(cut_mean, &c, s.w[lo], s.w[hi], PEAK_ACC, &c.peak_w,
                                    &c.peak_pct) == root_status::ok;
    }
    if (c.peak_searched && c.peak_found && c.peak_pct > p.reach_pct) {
        p.reach_pct = c.peak_pct;
        p.reach_w = c.peak_w;
    }
    if (s.failed)
        std::snprintf(p.text, STATUS_LEN,
                      "beyond full gear: the largest cut-off is %.4f %% at lift-arm angle %.4f",
                      p.reach_pct, p.reach_w);
    else
        std::snprintf(p.text, STATUS_LEN,
                      "beyond lift-arm angles up to %.4g: the largest cut-off is %.4f %% at %.4f",
                      s.bound, p.reach_pct, p.reach_w);
}

// Mean cut-off less the wanted one; NaN where there is none.
static double cut_gap(double w, void* ctx)
{
    cut_ctx& c = *static_cast<cut_ctx*>(ctx);
    if (c.known)
        for (int j = 0; j < c.known->n; j++)
            if (c.known->has[j] && c.known->w[j] == w)
                return c.known->mean[j] - c.target;
    notch_at(*c.sg, w, c.exlap, *c.rev, c.res);
    c.res_w = w;
    double mean;
    return mean_cutoff(c.res, &mean) ? mean - c.target : NAN;
}

// Mean cut-off for the search of the largest; where there is none, lower than any.
static double cut_mean(double w, void* ctx)
{
    cut_ctx& c = *static_cast<cut_ctx*>(ctx);
    notch_at(*c.sg, w, c.exlap, *c.rev, c.res);
    double mean;
    return mean_cutoff(c.res, &mean) ? mean : -INFINITY;
}
