// The studio's model: the current angle's results at once, the range on two workers.
#include "studio/model.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "study/cutoff.h"
#include "study/explain_words.h"

// --- internal declarations ---

// One request's work, shared by its two workers: the last to finish posts it.
struct range_job {
    range_results result;
    std::vector<notch_result> half[2]; // 0 forward (0..limit), 1 backward (-limit..-step)
    std::vector<quadrant_notch> notches[2];
    std::atomic<int> left{2};
};

static void run_half(const study_gear& sg0, int dir, std::shared_ptr<range_job> job,
                     std::shared_ptr<std::atomic<std::uint64_t>> newest, std::uint64_t gen,
                     const post_fn& post, studio_model* model);
static double wrap360(double c);
static void yield_to_ui();
template <class T> static void join_all(std::vector<T>& threads);

// --- public routines ---

studio_model::studio_model(post_fn post, int criterion)
    : post_(std::move(post)), criterion_(criterion), sg_(std::make_unique<study_gear>()),
      rev_(std::make_unique<revolution>()), events_(std::make_unique<notch_result>()),
      explain_(std::make_unique<explain_result>()),
      newest_(std::make_shared<std::atomic<std::uint64_t>>(0))
{
    *events_ = notch_result{};
    *explain_ = explain_result{};
}

studio_model::~studio_model()
{
    newest_->store(generation_ + 1);
    wait_workers();
}

// Everything follows from the design: the gear, the angle's results, the
// range, the bars; a gear that cannot be set leaves the last good one on show.
std::uint64_t studio_model::set_loco(const locodata& loco)
{
    loco_ = loco;
    auto trial = std::make_unique<study_gear>();
    design_ok_ = study_open(*trial, loco_, criterion_);
    design_fault_ = design_ok_ ? studio_fault{} : fault_of(trial->g.fault);
    if (!design_ok_ && gear_ok_) {
        // the last good design's workers go on: their results are what stays on show
        if (on_angle)
            on_angle();
        return generation_;
    }
    stop_workers();
    generation_++;
    newest_->store(generation_);
    sg_ = std::move(trial);
    shown_ = loco_;
    gear_ok_ = design_ok_;
    gear_fault_ = design_fault_;
    compute_angle();
    if (gear_ok_)
        start_workers(generation_);
    else
        accept(range_results{generation_, {}, {}}); // nothing to compute: an empty range, current
    request_bars();
    return generation_;
}

void studio_model::set_title(const char* title)
{
    std::snprintf(loco_.name, NAME_LEN, "%s", title);
    if (design_ok_)
        std::snprintf(shown_.name, NAME_LEN, "%s", title);
}

// The quadrant's ends bound the angle.
void studio_model::set_angle(double w)
{
    if (!std::isfinite(w))
        return;
    angle_ = std::clamp(w, -QUADRANT_LIMIT, QUADRANT_LIMIT);
    compute_angle();
    request_bars();
}

void studio_model::set_crank(double c)
{
    if (std::isfinite(c))
        crank_ = wrap360(c);
}

bool studio_model::mean_cut(double* pct) const
{
    return events_->solved && mean_cutoff(*events_, pct);
}

// The notches strictly beyond the current angle (by more than a rounding).
bool studio_model::next_notch(int dir, double* w) const
{
    constexpr double BEYOND = 1e-9; // degrees: a notch this close is the current angle
    bool found = false;
    for (const quadrant_notch& n : range_.notches) {
        const double d = (n.angle - angle_) * dir;
        if (d > BEYOND && (!found || d < (*w - angle_) * dir)) {
            *w = n.angle;
            found = true;
        }
    }
    return found;
}

// The study turns the crank backwards for a negative lift-arm angle.
bool studio_model::figure_at(double c, gear_figure* f, studio_fault* why)
{
    if (!gear_ok_) {
        *why = gear_fault_;
        return false;
    }
    const double theta = angle_ < 0 ? -wrap360(c) : wrap360(c);
    double xg;
    if (!study_position(*sg_, angle_, theta, NAN, &xg)) {
        *why = fault_of(sg_->g.fault);
        return false;
    }
    *f = gear_figure_of(*sg_, xg);
    return true;
}

