#include "board/SuitData.h"

#include <algorithm>
#include <cmath>

using engine::Color;

namespace {

constexpr Color kWhite = Color::rgb(0xFFFFFF);
constexpr Color kNavy = Color::rgb(0x1B1F3B);
constexpr Color kGold = Color::rgb(0xFCD34D);

SuitData look(uint32_t face, Color text) {
    Color f = Color::rgb(face);
    // Bursts read best a little lighter than the face they come from.
    Color b{std::min(1.f, f.r * 0.6f + 0.4f), std::min(1.f, f.g * 0.6f + 0.4f), std::min(1.f, f.b * 0.6f + 0.4f)};
    return SuitData{f, text, b, {}};
}

double channel(float c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double luminance(Color c) { return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b); }

}  // namespace

const std::vector<SuitData>& defaultSuitList() {
    // Light and dark faces alternate so that neighbouring numbers never look alike.
    static const std::vector<SuitData> list = {
        look(0x2563EB, kWhite),  // 1 blue
        look(0x15803D, kWhite),  // 2 green
        look(0xFACC15, kNavy),   // 3 yellow
        look(0xDC2626, kWhite),  // 4 red
        look(0x7C3AED, kWhite),  // 5 violet
        look(0x22D3EE, kNavy),   // 6 cyan
        look(0xDB2777, kWhite),  // 7 magenta
        look(0xA3E635, kNavy),   // 8 lime
        look(0xF97316, kNavy),   // 9 orange
        look(0x92400E, kWhite),  // 10 brown
        look(0xF9A8D4, kNavy),   // 11 rose
        look(0x111827, kGold),   // 12 black and gold
    };
    return list;
}

double contrastRatio(Color a, Color b) {
    double la = luminance(a), lb = luminance(b);
    if (la < lb) std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}
