// The studio's state with no widget in it: the loco, the lift-arm and crank
// angles, and what the study core makes of them. The events and the verdict at
// the current angle are computed at once (a few milliseconds); the notch curves
// and the quadrant's notches run on two worker threads, and each request
// carries a generation so that a result older than the newest request is
// dropped. A new design is one call, set_loco, that recomputes everything; a
// design whose gear cannot be set keeps the last good one's results on show,
// marked stale, with the reason. The sensitivity bars (the cut-off imbalance
// per unit of each dimension at the current angle) run on a worker of their
// own, one request at a time, the newest pending one started when it ends.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "model/loco.h"
#include "plot/gear_figure.h"
#include "study/core.h"
#include "study/explain.h"
#include "study/notch.h"
#include "study/sensitivity.h"

// --- constants ---

constexpr double QUADRANT_LIMIT = 40.0; // the quadrant runs over +-this (degrees of lift-arm)
constexpr double CURVE_STEP = 1.0;      // between the notch curves' angles (degrees)
constexpr double NOTCH_FIRST = 10, NOTCH_LAST = 80, NOTCH_STEP = 5; // the notches' cut-offs (%)
constexpr double CUT_THRESHOLD = 2.0; // |front - back cut-off| highlighted above (points)

// --- values ---

// Why a gear or an angle cannot be assembled: the gear's own words and where.
struct studio_fault {
    std::string reason; // the gear's words, without a line end
    bool at_crank = false;
    double crank = 0; // crank angle where it failed (degrees, as the crank stands)
    std::string text; // "reason at crank angle C", as the studies say it
};

// One notch of the quadrant: the lift-arm angle of a mean cut-off.
struct quadrant_notch {
    double percent; // mean cut-off, percent of the stroke
    int dir;        // +1 forward, -1 backward
    double angle;   // lift-arm angle (degrees), signed as dir
};

// What the worker threads compute for one design.
struct range_results {
    std::uint64_t generation = 0;
    std::vector<notch_result> rows;      // -QUADRANT_LIMIT..QUADRANT_LIMIT by CURVE_STEP
    std::vector<quadrant_notch> notches; // found ones, by angle
};

// The sensitivity bars of one design at one angle: d(cut-off imbalance) per
// unit of each dimension, from the sensitivity study.
struct sensitivity_bars {
    std::uint64_t generation = 0;
    double w = 0;                  // lift-arm angle (degrees)
    bool studied = false;          // false: the gear fails here or cannot be set (see status)
    std::string status;            // "ok" or the gear's words
    sens_entry d[DIMENSIONS] = {}; // percent of the stroke per unit of the dimension
};

// The bars of `loco` at lift-arm angle w, computed at once (the worker's job).
sensitivity_bars bars_at(const locodata& loco, int criterion, double w, std::uint64_t generation);

// Runs f on the thread that owns the model (the UI thread): the worker's
// results are handed over through it.
using post_fn = std::function<void(std::function<void()>)>;

class studio_model
{
  public:
    // post hands the workers' results to the model's thread; criterion
    // answers a record with ro = 0 (1 or 2).
    explicit studio_model(post_fn post, int criterion = 1);
    studio_model(const studio_model&) = delete;
    studio_model& operator=(const studio_model&) = delete;
    ~studio_model(); // stops and joins the workers

    // A new design: the gear is set, the current angle's results computed
    // and the range requested. Returns the request's generation. When the
    // gear cannot be set and an earlier design could, that one's results stay
    // on show (design_ok false, stale true) and angle changes go on with it.
    std::uint64_t set_loco(const locodata& loco);
    // A new title for the design (and the results on show, when they are its
    // own): the title moves no number, so nothing is computed anew.
    void set_title(const char* title);
    // The lift-arm angle (degrees, clamped to the quadrant): events and verdict anew.
    void set_angle(double w);
    // The crank angle as the crank stands (degrees, taken into [0, 360)).
    void set_crank(double c);