// The revolution's theta runs in the direction of running.
bool studio_model::motion_at(double c, double* v, double* p)
{
    if (!events_->solved)
        return false;
    const double theta = angle_ < 0 ? wrap360(-c) : wrap360(c);
    return study_between(*sg_, *rev_, theta, v, p);
}

// As the event finder decides it.
int studio_model::steam_side() const
{
    if (!events_->solved)
        return 0;
    const valve_motion vm{rev_->v, rev_->p, nullptr, nullptr, shown_.ab};
    return front_side(vm);
}

// A result of an older request than the newest is dropped.
bool studio_model::accept(range_results r)
{
    if (r.generation != generation_)
        return false;
    range_ = std::move(r);
    if (on_range)
        on_range();
    return true;
}

// One bars request at a time: a newer one waits for the running one to end.
bool studio_model::accept_bars(sensitivity_bars b)
{
    bars_running_ = false;
    const bool current = b.generation == bars_gen_;
    if (current) {
        bars_ = std::move(b);
        if (on_bars)
            on_bars();
    }
    if (bars_pending_)
        start_bars();
    return current;
}

void studio_model::enable_bars()
{
    bars_on_ = true;
    request_bars();
}

void studio_model::wait_workers()
{
    join_all(workers_);
    join_all(retired_);
    if (bars_worker_.joinable())
        bars_worker_.join();
}

// The cut-off imbalance's row of the sensitivity study at one angle.
sensitivity_bars bars_at(const locodata& loco, int criterion, double w, std::uint64_t generation)
{
    sensitivity_bars b;
    b.generation = generation;
    b.w = w;
    for (sens_entry& e : b.d)
        e = {sens_state::unstudied, 0};
    std::vector<sens_angle> out;
    gear_fault f;
    if (!sensitivity_study(loco, criterion, {w}, 0, out, &f)) {
        b.status = fault_of(f).text;
        return b;
    }
    b.studied = out[0].solved;
    b.status = out[0].status;
    for (int i = 0; i < DIMENSIONS; i++)
        b.d[i] = out[0].d[i][SE_CUT_IMBALANCE];
    return b;
}

// The gear's reason without its line end, and where, as the studies say it.
studio_fault fault_of(const gear_fault& f)
{
    studio_fault s;
    s.reason.assign(f.reason, std::strcspn(f.reason, "\n"));
    s.at_crank = f.solving;
    s.crank = f.crank;
    char text[STATUS_LEN];
    study_fault_text(f, text, sizeof text);
    s.text = text;
    return s;
}

// --- internal routines ---

// The notch row and the explained imbalance of the current angle.
void studio_model::compute_angle()
{
    *events_ = notch_result{};
    *explain_ = explain_result{};
    events_->w = angle_;
    if (!gear_ok_) {
        angle_fault_ = gear_fault_;
        std::snprintf(events_->status, STATUS_LEN, "%s", gear_fault_.text.c_str());
        verdict_ = "The gear cannot be set: " + gear_fault_.text + ".";
    } else {
        notch_at(*sg_, angle_, 0, *rev_, *events_);
        angle_fault_ = events_->solved ? studio_fault{} : fault_of(sg_->g.fault);
        explain_solved(*sg_, *rev_, *events_, 0, *explain_);
        char sentence[SENTENCE_LEN];
        explain_sentence(*explain_, sentence, sizeof sentence);
        verdict_ = sentence;
    }
    if (on_angle)
        on_angle();
}

// A request while one runs waits for it; only the newest waiting one runs.
void studio_model::request_bars()
{
    if (!bars_on_)
        return;
    bars_gen_++;
    if (bars_running_)
        bars_pending_ = true;
    else
        start_bars();
}

// The bars of the design on show at the current angle, on their own thread.
void studio_model::start_bars()
{
    if (bars_worker_.joinable())
        bars_worker_.join(); // it has posted its result: it is ending
    bars_running_ = true;
    bars_pending_ = false;
    bars_worker_ = std::thread(
        [this, loco = shown_, crit = criterion_, w = angle_, gen = bars_gen_, post = post_] {
            yield_to_ui();
            auto b = std::make_shared<sensitivity_bars>(bars_at(loco, crit, w, gen));
            post([this, b] { accept_bars(std::move(*b)); });
        });
}

