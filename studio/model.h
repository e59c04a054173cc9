// The studio's state with no widget in it: the loco, the lift-arm and crank
// angles, and what the study core makes of them. The events and the verdict at
// the current angle are computed at once (a few milliseconds); the notch curves
// and the quadrant's notches run on two worker threads, and each request
// carries a generation so that a result older than the newest request is
// dropped. A new design is one call, set_loco, that recomputes everything.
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
    // and the range requested. Returns the request's generation.
    std::uint64_t set_loco(const locodata& loco);
    // The lift-arm angle (degrees, clamped to the quadrant): events and verdict anew.
    void set_angle(double w);
    // The crank angle as the crank stands (degrees, taken into [0, 360)).
    void set_crank(double c);

    const locodata& loco() const { return loco_; }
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

    // The worker's last accepted results, and whether they are those of the
    // current design (false while a newer request runs).
    const range_results& range() const { return range_; }
    bool stale() const { return range_.generation != generation_; }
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

    // Called after each change the views show: the angle's results (set_loco,
    // set_angle), the range (accepted from a worker).
    std::function<void()> on_angle, on_range;

    // Hands a worker's result over as the workers do; results of an older
    // generation than the newest request are dropped. False when dropped.
    bool accept(range_results r);
    // Waits until every worker has finished (their results are posted, not
    // yet accepted unless post runs them at once).
    void wait_workers();

  private:
    void compute_angle();
    void start_workers(std::uint64_t gen);
    void stop_workers();

    post_fn post_;
    int criterion_;
    locodata loco_{};
    double angle_ = 0, crank_ = 0;
    bool gear_ok_ = false;
    studio_fault gear_fault_, angle_fault_;
    std::unique_ptr<study_gear> sg_;
    std::unique_ptr<revolution> rev_;
    std::unique_ptr<notch_result> events_;
    std::unique_ptr<explain_result> explain_;
    std::string verdict_;
    range_results range_;
    std::uint64_t generation_ = 0;
    std::shared_ptr<std::atomic<std::uint64_t>> newest_; // shared with the workers
    std::vector<std::thread> workers_;                   // of the newest request
    std::vector<std::thread> retired_;                   // of older ones, running out
};

// The fault of a gear in the studio's form.
studio_fault fault_of(const gear_fault& f);
