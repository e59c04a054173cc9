// walschaerts-report plot run as a user runs it: every kind writes a file that
// its reader takes, with the curves, bands, markers and labels asked for; one
// stored image of the gear; and bad input refused in words with status 2.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "model/loco.h"
#include "study/core.h"
#include "study/notch.h"
#include "tests/support/files.h"
#include "tests/support/tool_run.h"

namespace
{

// --- helpers ---

// A fresh empty directory of this test's own.
std::string fresh_dir(const std::string& name)
{
    const std::string dir =
        testing::TempDir() + "plot_run." + std::to_string(::getpid()) + "." + name;
    std::filesystem::remove_all(dir);
    ::mkdir(dir.c_str(), 0755);
    return dir;
}

tool_run plot(std::vector<std::string> args)
{
    args.insert(args.begin(), "plot");
    return run_report(args);
}

// The drawn paths of an SVG (not the glyph outlines), as the XML parser
// serialises them: each one's style and the number of its line-to and
// move-to commands.
struct svg_path {
    std::string style;
    int lines, moves;
};

std::vector<svg_path> svg_paths(const std::string& file)
{
    const tool_run r =
        run_program({"xmllint", "--xpath",
                     "//*[local-name()='path'][not(ancestor::*[local-name()='symbol'])]", file});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<svg_path> out;
    for (std::size_t at = r.out.find("<path"); at != std::string::npos;
         at = r.out.find("<path", at + 1)) {
        const std::size_t end = r.out.find("/>", at);
        const std::string el = r.out.substr(at, end - at);
        svg_path p{"", 0, 0};
        const std::size_t st = el.find("style=\"");
        if (st != std::string::npos)
            p.style = el.substr(st + 7, el.find('"', st + 7) - st - 7);
        const std::size_t d = el.find(" d=\"");
        for (std::size_t i = d + 4; d != std::string::npos && i < el.size() && el[i] != '"'; i++) {
            p.lines += el[i] == 'L';
            p.moves += el[i] == 'M';
        }
        out.push_back(p);
    }
    return out;
}

// Curves are long stroked polylines (grid, frame, lap lines and legend
// samples have a few segments); markers have a white rim; a set of pins is
// one white-filled path of many small figures; bands are filled rectangles in the band's grey.
constexpr int CURVE_SEGMENTS = 40;
int curves(const std::vector<svg_path>& ps)
{
    return static_cast<int>(std::count_if(ps.begin(), ps.end(), [](const svg_path& p) {
        return p.style.find("fill:none") != std::string::npos && p.lines >= CURVE_SEGMENTS;
    }));
}
int markers(const std::vector<svg_path>& ps)
{
    return static_cast<int>(std::count_if(ps.begin(), ps.end(), [](const svg_path& p) {
        return p.style.find("stroke:rgb(100%,100%,100%)") != std::string::npos;
    }));
}
int pin_sets(const std::vector<svg_path>& ps)
{
    return static_cast<int>(std::count_if(ps.begin(), ps.end(), [](const svg_path& p) {
        return p.style.find("fill:rgb(100%,100%,100%)") != std::string::npos && p.moves >= 10;
    }));
}
int bands(const std::vector<svg_path>& ps)
{
    return static_cast<int>(std::count_if(ps.begin(), ps.end(), [](const svg_path& p) {
        return p.style.find("fill:rgb(85%,85%,85%)") != std::string::npos;
    }));
}

// Each drawn text is one group of glyphs.
int svg_texts(const std::string& file)
{
    const tool_run r = run_program(
        {"xmllint", "--xpath", "count(//*[local-name()='g'][*[local-name()='use']])", file});
    EXPECT_EQ(r.status, 0) << r.err;
    return std::atoi(r.out.c_str());
}

struct image {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
};

// The PNG decoded by libpng; w = 0 when it cannot be read.
image read_png(const std::string& file)
{
    image im;
    png_image pi{};
    pi.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&pi, file.c_str()))
        return im;
    pi.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> buf(PNG_IMAGE_SIZE(pi));
    if (!png_image_finish_read(&pi, nullptr, buf.data(), 0, nullptr)) {
        png_image_free(&pi);
        return im;
    }
    im.w = static_cast<int>(pi.width);
    im.h = static_cast<int>(pi.height);
    im.rgba = std::move(buf);
    return im;
}

