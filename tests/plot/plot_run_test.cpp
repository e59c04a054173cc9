// walschaerts-report plot run as a user runs it: every kind writes a file that
// its reader takes, with the curves, bands, markers and labels asked for; one
// stored image of the gear; and bad input refused in words with status 2.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/loco.h"
#include "model/record.h"
#include "plot/plots.h"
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
    std::string d; // the path data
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
        svg_path p{"", 0, 0, ""};
        const std::size_t st = el.find("style=\"");
        if (st != std::string::npos)
            p.style = el.substr(st + 7, el.find('"', st + 7) - st - 7);
        const std::size_t d = el.find(" d=\"");
        if (d != std::string::npos)
            p.d = el.substr(d + 4, el.find('"', d + 4) - d - 4);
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

struct point {
    double x, y;
};

// The points a path of straight segments passes through, in order.
std::vector<point> path_points(const std::string& d)
{
    std::vector<point> out;
    std::size_t i = 0;
    while (i < d.size()) {
        if (d[i] == 'M' || d[i] == 'L') {
            char* end;
            const double x = std::strtod(d.c_str() + i + 1, &end);
            const double y = std::strtod(end, &end);
            out.push_back({x, y});
            i = static_cast<std::size_t>(end - d.c_str());
        } else {
            i++;
        }
    }
    return out;
}

// Where each glyph of the page's text is placed.
std::vector<point> glyph_places(const std::string& file)
{
    const tool_run r = run_program({"xmllint", "--xpath", "//*[local-name()='use']", file});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<point> out;
    for (std::size_t at = r.out.find("<use"); at != std::string::npos;
         at = r.out.find("<use", at + 1)) {
        const std::size_t x = r.out.find(" x=\"", at), y = r.out.find(" y=\"", at);
        out.push_back({std::atof(r.out.c_str() + x + 4), std::atof(r.out.c_str() + y + 4)});
    }
    return out;
}

