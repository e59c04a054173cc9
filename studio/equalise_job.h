// An equalisation of a loco on a worker thread. Progress and the result are
// handed to the UI thread through post (as the model's workers hand theirs);
// a run that is cancelled, or superseded by a newer one, hands over nothing
// more, and destroying the job stops its run and joins the worker.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "model/loco.h"
#include "studio/model.h"
#include "study/equalise.h"

struct eq_run;

class equalise_job
{
  public:
    // post runs a function on the thread that owns the job.
    explicit equalise_job(post_fn post);
    equalise_job(const equalise_job&) = delete;
    equalise_job& operator=(const equalise_job&) = delete;
    ~equalise_job(); // cancels the run and joins the worker

    // Starts equalising loco with opt (its progress and cancel are the job's
    // own); a run still going is cancelled first, and left to run out on its
    // own, so that starting never waits for it. Returns the run's number.
    std::uint64_t start(const locodata& loco, const eq_options& opt);
    // Stops the current run: it delivers nothing more.
    void cancel();
    // True from start until the result is delivered or the run cancelled.
    bool running() const;
    // Waits for the current run's worker to finish and takes its result here
    // instead of through post (for a script, which must not go on before it).
    // False when there is no run or it was cancelled.
    bool finish(eq_result* out);

    // On the owner's thread: evaluations so far and the best objective
    // (progress is coalesced: a slow owner sees the latest count, not each),
    // then the result once.
    std::function<void(int evals, double best)> on_progress;
    std::function<void(const eq_result&)> on_done;

  private:
    void deliver(const std::shared_ptr<eq_run>& run);
    void join();

    post_fn post_;
    std::shared_ptr<eq_run> run_;      // the current run, null before the first
    std::thread worker_;               // of the current run
    std::vector<std::thread> retired_; // of cancelled runs, running out
    std::shared_ptr<char> alive_;      // posted functions hold it weakly: the job still exists
};