    // The design as edited, and the one whose results are on show (the same
    // unless design_ok is false).
    const locodata& loco() const { return loco_; }
    const locodata& shown_loco() const { return shown_; }
    // False when the current design's gear cannot be set; design_fault says why.
    bool design_ok() const { return design_ok_; }
    const studio_fault& design_fault() const { return design_fault_; }
    int criterion() const { return criterion_; }
    double angle() const { return angle_; }
    double crank() const { return crank_; }
    // False when the gear cannot even be set; then nothing below holds numbers.
    bool gear_ok() const { return gear_ok_; }
    const studio_fault& gear_fault() const { return gear_fault_; }
    // The events of both ends at the current angle (solved false: see angle_fault).
    const notch_result& events() const { return *events_; }
    const studio_fault& angle_fault() const { return angle_fault_; }
    // The revolution of the current angle (valid when events().solved).
    const revolution& current_revolution() const { return *rev_; }
    const explain_result& explanation() const { return *explain_; }
    const std::string& verdict() const { return verdict_; } // explain's sentence
    // The mean cut-off at the current angle; false when either end has none.
    bool mean_cut(double* pct) const;

    // The worker's last accepted results, and whether they are not those of
    // the current design (a newer request runs, or the design cannot be set).
    const range_results& range() const { return range_; }
    bool stale() const { return range_pending() || results_stale(); }
    // A worker's range is still to come.
    bool range_pending() const { return range_.generation != generation_; }
    // The results on show are another design's than the current one.
    bool results_stale() const { return !design_ok_ && gear_ok_; }
    std::uint64_t generation() const { return generation_; }
    // The notch nearest beyond the current angle, forwards (dir +1) or
    // backwards (-1); false when there is none that way.
    bool next_notch(int dir, double* w) const;

    // The gear's figure at the current angle and crank angle `c` (as the crank
    // stands); false with the fault when it cannot be assembled there.
    bool figure_at(double c, gear_figure* f, studio_fault* why);
    // The valve displacement and piston position at crank angle c (as the
    // crank stands) on the current revolution; false when unsolved.
    bool motion_at(double c, double* v, double* p);
    // The front end's steam side on the current revolution: sigma with
    // sigma * v - lap the front port's opening (the back's is -sigma); 0 when unsolved.
    int steam_side() const;
    // The study gear of the current design (for the plots), set when gear_ok.
    study_gear& gear() { return *sg_; }

    // The sensitivity bars are computed from now on, after every change of
    // design and angle (a view that shows them asks for them).
    void enable_bars();
    const sensitivity_bars& bars() const { return bars_; }
    // The bars on show are not those of the current design and angle.
    bool bars_stale() const { return bars_.generation != bars_gen_; }

    // Called after each change the views show: the angle's results (set_loco,
    // set_angle), the range (accepted from a worker), the bars.
    std::function<void()> on_angle, on_range, on_bars;

    // Hands a worker's result over as the workers do; results of an older
    // generation than the newest request are dropped. False when dropped.
    bool accept(range_results r);
    // The same for the bars; a newer request waiting is started.
    bool accept_bars(sensitivity_bars b);
    // Waits until every worker has finished (their results are posted, not
    // yet accepted unless post runs them at once).
    void wait_workers();

  private:
    void compute_angle();
    void start_workers(std::uint64_t gen);
    void stop_workers();
    void request_bars();
    void start_bars();

    post_fn post_;
    int criterion_;
    locodata loco_{}, shown_{};
    double angle_ = 0, crank_ = 0;
    bool gear_ok_ = false, design_ok_ = false;
    studio_fault gear_fault_, angle_fault_, design_fault_;
    std::unique_ptr<study_gear> sg_;
    std::unique_ptr<revolution> rev_;
    std::unique_ptr<notch_result> events_;
    std::unique_ptr<explain_result> explain_;
    std::string verdict_;
    range_results range_;
    std::uint64_t generation_ = 0;
    std::shared_ptr<std::atomic<std::uint64_t>> newest_; // shared with the workers
    // A worker and whether it has returned (so that joining it cannot wait).
    struct worker_thread {
        std::thread t;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<worker_thread> workers_; // of the newest request
    std::vector<worker_thread> retired_; // of older ones, running out
    bool bars_on_ = false, bars_running_ = false, bars_pending_ = false;
    std::uint64_t bars_gen_ = 0;
    sensitivity_bars bars_;
    std::thread bars_worker_;
};

// The fault of a gear in the studio's form.
studio_fault fault_of(const gear_fault& f);
