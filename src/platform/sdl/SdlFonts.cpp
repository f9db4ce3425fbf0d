/*
 * Reads the two font files into memory once and opens faces from there at the sizes asked for. The
 * public queries go through load(), which remembers failure as well as success, so a missing file
 * is logged once and later calls return their fallbacks. font() hands out hinted faces for
 * drawing, cached by size, while measuring and kerning use unhinted faces of a fixed size.
 */
#include "platform/sdl/SdlFonts.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <fstream>
#include <iterator>

#include "platform/Log.h"

namespace platform::sdl {
namespace {
constexpr int kMeasurePx = 64;
constexpr int kKerningPx = 2048;  // one pixel per font unit of the DejaVu faces
constexpr const char* kFiles[2] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
}  // namespace

SdlFonts::SdlFonts(std::string dir) : dir_(std::move(dir)) {}

SdlFonts::~SdlFonts() {
    for (auto& m : fonts_)
        for (auto& [px, f] : m) TTF_CloseFont(f);
    for (TTF_Font* f : measureFont_)
        if (f) TTF_CloseFont(f);
    for (TTF_Font* f : kerningFont_)
        if (f) TTF_CloseFont(f);
    if (ttfInit_) TTF_Quit();
}

bool SdlFonts::load() {
    if (tried_) return ok_;
    tried_ = true;
    if (TTF_Init() != 0) {
        log::error(std::string("SDL_ttf: ") + TTF_GetError());
        return false;
    }
    ttfInit_ = true;
    for (int b = 0; b < 2; ++b) {
        std::string path = dir_ + "/" + kFiles[b];
        std::ifstream in(path, std::ios::binary);
        data_[b].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (data_[b].empty()) {
            log::error("cannot read font " + path + "; text will not be drawn");
            return false;
        }
    }
    for (int b = 0; b < 2; ++b) {
        measureFont_[b] = open(kMeasurePx, b == 1, false);
        if (!measureFont_[b]) return false;
    }
    measureHeight_ = TTF_FontHeight(measureFont_[0]);
    ok_ = true;
    return true;
}

TTF_Font* SdlFonts::open(int px, bool bold, bool hinted) {
    const auto& d = data_[bold ? 1 : 0];
    // The face reads from data_ for as long as it is open, so those bytes must not change or move
    // after load(). The 1 below hands rw to SDL_ttf, which closes it.
    SDL_RWops* rw = SDL_RWFromConstMem(d.data(), static_cast<int>(d.size()));
    TTF_Font* f = rw ? TTF_OpenFontRW(rw, 1, px) : nullptr;
    if (!f) {
        log::error(std::string("TTF_OpenFont: ") + TTF_GetError());
        return nullptr;
    }
    TTF_SetFontHinting(f, hinted ? TTF_HINTING_LIGHT : TTF_HINTING_NONE);
    TTF_SetFontKerning(f, 1);
    return f;
}

TTF_Font* SdlFonts::font(int px, bool bold) {
    if (px <= 0 || !load()) return nullptr;
    auto& m = fonts_[bold ? 1 : 0];
    if (auto it = m.find(px); it != m.end()) return it->second;
    TTF_Font* f = open(px, bold, true);
    // A failed open is not cached, so the next request tries again.
    if (f) m.emplace(px, f);
    return f;
}

float SdlFonts::widthEm(const std::string& utf8, bool bold) {
    if (utf8.empty() || !load()) return 0;
    int w = 0, h = 0;
    if (TTF_SizeUTF8(measureFont_[bold ? 1 : 0], utf8.c_str(), &w, &h) != 0) return 0;
    return static_cast<float>(w) / kMeasurePx;
}

bool SdlFonts::kerned(uint32_t first, uint32_t second, bool bold) {
    if (!load()) return false;
    // A reference to the slot itself, so the face opened here is kept for later pairs.
    TTF_Font*& f = kerningFont_[bold ? 1 : 0];
    if (!f) f = open(kKerningPx, bold, false);
    return f && TTF_GetFontKerningSizeGlyphs32(f, first, second) != 0;
}

float SdlFonts::lineHeightEm() {
    if (!load()) return 1.17f;
    return static_cast<float>(measureHeight_) / kMeasurePx;
}

}  // namespace platform::sdl