// The study the tool makes of the built-in loco, to know which angles assemble.
std::unique_ptr<study_gear> builtin_study()
{
    auto sg = std::make_unique<study_gear>();
    EXPECT_TRUE(study_open(*sg, builtin_loco(), 1));
    return sg;
}

bool assembles(study_gear& sg, double w)
{
    auto rev = std::make_unique<revolution>();
    return study_revolution(sg, w, *rev);
}

constexpr double UNASSEMBLED_W = -35; // lift-arm angle the built-in loco cannot take

// --- every kind as SVG ---

// One curve per angle that assembles and one legend line each; the angle
// that does not is left out with a note and the run still succeeds.
TEST(PlotSvg, OvalsDrawOneCurveAndOneLegendLinePerAssembledAngle)
{
    auto sg = builtin_study();
    ASSERT_FALSE(assembles(*sg, UNASSEMBLED_W));
    const std::string dir = fresh_dir("ovals");
    const tool_run two = plot({"ovals", "--angles", "20,-20", "--out", dir + "/two.svg"});
    ASSERT_EQ(two.status, 0) << two.err;
    const tool_run four = plot({"ovals", "--angles", "20,-20,10,-35", "--out", dir + "/four.svg"});
    ASSERT_EQ(four.status, 0) << four.err;
    EXPECT_NE(four.err.find("lift-arm angle -35 left out"), std::string::npos) << four.err;
    for (const char* f : {"/two.svg", "/four.svg"})
        EXPECT_EQ(run_program({"xmllint", "--noout", dir + f}).status, 0) << f;
    EXPECT_EQ(curves(svg_paths(dir + "/two.svg")), 2);
    EXPECT_EQ(curves(svg_paths(dir + "/four.svg")), 3);
    // the same axes (20 and -20 bound both), so only the legend adds text
    EXPECT_EQ(svg_texts(dir + "/four.svg"), svg_texts(dir + "/two.svg") + 1);
}

// Front and back curves in each of the three charts; the unassembled angles
// a shaded band in each, present only when the range reaches them.
TEST(PlotSvg, NotchShadesTheAnglesThatDoNotAssemble)
{
    auto sg = builtin_study();
    ASSERT_FALSE(assembles(*sg, -40));
    ASSERT_TRUE(assembles(*sg, -30));
    const std::string dir = fresh_dir("notch");
    const tool_run wide =
        plot({"notch", "--from", "-40", "--to", "40", "--step", "0.5", "--out", dir + "/w.svg"});
    ASSERT_EQ(wide.status, 0) << wide.err;
    const tool_run inner = plot({"notch", "--out", dir + "/i.svg"}); // -30..30: all assemble
    ASSERT_EQ(inner.status, 0) << inner.err;
    const auto w = svg_paths(dir + "/w.svg"), i = svg_paths(dir + "/i.svg");
    EXPECT_EQ(curves(w), 6);
    EXPECT_EQ(bands(w), 3 + 1); // and the legend's swatch
    EXPECT_EQ(curves(i), 6);
    EXPECT_EQ(bands(i), 0);
}

// The motion and its harmonic equivalent; a marker for every event the notch
// study finds at that angle.
TEST(PlotSvg, ValveMarksEveryEventOfBothEnds)
{
    for (double w : {20.0, -12.5}) {
        auto sg = builtin_study();
        auto rev = std::make_unique<revolution>();
        notch_result res;
        notch_at(*sg, w, 2, *rev, res);
        ASSERT_TRUE(res.solved);
        int found = 0;
        for (const end_events& e : res.end)
            found += e.admission.found + e.cutoff.found + e.release.found + e.compression.found;
        const std::string dir = fresh_dir("valve");
        const std::string file = dir + "/v.svg";
        const tool_run r =
            plot({"valve", "--angle", std::to_string(w), "--exhaust-lap", "2", "--out", file});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto ps = svg_paths(file);
        EXPECT_EQ(curves(ps), 2) << w;
        EXPECT_EQ(markers(ps), found) << w;
    }
}

