/*
 * Draws a simulation report as one picture: two balance panels side by side, a bar chart of cash
 * per event below them and a title strip on top. plotReport checks the target, opens a PLplot
 * stream and calls the panels, which work through PLplot's global state (colour, character size,
 * line width, viewport), so each helper depends on what ran before it. A panel sets its viewport,
 * frame() sets the window and axes inside it, and the data follows in window coordinates.
 */
#include "Plot.h"

#include <plplot.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace economy {

namespace {

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Palette entries (PLplot's colour map 0).
enum Colour { BACKGROUND = 0, INK = 1, GRID = 2, PP_BAND = 3, PP_LINE = 4, AM_BAND = 5, AM_LINE = 6 };

void palette() {
    plscol0(BACKGROUND, 255, 255, 255);
    plscol0(INK, 40, 44, 52);
    plscol0(GRID, 210, 214, 222);
    plscol0(PP_BAND, 176, 205, 247);
    plscol0(PP_LINE, 26, 79, 168);
    plscol0(AM_BAND, 255, 214, 153);
    plscol0(AM_LINE, 204, 110, 0);
}

// Needs the viewport set beforehand by plvpor. The grid is drawn before the axes so that the ink
// lies on top of it.
void frame(double xmin, double xmax, double ymin, double ymax, const char* xlabel, const char* ylabel, const char* title,
           const char* xopt = "bcnst") {
    plcol0(INK);
    plwind(xmin, xmax, ymin, ymax);
    plcol0(GRID);
    plbox("g", 0, 0, "g", 0, 0);
    plcol0(INK);
    plbox(xopt, 0, 0, "bcnstv", 0, 0);
    pllab(xlabel, ylabel, title);
}

// p10..p90 band and the p50 line of one currency's balances.
void balancePanel(const CurrencyFigures& f, Colour band, Colour line, double x0, double x1) {
    const size_t n = f.balanceByDay.size();
    plvpor(x0, x1, 0.55, 0.86);
    double top = 0;
    for (const Spread& s : f.balanceByDay) top = std::max(top, s.p90);
    // Leaves a tenth of headroom above the highest p90; with no days or only zero balances the
    // axis runs to 1, since PLplot needs a window of some height.
    top = top > 0 ? top * 1.1 : 1;
    const std::string title = f.currency + " balance at each day's end";
    frame(0.5, static_cast<double>(n) + 0.5, 0, top, "day", "dollars", title.c_str());
    if (n == 0) return;
    std::vector<PLFLT> x, y;
    for (size_t d = 0; d < n; ++d) {
        x.push_back(static_cast<PLFLT>(d + 1));
        y.push_back(f.balanceByDay[d].p90);
    }
    // Goes back from the last day to the first along p10, so the points form one outline: three
    // days give x = 1, 2, 3, 3, 2, 1. The decrement inside the test lets the unsigned d stop after
    // 0.
    for (size_t d = n; d-- > 0;) {
        x.push_back(static_cast<PLFLT>(d + 1));
        y.push_back(f.balanceByDay[d].p10);
    }
    plcol0(band);
    plfill(static_cast<PLINT>(x.size()), x.data(), y.data());
    std::vector<PLFLT> days, mid;
    for (size_t d = 0; d < n; ++d) {
        days.push_back(static_cast<PLFLT>(d + 1));
        mid.push_back(f.balanceByDay[d].p50);
    }
    plcol0(line);
    plwidth(2.5);
    plline(static_cast<PLINT>(n), days.data(), mid.data());
    plpoin(static_cast<PLINT>(n), days.data(), mid.data(), 17);
    plwidth(1);
}

void eventPanel(const Report& r) {
    plvpor(0.08, 0.97, 0.17, 0.42);
    double top = 0;
    for (const EventFigure& e : r.events) top = std::max(top, e.tally.cash);
    top = top > 0 ? top * 1.15 : 1;
    // At least 1, so that the window keeps a width when there are no events.
    const size_t n = std::max<size_t>(1, r.events.size());
    frame(0, static_cast<double>(n), 0, top, "", "dollars", "cash awarded per event (share of all)", "bc");
    for (size_t i = 0; i < r.events.size(); ++i) {
        const EventFigure& e = r.events[i];
        const bool pp = e.currency == "PayPal";
        const PLFLT x0 = static_cast<PLFLT>(i) + 0.15, x1 = static_cast<PLFLT>(i) + 0.85;
        PLFLT xs[4] = {x0, x1, x1, x0};
        PLFLT ys[4] = {0, 0, e.tally.cash, e.tally.cash};
        plcol0(pp ? PP_BAND : AM_BAND);
        plfill(4, xs, ys);
        plcol0(pp ? PP_LINE : AM_LINE);
        plline(4, xs, ys);
        plcol0(INK);
        // plmtex takes a fraction of the axis, not a window coordinate: of four bars the first is
        // centred at 0.5 / 4 = 0.125.
        const double pos = (static_cast<double>(i) + 0.5) / static_cast<double>(n);
        plmtex("bv", 0.6, pos, 1.0, e.name.c_str());
        char share[32];
        std::snprintf(share, sizeof share, "%.1f%%", e.cashShare * 100);
        plschr(0, 0.6);
        // With a tallest bar of 100, top is 115 and its label sits at 102.3, inside the frame.
        plptex(static_cast<PLFLT>(i) + 0.5, e.tally.cash + top * 0.02, 1, 0, 0.5, share);
        plschr(0, 0.8);
    }
}

}  // namespace

std::string plotTargetProblem(const std::string& path) {
    if (!endsWith(path, ".svg") && !endsWith(path, ".png")) return "a plot is an .svg or a .png file";
    // PLplot reports a file it cannot open by ending the process: the folder is checked first.
    const std::filesystem::path dir = std::filesystem::path(path).parent_path();
    if (!dir.empty() && !std::filesystem::is_directory(dir)) return "no folder " + dir.string() + " for the plot";
    // Append mode tests for write access without truncating a picture that is already there; a
    // missing file is created empty.
    std::FILE* probe = std::fopen(path.c_str(), "ab");
    if (!probe) return "cannot write " + path;
    std::fclose(probe);
    return "";
}

bool plotReport(const Report& r, const std::string& path, std::string* why) {
    if (std::string problem = plotTargetProblem(path); !problem.empty()) {
        if (why) *why = std::move(problem);
        return false;
    }

    // Device, file name and page size have to be set before plinit, and the palette too, so that
    // the page opens with its background colour.
    plsdev(endsWith(path, ".svg") ? "svgcairo" : "pngcairo");
    plsfnam(path.c_str());
    plsetopt("geometry", "1400x900");
    palette();
    plinit();
    pladv(0);
    plschr(0, 0.8);
    balancePanel(r.currencies[0], PP_BAND, PP_LINE, 0.08, 0.48);
    balancePanel(r.currencies[1], AM_BAND, AM_LINE, 0.57, 0.97);
    eventPanel(r);
    char title[256];
    std::snprintf(title, sizeof title, "%s: %d players x %d days, seed %llu (balances: p10-p90 band, p50 line)", r.options.profileName.c_str(),
                  r.options.players, r.options.days, static_cast<unsigned long long>(r.options.seed));
    // A strip with a window of 0..1, so that (0.5, 0.5) is its centre.
    plvpor(0.08, 0.97, 0.93, 0.99);
    plwind(0, 1, 0, 1);
    plcol0(INK);
    plschr(0, 1.0);
    plptex(0.5, 0.5, 1, 0, 0.5, title);
    plend();
    return true;
}

}  // namespace economy
