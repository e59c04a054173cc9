// A page killed while it is written leaves nothing under the target's name,
// and a named temporary that a killed page left is removed by the next page
// for the same target, while files that only look like one stay.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plot/page.h"
#include "tests/support/files.h"

namespace
{

// --- helpers ---

std::string fresh_dir(const std::string& name)
{
    const std::string dir = testing::TempDir() + "page." + std::to_string(::getpid()) + "." + name;
    std::filesystem::remove_all(dir);
    ::mkdir(dir.c_str(), 0755);
    return dir;
}

page_step kill_at = page_step::write;

// Seam: the process dies at the first step of the kind asked for.
void die_at(page_step s)
{
    if (s == kill_at)
        ::raise(SIGKILL);
}

// A small drawing, written whole unless a seam ends the process first.
bool draw_page(const std::string& path, plot_format fmt, const page_seam& seam)
{
    plot_page pg;
    pg.seam = seam;
    std::string why;
    if (!pg.open(path, fmt, 300, 200, &why))
        return false;
    cairo_set_source_rgb(pg.cr, 0, 0, 0);
    cairo_move_to(pg.cr, 10, 10);
    cairo_line_to(pg.cr, 200, 150);
    cairo_stroke(pg.cr);
    return pg.close(&why);
}

// The names in dir that start with a dot and hold `.new-`: what a killed
// page can leave.
std::vector<std::string> leftovers(const std::string& dir)
{
    std::vector<std::string> out;
    for (const std::string& n : dir_names(dir))
        if (n[0] == '.' && n.find(".new-") != std::string::npos)
            out.push_back(n);
    return out;
}

struct kill_case {
    const char* name;
    plot_format fmt;
    bool named_only; // as on a file system without unnamed files
    page_step step;
    int left; // named temporaries the kill leaves
};

class PlotPageKilled : public testing::TestWithParam<kill_case>
{
};
void PrintTo(const kill_case& c, std::ostream* os)
{
    *os << c.name;
}

// --- tests ---

// The killed page leaves no file under the target's name and, while the file
// is unnamed, nothing at all; the next page for the same target removes what
// a kill left and leaves the files that are not its own.
TEST_P(PlotPageKilled, LeavesNothingTheNextPageDoesNotRemove)
{
    const kill_case& c = GetParam();
    const std::string dir = fresh_dir(c.name);
    const std::string ext = c.fmt == plot_format::png ? "png" : "svg";
    const std::string target = dir + "/p." + ext;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        kill_at = c.step;
        draw_page(target, c.fmt, {c.named_only, die_at});
        ::_exit(0); // not reached: the seam kills the process
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the seam was not reached";
    const std::vector<std::string> left = leftovers(dir);
    EXPECT_EQ(static_cast<int>(left.size()), c.left);
    EXPECT_FALSE(exists(target.c_str()));

    // Look-alikes that are not a page's temporaries of this target: other
    // lengths, another target, not hidden, not a regular file, and one that a
    // live page holds.
    const std::string pre = dir + "/.p." + ext + ".new-";
    const std::vector<std::string> others = {pre + "keep", pre + "abcdefg",
                                             dir + "/.q." + ext + ".new-abcdef",
                                             dir + "/p." + ext + ".new-abcdef"};
    for (const std::string& f : others)
        std::ofstream(f) << "x";
    ::mkdir((pre + "dir123").c_str(), 0755);
    std::ofstream(pre + "LIVE42") << "x";
    const int held = ::open((pre + "LIVE42").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    ASSERT_TRUE(draw_page(target, c.fmt, {c.named_only, nullptr}));
    ::close(held);
    EXPECT_TRUE(exists(target.c_str()));
    for (const std::string& n : left)
        EXPECT_FALSE(exists((dir + "/" + n).c_str())) << n << " was left for good";
    for (const std::string& f : others)
        EXPECT_TRUE(exists(f.c_str())) << f << " is not ours to remove";
    EXPECT_TRUE(exists((pre + "dir123").c_str()));
    EXPECT_TRUE(exists((pre + "LIVE42").c_str())) << "a live page's temporary was removed";
    std::vector<std::string> want = {".p." + ext + ".new-LIVE42", ".p." + ext + ".new-abcdefg",
                                     ".p." + ext + ".new-dir123", ".p." + ext + ".new-keep",
                                     ".q." + ext + ".new-abcdef"};
    EXPECT_EQ(leftovers(dir), want);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, PlotPageKilled,
    testing::Values(kill_case{"png_writing", plot_format::png, false, page_step::write, 0},
                    kill_case{"svg_writing", plot_format::svg, false, page_step::write, 0},
                    kill_case{"png_renaming", plot_format::png, false, page_step::rename, 1},
                    kill_case{"named_writing", plot_format::png, true, page_step::write, 1},
                    kill_case{"named_renaming", plot_format::svg, true, page_step::rename, 1}),
    [](const testing::TestParamInfo<kill_case>& i) { return i.param.name; });

// Written whole, a page is under its name with the mode any new file gets,
// and no temporary is left beside it, unnamed or named.
TEST(PlotPage, WrittenWholeLeavesOnlyTheFile)
{
    for (bool named_only : {false, true}) {
        const std::string dir = fresh_dir(named_only ? "whole_named" : "whole");
        const mode_t mask = ::umask(022);
        ASSERT_TRUE(draw_page(dir + "/p.png", plot_format::png, {named_only, nullptr}));
        ::umask(mask);
        EXPECT_EQ(dir_names(dir), std::vector<std::string>{"p.png"}) << named_only;
        struct stat st;
        ASSERT_EQ(::stat((dir + "/p.png").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0644u) << named_only;
    }
}

} // namespace