// Each further crank angle draws the linkage once more.
TEST(PlotSvg, GearDrawsTheLinkageOncePerCrankAngle)
{
    const std::string dir = fresh_dir("gear");
    const tool_run one = plot({"gear", "--angle", "20", "--crank", "30", "--out", dir + "/1.svg"});
    ASSERT_EQ(one.status, 0) << one.err;
    const tool_run three = plot({"gear", "--angle", "20", "--crank", "30", "--crank", "90",
                                 "--crank", "150", "--out", dir + "/3.svg"});
    ASSERT_EQ(three.status, 0) << three.err;
    // pins and the link's slot once per position
    const auto one_p = svg_paths(dir + "/1.svg"), three_p = svg_paths(dir + "/3.svg");
    EXPECT_EQ(pin_sets(one_p), 1);
    EXPECT_EQ(pin_sets(three_p), 3);
    EXPECT_EQ(curves(one_p), 1);
    EXPECT_EQ(curves(three_p), 3);
}

// --- PNG size and PDF pages ---

struct size_case {
    const char* name;
    std::vector<std::string> args;
    int w, h;
};

class PlotPng : public testing::TestWithParam<size_case>
{
};
void PrintTo(const size_case& c, std::ostream* os)
{
    *os << c.name;
}

TEST_P(PlotPng, HasTheSizeAskedFor)
{
    const size_case& c = GetParam();
    const std::string file = fresh_dir(c.name) + "/p.png";
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--out", file});
    const tool_run r = plot(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const image im = read_png(file);
    EXPECT_EQ(im.w, c.w);
    EXPECT_EQ(im.h, c.h);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PlotPng,
    testing::Values(
        size_case{
            "ovals", {"ovals", "--angles", "15", "--width", "640", "--height", "480"}, 640, 480},
        size_case{"notch", {"notch", "--width", "1000", "--height", "300"}, 1000, 300},
        size_case{
            "valve", {"valve", "--angle", "10", "--width", "300", "--height", "1000"}, 300, 1000},
        size_case{"gear", {"gear", "--angle", "10"}, 1200, 850}),
    [](const testing::TestParamInfo<size_case>& i) { return i.param.name; });

// Every kind as PDF: one A4 landscape page that poppler renders.
TEST(PlotPdf, EveryKindRendersAsOneLandscapePage)
{
    const std::vector<std::vector<std::string>> kinds = {{"ovals", "--angles", "0,20"},
                                                         {"notch"},
                                                         {"valve", "--angle", "20"},
                                                         {"gear", "--angle", "20"}};
    for (const auto& k : kinds) {
        const std::string dir = fresh_dir("pdf");
        std::vector<std::string> args = k;
        args.insert(args.end(), {"--out", dir + "/p.pdf"});
        const tool_run r = plot(args);
        ASSERT_EQ(r.status, 0) << k[0] << ": " << r.err;
        const tool_run pp =
            run_program({"pdftoppm", "-png", "-r", "20", dir + "/p.pdf", dir + "/page"});
        ASSERT_EQ(pp.status, 0) << k[0] << ": " << pp.err;
        const image im = read_png(dir + "/page-1.png");
        EXPECT_GT(im.w, im.h) << k[0];
        EXPECT_EQ(read_png(dir + "/page-2.png").w, 0) << k[0] << ": one page only";
    }
}

// --- stored image ---

// The gear is deterministic: pixels compared exactly with the stored image.
TEST(PlotGolden, GearMatchesTheStoredImage)
{
    const std::string file = fresh_dir("golden") + "/gear.png";
    const tool_run r = plot({"gear", "--angle", "20", "--crank", "30", "--crank", "120", "--width",
                             "480", "--height", "340", "--out", file});
    ASSERT_EQ(r.status, 0) << r.err;
    const image want = read_png(std::string(GOLDEN_DIR) + "/gear-480.png");
    const image got = read_png(file);
    ASSERT_GT(want.w, 0) << "stored image missing";
    long differ = 0;
    if (got.w == want.w && got.h == want.h)
        for (std::size_t i = 0; i < got.rgba.size(); i++)
            differ += got.rgba[i] != want.rgba[i];
    if (got.w != want.w || got.h != want.h || differ != 0) {
        const std::string keep = std::string(ACTUAL_DIR) + "/gear-480.actual.png";
        std::ifstream src(file, std::ios::binary);
        std::ofstream dst(keep, std::ios::binary);
        dst << src.rdbuf();
        FAIL() << differ << " bytes differ (size " << got.w << "x" << got.h << " against " << want.w
               << "x" << want.h << "); the image drawn is in " << keep;
    }
}

// --- refusals ---

struct bad_case {
    const char* name;
    std::vector<std::string> args; // "@" stands for the test's directory
    const char* says;              // part of the one line on standard error
    bool fault_text;               // the line also holds the gear's own fault text
};

class PlotRefuses : public testing::TestWithParam<bad_case>
{
};
void PrintTo(const bad_case& c, std::ostream* os)
{
    *os << c.name;
}

TEST_P(PlotRefuses, InWordsWithStatusTwoAndNoFile)
{
    const bad_case& c = GetParam();
    const std::string dir = fresh_dir(c.name);
    // a regular file, and a directory with a plot's name, to write through and over
    std::ofstream(dir + "/file") << "x";
    ::mkdir((dir + "/taken.png").c_str(), 0755);
    std::vector<std::string> args;
    for (std::string a : c.args) {
        if (a.find('@') != std::string::npos)
            a.replace(a.find('@'), 1, dir);
        args.push_back(a);
    }
    const tool_run r = plot(args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    if (c.fault_text) {
        auto sg = builtin_study();
        auto rev = std::make_unique<revolution>();
        ASSERT_FALSE(study_revolution(*sg, UNASSEMBLED_W, *rev));
        char why[256];
        study_fault_text(sg->g.fault, why, sizeof why);
        // the reason as the study words it (the crank angle may differ for gear)
        const std::string reason(sg->g.fault.reason, std::strcspn(sg->g.fault.reason, "\n"));
        EXPECT_NE(r.err.find(reason), std::string::npos) << r.err << " lacks " << why;
    }
    EXPECT_EQ(dir_names(dir), (std::vector<std::string>{"file", "taken.png"}))
        << "a file was left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlotRefuses,
    testing::Values(
        bad_case{
            "jpg", {"ovals", "--angles", "10", "--out", "@/x.jpg"}, ".svg, .pdf and .png", false},
        bad_case{"none", {"gear", "--angle", "10", "--out", "@/plot"}, "unknown extension", false},
        bad_case{"missing_dir",
                 {"valve", "--angle", "10", "--out", "@/no/such/x.svg"},
                 "No such file or directory",
                 false},
        bad_case{"through_file", {"notch", "--out", "@/file/x.pdf"}, "Not a directory", false},
        bad_case{
            "over_dir", {"gear", "--angle", "10", "--out", "@/taken.png"}, "is a directory", false},
        bad_case{"valve_w",
                 {"valve", "--angle", "-35", "--out", "@/v.svg"},
                 "cannot be assembled at lift-arm angle -35",
                 true},
        bad_case{"too_many",
                 {"notch", "--from", "-40", "--to", "40", "--step", "0.005", "--out", "@/n.svg"},
                 "give more than 10000 angles",
                 false},
        bad_case{"backwards",
                 {"notch", "--from", "10", "--to", "-10", "--out", "@/n.svg"},
                 "--to must be more than --from",
                 false},
        bad_case{"gear_w",
                 {"gear", "--angle", "-35", "--crank", "-239", "--out", "@/g.png"},
                 "cannot be assembled at lift-arm angle -35",
                 true}),
    [](const testing::TestParamInfo<bad_case>& i) { return i.param.name; });

// No angle of the list assembles: nothing to draw, no file, status 1 as the
// notch study has when no angle solves.
TEST(PlotRefuses, OvalsWithNoAngleThatAssembles)
{
    const std::string dir = fresh_dir("ovals_none");
    const tool_run r = plot({"ovals", "--angles", "-35,-38", "--out", dir + "/o.svg"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no lift-arm angle of the list can be assembled"), std::string::npos)
        << r.err;
    EXPECT_TRUE(dir_names(dir).empty());
}

} // namespace