// Two workers, one per direction of running, each on its own copy of the gear.
void studio_model::start_workers(std::uint64_t gen)
{
    auto job = std::make_shared<range_job>();
    job->result.generation = gen;
    for (int dir : {1, -1}) {
        auto done = std::make_shared<std::atomic<bool>>(false);
        workers_.push_back(
            {std::thread([sg = *sg_, dir, job, newest = newest_, gen, post = post_, this, done] {
                 run_half(sg, dir, job, newest, gen, post, this);
                 done->store(true);
             }),
             done});
    }
}

// Workers of an older request give up at their next angle (or after a
// cut-off search); only those that have returned are joined here, so that a
// new request never waits for an old one to notice.
void studio_model::stop_workers()
{
    newest_->store(generation_ + 1); // no request has this one yet
    for (worker_thread& t : workers_)
        retired_.push_back(std::move(t));
    workers_.clear();
    std::vector<worker_thread> running;
    for (worker_thread& t : retired_)
        if (t.done->load())
            t.t.join();
        else
            running.push_back(std::move(t));
    retired_ = std::move(running);
    constexpr std::size_t RETIRED_MAX = 32; // a backstop: threads let run out before waiting
    if (retired_.size() > RETIRED_MAX)
        join_all(retired_);
}

// One direction's half of the curves and its notches; the later half posts both.
static void run_half(const study_gear& sg0, int dir, std::shared_ptr<range_job> job,
                     std::shared_ptr<std::atomic<std::uint64_t>> newest, std::uint64_t gen,
                     const post_fn& post, studio_model* model)
{
    yield_to_ui();
    auto sg = std::make_unique<study_gear>(sg0);
    auto rev = std::make_unique<revolution>();
    const int n = static_cast<int>(std::lround(QUADRANT_LIMIT / CURVE_STEP));
    std::vector<notch_result>& rows = job->half[dir > 0 ? 0 : 1];
    for (int k = dir > 0 ? 0 : 1; k <= n; k++) {
        if (newest->load() != gen)
            return;
        rows.emplace_back();
        notch_at(*sg, dir * k * CURVE_STEP, 0, *rev, rows.back());
    }
    std::vector<double> percent;
    for (double p = NOTCH_FIRST; p <= NOTCH_LAST + 1e-9; p += NOTCH_STEP)
        percent.push_back(p);
    std::vector<cut_point> points(percent.size());
    if (newest->load() != gen)
        return;
    cutoff_search(*sg, dir, percent.data(), static_cast<int>(percent.size()), 0, QUADRANT_LIMIT,
                  *rev, points.data(), &rows); // the curves' angles are the scan's
    if (newest->load() != gen)
        return;
    for (const cut_point& p : points)
        if (p.status == cut_status::ok)
            job->notches[dir > 0 ? 0 : 1].push_back({p.percent, dir, p.at.w});
    if (job->left.fetch_sub(1) != 1 || newest->load() != gen)
        return;
    // both halves done: backward from the far end, then forward
    range_results& r = job->result;
    r.rows.assign(job->half[1].rbegin(), job->half[1].rend());
    r.rows.insert(r.rows.end(), job->half[0].begin(), job->half[0].end());
    for (const auto& half : job->notches)
        r.notches.insert(r.notches.end(), half.begin(), half.end());
    std::sort(r.notches.begin(), r.notches.end(),
              [](const quadrant_notch& a, const quadrant_notch& b) { return a.angle < b.angle; });
    post([model, job] { model->accept(std::move(job->result)); });
}

// A worker runs at a lower priority than the thread that paints: on two cores
// three workers would otherwise take turns with it and stretch its frames.
static void yield_to_ui()
{
    constexpr int WORKER_NICE = 5; // added to the process's nice value, this thread only
    const int tid = static_cast<int>(syscall(SYS_gettid));
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (errno == 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(tid), now + WORKER_NICE);
}

// Into [0, 360).
static double wrap360(double c)
{
    c = std::fmod(c, 360.0);
    return c < 0 ? c + 360.0 : c;
}

// Every thread of the list, finished.
template <class T> static void join_all(std::vector<T>& threads)
{
    for (T& t : threads)
        if (t.t.joinable())
            t.t.join();
    threads.clear();
}
