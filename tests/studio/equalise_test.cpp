// The studio's equalise with no widget: the command reads the report's words
// into the report's options and refuses what the report refuses; the job
// hands over progress and exactly one result, and a cancelled, superseded or
// destroyed run hands over nothing.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model/loco.h"
#include "model/record.h"
#include "studio/equalise_command.h"
#include "studio/equalise_job.h"
#include "tests/support/tool_run.h"

namespace
{

constexpr int DRAIN_ROUNDS = 120000; // of 1 ms: a guard against a hang, not a time limit

// What the worker posts waits here until the test runs it, as the UI thread would.
struct held_posts {
    std::mutex mu;
    std::vector<std::function<void()>> held;
    post_fn post()
    {
        return [this](std::function<void()> f) {
            std::lock_guard<std::mutex> lock(mu);
            held.push_back(std::move(f));
        };
    }
    void run_all()
    {
        std::vector<std::function<void()>> now;
        {
            std::lock_guard<std::mutex> lock(mu);
            now.swap(held);
        }
        for (auto& f : now)
            f();
    }
    // Runs what is posted until `done` holds.
    bool until(const std::function<bool()>& done)
    {
        for (int i = 0; i < DRAIN_ROUNDS && !done(); i++) {
            run_all();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
};

// What a job handed over.
struct delivered {
    std::vector<int> evals;
    std::vector<eq_result> results;
    void watch(equalise_job& job)
    {
        job.on_progress = [this](int n, double) { evals.push_back(n); };
        job.on_done = [this](const eq_result& r) { results.push_back(r); };
    }
};

eq_options options_of(const std::vector<std::string>& words)
{
    eq_options o{};
    std::string why;
    EXPECT_TRUE(equalise_command_options(words, builtin_loco(), &o, &why)) << why;
    return o;
}

const std::vector<std::string> SMALL = {"es,tm", "--targets", "25,50", "--max-evals", "12"};
const std::vector<std::string> LONG = {"--max-evals", "100000"};

TEST(StudioEqualiseJob, HandsOverProgressThenOneResultTheStudysOwn)
{
    held_posts posts;
    delivered got;
    const eq_options opt = options_of(SMALL);
    {
        equalise_job job(posts.post());
        got.watch(job);
        job.start(builtin_loco(), opt);
        EXPECT_TRUE(job.running());
        ASSERT_TRUE(posts.until([&] { return !got.results.empty(); }));
        EXPECT_FALSE(job.running());
    } // joined: everything it posted is held now
    posts.run_all();
    ASSERT_EQ(got.results.size(), 1u);
    ASSERT_FALSE(got.evals.empty());
    for (std::size_t i = 1; i < got.evals.size(); i++)
        EXPECT_GT(got.evals[i], got.evals[i - 1]);
    const eq_result& r = got.results[0];
    EXPECT_LE(got.evals.back(), r.evals);
    auto alone = std::make_unique<eq_result>();
    equalise(builtin_loco(), opt, *alone);
    EXPECT_EQ(r.f_after, alone->f_after);
    EXPECT_EQ(r.evals, alone->evals);
    EXPECT_FALSE(r.cancelled);
}

// Each way a run can be left: nothing of it is handed over afterwards.
TEST(StudioEqualiseJob, ACancelledSupersededOrDestroyedRunHandsOverNothing)
{
    held_posts posts;
    delivered got;
    auto job = std::make_unique<equalise_job>(posts.post());
    got.watch(*job);
    job->start(builtin_loco(), options_of(LONG));
    ASSERT_TRUE(posts.until([&] { return !got.evals.empty(); }));
    job->cancel();
    EXPECT_FALSE(job->running());
    const std::size_t seen = got.evals.size();
    eq_result r;
    EXPECT_FALSE(job->finish(&r)) << "a cancelled run has no result to take";
    posts.run_all();
    EXPECT_EQ(got.evals.size(), seen) << "no progress after the cancel";
    EXPECT_TRUE(got.results.empty());

    // Superseded: the newer run's result only.
    job->start(builtin_loco(), options_of(LONG));
    ASSERT_TRUE(posts.until([&] { return got.evals.size() > seen; }));
    job->start(builtin_loco(), options_of(SMALL));
    ASSERT_TRUE(posts.until([&] { return !got.results.empty(); }));
    job.reset();
    posts.run_all();
    ASSERT_EQ(got.results.size(), 1u);
    EXPECT_EQ(got.results[0].rows_before.size(), 4u) << "two targets both ways: the newer run's";
    EXPECT_FALSE(got.results[0].cancelled);

    // Destroyed mid-run: stops, joins, and what it posted finds it gone.
    got = delivered{};
    job = std::make_unique<equalise_job>(posts.post());
    got.watch(*job);
    job->start(builtin_loco(), options_of(LONG));
    ASSERT_TRUE(posts.until([&] { return !got.evals.empty(); }));
    got.evals.clear();
    job.reset();
    posts.run_all();
    EXPECT_TRUE(got.evals.empty());
    EXPECT_TRUE(got.results.empty());
}

// A script takes the result at once and goes on; the posted hand-over then does nothing.
TEST(StudioEqualiseJob, FinishTakesTheResultInsteadOfThePost)
{
    held_posts posts;
    delivered got;
    equalise_job job(posts.post());
    got.watch(job);
    job.start(builtin_loco(), options_of(SMALL));
    eq_result r;
    ASSERT_TRUE(job.finish(&r));
    EXPECT_TRUE(r.feasible) << r.why;
    EXPECT_LE(r.f_after, r.f_before);
    EXPECT_FALSE(job.running());
    posts.run_all();
    EXPECT_TRUE(got.results.empty());
    EXPECT_FALSE(job.finish(&r)) << "taken once";
}

// The report's JSON states the options it ran with; the command's are the same.
TEST(StudioEqualiseCommand, TheReportsWordsGiveTheReportsOptions)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--max-evals", "3"},
        {"--vary", "es,tm", "--bounds", "es=760:790", "--targets", "25,50", "--max-evals", "3"},
        {"--vary", "cs", "--hold-lead", "--lead-weight", "2.5", "--lead-spread-weight", "0",
         "--targets", "30", "--max-evals", "3", "--exhaust-lap", "1.5"},
        {"--vary", "cs,es", "--bounds", "cs=490:510,es=770:780", "--hold-lead", "--lead-tolerance",
         "0.2", "--max-evals", "3", "--targets", "25", "--max-arm", "30"},
    };
    for (const auto& words : cases) {
        SCOPED_TRACE(shown(words));
        std::vector<std::string> args = {"equalise", "--json"};
        args.insert(args.end(), words.begin(), words.end());
        const tool_run run = run_report(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const nlohmann::json j = nlohmann::json::parse(run.out);
        const eq_options o = options_of(words);
        EXPECT_EQ(j["targets"].get<std::vector<double>>(), o.targets);
        EXPECT_EQ(j["lead_weight"].get<double>(), o.lead_weight);
        EXPECT_EQ(j["lead_spread_weight"].get<double>(), o.lead_spread_weight);
        EXPECT_EQ(j["hold_lead"].get<bool>(), o.hold_lead);
        if (o.hold_lead) {
            EXPECT_EQ(j["lead_tolerance"].get<double>(), o.lead_tolerance);
        }
        EXPECT_EQ(j["exhaust_lap"].get<double>(), o.exlap);
        ASSERT_EQ(j["bounds"].size(), o.vary.size());
        for (std::size_t k = 0; k < o.vary.size(); k++) {
            const nlohmann::json& b = j["bounds"][dimension_at(o.vary[k]).name];
            EXPECT_EQ(b["lower"].get<double>(), o.lower[k]) << dimension_at(o.vary[k]).name;
            EXPECT_EQ(b["upper"].get<double>(), o.upper[k]) << dimension_at(o.vary[k]).name;
        }
        EXPECT_EQ(o.max_evals, 3);
    }
    // The names before the options are --vary's.
    const eq_options named = options_of({"es", "tm", "--targets", "25"});
    const eq_options listed = options_of({"--vary", "es,tm", "--targets", "25"});
    EXPECT_EQ(named.vary, listed.vary);
    EXPECT_EQ(named.lower, listed.lower);
    EXPECT_EQ(options_of({"es,tm"}).vary, listed.vary);
}

// Refused by both, nothing run; where the reason is the shared rules', in the same words.
TEST(StudioEqualiseCommand, RefusesWhatTheReportRefuses)
{
    const struct {
        std::vector<std::string> words;
        bool same_words;
    } cases[] = {
        {{"--vary", "es,zz"}, true},
        {{"--vary", "es", "--bounds", "es=1:2"}, true},
        {{"--vary", "es", "--bounds", "es=800:700"}, true},
        {{"--vary", "es", "--bounds", "tm=300:400"}, true},
        {{"--vary", "es", "--bounds", "es=700:800,es=760:790"}, true},
        {{"--vary", "dd1"}, true},
        {{"--vary", "es,tm,es"}, true},
        {{"--targets", "0"}, false},
        {{"--targets", "25,100"}, false},
        {{"--lead-weight", "-1"}, false},
        {{"--lead-weight", "0x10"}, false},
        {{"--lead-spread-weight", "-2"}, false},
        {{"--lead-tolerance", "0.1"}, false},
        {{"--hold-lead", "--lead-tolerance", "-0.1"}, false},
        {{"--max-evals", "2"}, false},
        {{"--max-evals", "many"}, false},
        {{"--max-arm", "0"}, false},
        {{"--frobnicate"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(shown(c.words));
        std::vector<std::string> args = {"equalise"};
        args.insert(args.end(), c.words.begin(), c.words.end());
        const tool_run run = run_report(args);
        EXPECT_EQ(run.status, 2) << run.err;
        eq_options o{};
        std::string why;
        EXPECT_FALSE(equalise_command_options(c.words, builtin_loco(), &o, &why));
        EXPECT_FALSE(why.empty());
        if (c.same_words) {
            EXPECT_EQ(run.err, "walschaerts-report: " + why + "\n");
        }
    }
}

} // namespace
