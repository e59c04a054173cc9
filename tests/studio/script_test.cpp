// walschaerts-studio run by a script as a user runs it (--script, --state-out,
// --quit, offscreen): the commands edit, undo, redo, export and save, and the
// state says what they did; the exports are the very files walschaerts-report
// writes for the same loco; a refused line names itself and ends the run.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "model/loco.h"
#include "model/record.h"
#include "tests/support/files.h"
#include "tests/support/tool_run.h"

namespace
{

tool_run run_studio(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{STUDIO_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv);
}

// Edits, undo and redo, the exports, a save: the state and the files.
TEST(StudioScript, CommandsEditExportAndSave)
{
    temp_cwd dir;
    spit("run.txt", "# a design session\n"
                    "es 780\n"
                    "\n"
                    "lap 30\n"
                    "  undo\n"
                    "redo\n"
                    "undo\n"
                    "angle 12.5\n"
                    "crank 90\n"
                    "export table table.csv\n"
                    "export notch notch.svg\n"
                    "export valve valve.png\n"
                    "save Script_1\n"
                    "kind piston\n");
    spit("start.loco", format_record(builtin_loco()));
    const tool_run run = run_studio(
        {"--loco", "start.loco", "--script", "run.txt", "--state-out", "state.json", "--quit"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto state = nlohmann::json::parse(slurp("state.json"));
    EXPECT_EQ(state["loco"]["es"], 780);
    EXPECT_EQ(state["loco"]["lap"], builtin_loco().lap);
    EXPECT_EQ(state["loco"]["valve"], "piston");
    EXPECT_EQ(state["loco"]["title"], "Script_1");
    EXPECT_EQ(state["angle"], 12.5);
    EXPECT_EQ(state["crank"], 90);
    EXPECT_EQ(state["modified"], true); // kind piston came after the save
    EXPECT_EQ(state["undo_depth"], 2);  // es, kind (lap undone, then dropped by kind)
    EXPECT_EQ(state["saved_record"], 1);
    EXPECT_EQ(state["stale"], false);
    EXPECT_TRUE(state["design_fault"].is_null());
    EXPECT_EQ(state["events"]["front"]["angle"], 12.5);

    // the saved record is the design as it stood, under its title
    const tool_run list = run_report({"list", "--file", "vorndata"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("Script_1"), std::string::npos) << list.out;

    // the report, given the same loco, writes the same bytes
    locodata edited = builtin_loco();
    edited.es = 780;
    spit("edited.loco", format_record(edited));
    const tool_run csv = run_report(
        {"notch", "--csv", "--loco", "edited.loco", "--from", "-40", "--to", "40", "--step", "1"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(slurp("table.csv"), csv.out);
    const std::vector<std::vector<std::string>> plots = {
        {"plot", "notch", "--loco", "edited.loco", "--from", "-40", "--to", "40", "--step", "1",
         "--out", "report-notch.svg"},
        {"plot", "valve", "--loco", "edited.loco", "--angle", "12.5", "--out", "report-valve.png"},
    };
    const char* const mine[] = {"notch.svg", "valve.png"};
    for (std::size_t i = 0; i < plots.size(); i++) {
        const tool_run p = run_report(plots[i]);
        ASSERT_EQ(p.status, 0) << p.err;
        const std::string theirs = plots[i].back();
        EXPECT_FALSE(slurp(mine[i]).empty()) << mine[i];
        EXPECT_TRUE(slurp(mine[i]) == slurp(theirs.c_str()))
            << mine[i] << " differs from " << theirs;
    }
}

// A script's equalise ends before its next line and lands as one step: the
// same design the report's equalise gives for the same words.
TEST(StudioScript, EqualiseIsTheReportsAndOneStep)
{
    temp_cwd dir;
    spit("run.txt", "equalise es,eg --max-evals 30\nangle 10\n");
    const tool_run run = run_studio({"--script", "run.txt", "--state-out", "state.json", "--quit"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto state = nlohmann::json::parse(slurp("state.json"));
    const tool_run eq = run_report({"equalise", "--vary", "es,eg", "--max-evals", "30", "--json"});
    ASSERT_EQ(eq.status, 0) << eq.err;
    const auto report = nlohmann::json::parse(eq.out);
    EXPECT_EQ(state["loco"]["es"], report["changed"]["es"]["new"]);
    EXPECT_EQ(state["loco"]["eg"], report["changed"]["eg"]["new"]);
    EXPECT_NE(state["loco"]["es"], builtin_loco().es);
    EXPECT_EQ(state["undo_depth"], 1);
    EXPECT_EQ(state["angle"], 10);
}

struct bad_script {
    const char* text;
    const char* said; // in the error output
};

// A refused line: its file and line and the reason on standard error, status
// 2, no state written, and nothing after it run.
TEST(StudioScript, ARefusedLineNamesItselfAndEndsTheRun)
{
    const bad_script cases[] = {
        {"es 780\n# fine so far\nes abc\nexport table t.csv\n",
         "bad.txt:3: es: abc is not a number"},
        {"frobnicate\nexport table t.csv\n", "bad.txt:1: unknown command frobnicate"},
        {"undo\nexport table t.csv\n", "bad.txt:1: nothing to undo"},
        {"ab -5\nexport table t.csv\n", "bad.txt:1: ab must be"},
        {"export gear g.txt\nexport table t.csv\n", "bad.txt:1: export gear writes"},
    };
    for (const bad_script& c : cases) {
        SCOPED_TRACE(c.text);
        temp_cwd dir;
        spit("bad.txt", c.text);
        spit("start.loco", format_record(builtin_loco()));
        const tool_run run = run_studio(
            {"--loco", "start.loco", "--script", "bad.txt", "--state-out", "state.json", "--quit"});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_FALSE(exists("state.json"));
        EXPECT_FALSE(exists("t.csv"));
    }
}

} // namespace
