// The equalisation on its own thread, with progress and the result handed over by post.
#include "studio/equalise_job.h"

#include <utility>

// --- shared state ---

// One run, shared by the worker and the functions it posts.
struct eq_run {
    std::uint64_t number = 0;
    locodata loco{};
    eq_options opt{};
    std::atomic<bool> cancel{false};
    std::atomic<int> evals{0};
    std::atomic<double> best{0};
    std::atomic<bool> progress_posted{false}; // a progress function waits to run
    std::unique_ptr<eq_result> result = std::make_unique<eq_result>();
    bool over = false; // owner's thread only: delivered, taken or cancelled
};

// --- internal declarations ---

static void progress(void* ctx, int evals, double f, double best);

// What the worker posts progress through.
struct eq_progress_ctx {
    eq_run* run;
    std::function<void()> post_progress;
};

// --- public routines ---

equalise_job::equalise_job(post_fn post) : post_(std::move(post)), alive_(std::make_shared<char>(0))
{
}

equalise_job::~equalise_job()
{
    cancel();
    join();
}

// The run's options carry the job's cancel and progress; the worker posts them.
std::uint64_t equalise_job::start(const locodata& loco, const eq_options& opt)
{
    const std::uint64_t number = run_ ? run_->number + 1 : 1;
    cancel();
    if (worker_.joinable())
        retired_.push_back(std::move(worker_));
    constexpr std::size_t RETIRED_MAX = 4; // cancelled runs let run out before they are joined
    if (retired_.size() > RETIRED_MAX)
        join();
    auto run = std::make_shared<eq_run>();
    run->number = number;
    run->loco = loco;
    run->opt = opt;
    run->opt.cancel = &run->cancel;
    run->opt.progress = progress;
    run_ = run;
    std::weak_ptr<char> alive = alive_;
    equalise_job* self = this;
    post_fn post = post_;
    worker_ = std::thread([run, alive, self, post] {
        eq_progress_ctx ctx{run.get(), [run, alive, self, post] {
                                post([run, alive, self] {
                                    run->progress_posted.store(false);
                                    if (alive.expired() || run->over || self->run_ != run ||
                                        !self->on_progress)
                                        return;
                                    self->on_progress(run->evals.load(), run->best.load());
                                });
                            }};
        run->opt.progress_ctx = &ctx;
        equalise(run->loco, run->opt, *run->result);
        if (run->cancel.load())
            return;
        post([run, alive, self] {
            if (!alive.expired())
                self->deliver(run);
        });
    });
    return number;
}

void equalise_job::cancel()
{
    if (run_ && !run_->over) {
        run_->cancel.store(true);
        run_->over = true;
    }
}

bool equalise_job::running() const
{
    return run_ && !run_->over;
}

// The worker's result taken at once; what it posted finds the run over.
bool equalise_job::finish(eq_result* out)
{
    join();
    if (!run_ || run_->over)
        return false;
    run_->over = true;
    *out = *run_->result;
    return true;
}

// --- internal routines ---

// The result of the current run, once.
void equalise_job::deliver(const std::shared_ptr<eq_run>& run)
{
    if (run != run_ || run->over)
        return;
    run->over = true;
    if (on_done)
        on_done(*run->result);
}

// The current worker and every retired one: a cancelled run stops before its
// next evaluation.
void equalise_job::join()
{
    if (worker_.joinable())
        worker_.join();
    for (std::thread& t : retired_)
        t.join();
    retired_.clear();
}

// On the worker: the latest count and best kept, and one progress function
// posted at a time.
static void progress(void* ctx, int evals, double f, double best)
{
    (void)f;
    eq_progress_ctx& c = *static_cast<eq_progress_ctx*>(ctx);
    c.run->evals.store(evals);
    c.run->best.store(best);
    if (!c.run->progress_posted.exchange(true))
        c.post_progress();
}