// The text of a PDF as poppler extracts it.
std::string pdf_text(const std::string& file)
{
    const tool_run r = run_program({"pdftotext", file, "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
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
// How often `what` occurs in `text`.
int occurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

// A second loco, unlike the built-in one in its port and lever, in a loco file.
std::string other_loco_file(const std::string& dir)
{
    locodata rec = builtin_loco();
    std::snprintf(rec.name, NAME_LEN, "Narrower");
    rec.pw = 50;
    rec.es = 760;
    const std::string path = dir + "/other.loco";
    std::ofstream(path) << format_record(rec);
    return path;
}

// Each curve has its twin for the second loco, drawn dashed and thinner, and
// the legend names both locos for every curve.
TEST(PlotSvg, CompareDrawsTheSecondLocosCurvesDashedBesideTheFirsts)
{
    const std::string dir = fresh_dir("compare");
    const std::string other = other_loco_file(dir);
    const struct {
        std::vector<std::string> args;
        int curves;       // of one loco
        int first_legend; // entries of the first loco
        int more_legend;  // entries the second loco adds
    } cases[] = {
        {{"notch", "--from", "-25", "--to", "25"}, 6, 6 + 1, 6 + 1}, // and each its port width
        {{"ovals", "--angles", "20,-20,5"}, 3, 3 + 2, 3 + 1}, // the second's lap is the first's
    };
    for (const auto& c : cases) {
        std::vector<std::string> one = c.args, two = c.args;
        one.insert(one.end(), {"--out", dir + "/one.svg"});
        two.insert(two.end(), {"--out", dir + "/two.svg", "--compare-loco", other});
        const tool_run r1 = plot(one), r2 = plot(two);
        ASSERT_EQ(r1.status, 0) << r1.err;
        ASSERT_EQ(r2.status, 0) << r2.err;
        const auto p1 = svg_paths(dir + "/one.svg"), p2 = svg_paths(dir + "/two.svg");
        EXPECT_EQ(curves(p1), c.curves) << c.args[0];
        EXPECT_EQ(curves(p2), 2 * c.curves) << c.args[0];
        int dashed = 0;
        for (const svg_path& p : p2)
            dashed += p.style.find("fill:none") != std::string::npos && p.lines >= CURVE_SEGMENTS &&
                      p.style.find("stroke-dasharray") != std::string::npos;
        int dashed_alone = 0;
        for (const svg_path& p : p1)
            dashed_alone += p.style.find("fill:none") != std::string::npos &&
                            p.lines >= CURVE_SEGMENTS &&
                            p.style.find("stroke-dasharray") != std::string::npos;
        EXPECT_EQ(dashed, dashed_alone + c.curves) << c.args[0];
        // the legend, as poppler reads the PDF: every entry names its loco
        std::vector<std::string> pdf = two;
        pdf[pdf.size() - 3] = dir + "/two.pdf";
        ASSERT_EQ(plot(pdf).status, 0);
        const std::string text = pdf_text(dir + "/two.pdf");
        EXPECT_EQ(occurrences(text, ", Narrower"), c.more_legend) << text;
        EXPECT_EQ(occurrences(text, std::string(", ") + builtin_loco().name), c.first_legend)
            << text;
    }
    // a colour per angle: eight angles of two locos are refused, of one drawn
    const std::vector<std::string> eight = {"ovals", "--angles", "1,2,3,4,5,6,7,8", "--out",
                                            dir + "/eight.svg"};
    std::vector<std::string> compared = eight;
    compared.insert(compared.end(), {"--compare-loco", other});
    const tool_run refused = plot(compared);
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_NE(refused.err.find("at most 7 lift-arm angles"), std::string::npos) << refused.err;
    EXPECT_EQ(plot(eight).status, 0);
}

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

// The most angles an oval plot takes: a curve of its own style for each, and
// every legend line on the page; one more angle is refused in words.
TEST(PlotSvg, OvalsKeepTheMostAnglesApartAndTheirLegendOnThePage)
{
    std::string list;
    for (int i = 0; i < OVALS_MAX; i++) // -30 to 30: all assemble
        list += (i > 0 ? "," : "") + std::to_string(-30 + 60.0 * i / (OVALS_MAX - 1));
    const std::string dir = fresh_dir("ovals_most");
    const tool_run r = plot({"ovals", "--angles", list, "--out", dir + "/o.svg"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto ps = svg_paths(dir + "/o.svg");
    std::set<std::string> styles;
    for (const svg_path& p : ps)
        if (p.style.find("fill:none") != std::string::npos && p.lines >= CURVE_SEGMENTS)
            styles.insert(p.style);
    EXPECT_EQ(curves(ps), OVALS_MAX);
    EXPECT_EQ(static_cast<int>(styles.size()), OVALS_MAX) << "two curves drawn alike";
    const std::vector<point> glyphs = glyph_places(dir + "/o.svg");
    ASSERT_FALSE(glyphs.empty());
    for (const point& g : glyphs) {
        EXPECT_TRUE(g.x >= 0 && g.x < 1200 && g.y > 0 && g.y <= 850)
            << "text at " << g.x << ", " << g.y << " is off the 1200 x 850 page";
    }

    const tool_run more = plot({"ovals", "--angles", list + ",31", "--out", dir + "/more.svg"});
    EXPECT_EQ(more.status, 2);
    EXPECT_NE(more.err.find("at most " + std::to_string(OVALS_MAX)), std::string::npos) << more.err;
    EXPECT_EQ(more.err.find('\n'), more.err.size() - 1) << "one line: " << more.err;
    EXPECT_EQ(dir_names(dir), std::vector<std::string>{"o.svg"});
    const tool_run help = plot({"ovals", "--help"});
    EXPECT_NE(help.out.find("at most " + std::to_string(OVALS_MAX)), std::string::npos) << help.out;
}

// The port's width is a line across the chart of the valve's travel past the
// lap, at its height on that chart's scale: where the travel runs above it,
// the valve overtravels the port.
TEST(PlotSvg, NotchDrawsThePortWidthOnTheTravelPastTheLap)
{
    const std::string dir = fresh_dir("notch_pw");
    const tool_run r = plot({"notch", "--out", dir + "/n.svg"}); // -30 to 30 by 1
    ASSERT_EQ(r.status, 0) << r.err;
    auto sg = builtin_study();
    const double pw = sg->g.loco.pw;
    // the travel past the lap of the front end, as the curve's data
    std::vector<double> travel;
    for (int w = -30; w <= 30; w++) {
        auto rev = std::make_unique<revolution>();
        notch_result res;
        notch_at(*sg, w, 0, *rev, res);
        ASSERT_TRUE(res.solved) << w;
        travel.push_back(res.end[0].port);
    }
    const auto ps = svg_paths(dir + "/n.svg");
    std::vector<const svg_path*> curve;
    for (const svg_path& p : ps)
        if (p.style.find("fill:none") != std::string::npos && p.lines >= CURVE_SEGMENTS)
            curve.push_back(&p);
    ASSERT_EQ(curve.size(), 6u); // cut-off, travel past the lap, lead; front and back each
    const std::vector<point> front = path_points(curve[2]->d);
    ASSERT_EQ(front.size(), travel.size());
    // the chart's scale from the curve's lowest and highest points, checked on every point
    const std::size_t lo = std::min_element(travel.begin(), travel.end()) - travel.begin();
    const std::size_t hi = std::max_element(travel.begin(), travel.end()) - travel.begin();
    ASSERT_GT(travel[hi] - travel[lo], 1);
    const double scale = (front[hi].y - front[lo].y) / (travel[hi] - travel[lo]);
    const auto page_y = [&](double v) { return front[lo].y + (v - travel[lo]) * scale; };
    constexpr double PLACE_TOL = 0.01; // drawing units
    for (std::size_t i = 0; i < front.size(); i++)
        ASSERT_NEAR(front[i].y, page_y(travel[i]), PLACE_TOL) << "not the front travel: " << i;
    int width_lines = 0;
    for (const svg_path& p : ps) {
        const std::vector<point> pts = path_points(p.d);
        if (p.moves == 1 && p.lines == 1 && std::fabs(pts[0].y - page_y(pw)) < PLACE_TOL &&
            std::fabs(pts[1].y - pts[0].y) < PLACE_TOL &&
            std::fabs(std::min(pts[0].x, pts[1].x) - front.front().x) < PLACE_TOL &&
            std::fabs(std::max(pts[0].x, pts[1].x) - front.back().x) < PLACE_TOL)
            width_lines++;
    }
    EXPECT_EQ(width_lines, 1) << "the port width " << pw << " drawn across the chart";

    ASSERT_EQ(plot({"notch", "--out", dir + "/n.pdf"}).status, 0);
    const std::string text = pdf_text(dir + "/n.pdf");
    EXPECT_NE(text.find("front valve travel past the lap"), std::string::npos) << text;
    EXPECT_NE(text.find("back valve travel past the lap"), std::string::npos) << text;
    char width[64];
    std::snprintf(width, sizeof width, "port width %g", pw);
    EXPECT_NE(text.find(width), std::string::npos) << text;
    EXPECT_EQ(text.find("port opening"), std::string::npos) << text;
}

// A crank angle that cannot be assembled: the gear drawn where it last
// assembles before it, the two members that cannot reach dashed red, and the
// user told in words; an angle a hundredth of a degree further on fails.
TEST(PlotSvg, GearThatCannotBeAssembledIsDrawnWhereItLastAssembles)
{
    const double w = -35, crank = 60; // the crank turns backwards: 120 comes before 60
    auto sg = builtin_study();
    double xg;
    ASSERT_FALSE(study_position(*sg, w, -crank, NAN, &xg));
    const std::string dir = fresh_dir("gear_back");
    const tool_run r = plot({"gear", "--angle", "-35", "--crank", "60", "--out", dir + "/g.svg"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    EXPECT_NE(r.err.find("crank angle 60 cannot be assembled at lift-arm angle -35"),
              std::string::npos)
        << r.err;
    const std::size_t at = r.err.find("drawn at crank angle ");
    ASSERT_NE(at, std::string::npos) << r.err;
    const double drawn = std::atof(r.err.c_str() + at + 21);
    EXPECT_GT(drawn, crank) << r.err;
    EXPECT_TRUE(study_position(*sg, w, -drawn, NAN, &xg)) << drawn;
    EXPECT_FALSE(study_position(*sg, w, -(drawn - 0.01), NAN, &xg)) << drawn << " is not the last";
    EXPECT_NE(r.err.find("the radius rod (e-m) and the lifting link (m-t)"), std::string::npos)
        << r.err;

    const auto ps = svg_paths(dir + "/g.svg");
    EXPECT_EQ(pin_sets(ps), 1);
    std::vector<const svg_path*> red;
    for (const svg_path& p : ps)
        if (p.style.find("stroke:rgb(80%,10%,10%)") != std::string::npos &&
            p.style.find("stroke-dasharray") != std::string::npos)
            red.push_back(&p);
    ASSERT_EQ(red.size(), 1u);
    ASSERT_EQ(red[0]->moves, 2);
    ASSERT_EQ(red[0]->lines, 2);
    // the radius rod e-h and the lifting link m-t, to the drawing's one scale
    const std::vector<point> seg = path_points(red[0]->d);
    const double rod = std::hypot(seg[1].x - seg[0].x, seg[1].y - seg[0].y);
    const double link = std::hypot(seg[3].x - seg[2].x, seg[3].y - seg[2].y);
    EXPECT_NEAR(rod / link, sg->g.loco.eh / sg->g.loco.tm, 1e-3);

    ASSERT_EQ(plot({"gear", "--angle", "-35", "--crank", "60", "--out", dir + "/g.pdf"}).status, 0);
    const std::string text = pdf_text(dir + "/g.pdf");
    EXPECT_NE(text.find("crank angle 60\u00b0 cannot be assembled"), std::string::npos) << text;
    EXPECT_NE(text.find("set points too far apart"), std::string::npos) << text;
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

// The exhaust lap in the valve plot's legend and the notch plot's subtitle:
// a negative lap is a clearance, named by its size.
struct words_case {
    const char* name;
    std::vector<std::string> args;
    const char* says;
    const char* never;
};

class PlotWords : public testing::TestWithParam<words_case>
{
};
void PrintTo(const words_case& c, std::ostream* os)
{
    *os << c.name;
}

TEST_P(PlotWords, SayTheExhaustLapAsABuilderNamesIt)
{
    const words_case& c = GetParam();
    const std::string file = fresh_dir(c.name) + "/p.pdf";
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--out", file});
    const tool_run r = plot(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = pdf_text(file);
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_EQ(text.find(c.never), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlotWords,
    testing::Values(words_case{"valve_lap",
                               {"valve", "--angle", "20", "--exhaust-lap", "2"},
                               "exhaust lap \u00b12",
                               "clearance"},
                    words_case{"valve_clearance",
                               {"valve", "--angle", "20", "--exhaust-lap", "-2"},
                               "exhaust clearance 2",
                               "\u00b1-"},
                    words_case{"valve_none",
                               {"valve", "--angle", "20", "--exhaust-lap", "0"},
                               "exhaust lap \u00b10",
                               "clearance"},
                    words_case{"notch_clearance",
                               {"notch", "--exhaust-lap", "-1.5"},
                               "exhaust clearance 1.5",
                               "exhaust lap"}),
    [](const testing::TestParamInfo<words_case>& i) { return i.param.name; });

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
                 {"gear", "--angle", "-60", "--crank", "-239", "--out", "@/g.png"},
                 "cannot be assembled at lift-arm angle -60 at any crank angle",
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
