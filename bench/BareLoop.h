// A bare SDL2 loop as a yardstick for the game's frame: the same number of shapes and texts,
// in the same places, drawn as plain SDL calls (a blended filled rectangle per shape, the same
// triangles for a triangle list, a text texture made once per line and copied), then presented.
// Batched, the shapes go as one SDL_RenderGeometry call (two triangles a rectangle, colours
// per vertex) and only the texts as calls of their own: the leanest plain SDL frame.
#pragma once
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/engine/Renderer.h"
#include "platform/sdl/SdlRenderer.h"

namespace bare {

struct Draw {
    bool text = false;
    SDL_FRect box{0, 0, 0, 0};  // output pixels
    SDL_Color color{255, 255, 255, 255};
    std::vector<SDL_Vertex> triangles;  // a triangle list instead of the box
    std::string utf8;
    int px = 0;
    bool bold = false;
};

// Takes a frame's draws down as Draws: each shape's box, each text's line, in output pixels.
class Recorder : public engine::Renderer {
public:
    Recorder(float pixelsPerUnit, SDL_Rect viewport) : view_{pixelsPerUnit, 0, 0, pixelsPerUnit, float(viewport.x), float(viewport.y)} {}
    std::vector<Draw> draws;
    size_t shapes() const { return static_cast<size_t>(std::count_if(draws.begin(), draws.end(), [](const Draw& d) { return !d.text; })); }
    size_t texts() const { return draws.size() - shapes(); }

    void fillRect(const engine::Affine& m, const engine::Rect& r, engine::Color c, float) override { shape(m, corners(r), 4, c); }
    void strokeRect(const engine::Affine& m, const engine::Rect& r, engine::Color c, float, float) override { shape(m, corners(r), 4, c); }
    void fillEllipse(const engine::Affine& m, const engine::Rect& r, engine::Color c) override { shape(m, corners(r), 4, c); }
    void fillTriangles(const engine::Affine& m, const engine::Vec2* pts, size_t n, engine::Color c) override {
        const engine::Affine full = view_ * m;
        Draw d;
        d.color = sdl(c);
        for (size_t i = 0; i < n - n % 3; ++i) {
            const engine::Vec2 p = full.apply(pts[i]);
            d.triangles.push_back(SDL_Vertex{{p.x, p.y}, d.color, {0, 0}});
        }
        if (!d.triangles.empty()) draws.push_back(std::move(d));
    }
    void drawText(const engine::Affine& m, engine::Vec2 topLeft, std::string_view utf8, float size, engine::Color c, bool bold) override {
        const engine::Affine full = view_ * m;
        const float scale = std::sqrt(full.c * full.c + full.d * full.d);
        Draw d;
        d.text = true;
        d.px = platform::sdl::SdlRenderer::rasterSize(size * scale);
        if (d.px < 2 || utf8.empty()) return;
        const engine::Vec2 p = full.apply(topLeft);
        d.box = {p.x, p.y, 0, 0};  // the texture's own size
        d.color = sdl(c);
        d.utf8.assign(utf8);
        d.bold = bold;
        draws.push_back(std::move(d));
    }
    void pushClip(const engine::Rect&) override {}
    void popClip() override {}

private:
    static std::vector<engine::Vec2> corners(const engine::Rect& r) {
        return {{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}};
    }
    void shape(const engine::Affine& m, const std::vector<engine::Vec2>& pts, size_t n, engine::Color c) { shape(m, pts.data(), n, c); }
    void shape(const engine::Affine& m, const engine::Vec2* pts, size_t n, engine::Color c) {
        const engine::Affine full = view_ * m;
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (size_t i = 0; i < n; ++i) {
            const engine::Vec2 p = full.apply(pts[i]);
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        Draw d;
        d.box = {x0, y0, x1 - x0, y1 - y0};
        d.color = sdl(c);
        draws.push_back(std::move(d));
    }
    static SDL_Color sdl(engine::Color c) {
        auto ch = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
        return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
    }
    engine::Affine view_;
};

// The loop: fonts read once into memory and opened per pixel size, as the game does.
class Loop {
public:
    explicit Loop(SDL_Renderer* r) : r_(r) {
        if (!TTF_WasInit()) ttf_ = TTF_Init() == 0;
        const char* files[2] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
        for (int b = 0; b < 2; ++b) {
            std::ifstream in(std::string(QUINTILE_FONT_DIR) + "/" + files[b], std::ios::binary);
            data_[b].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    ~Loop() {
        for (auto& [k, t] : textures_) SDL_DestroyTexture(t.texture);
        for (auto& [k, f] : fonts_) TTF_CloseFont(f);
        if (ttf_) TTF_Quit();
    }
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

    // Makes what the draws need (untimed in a benchmark): fonts and a texture per text line.
    void prepare(const std::vector<Draw>& draws) {
        draws_ = draws;
        texture_.clear();
        for (Draw& d : draws_) {
            if (!d.text) continue;
            const auto key = std::make_tuple(d.utf8, d.px, d.bold);
            auto it = textures_.find(key);
            if (it == textures_.end()) {
                Line line;
                if (TTF_Font* f = font(d.px, d.bold))
                    if (SDL_Surface* s = TTF_RenderUTF8_Blended(f, d.utf8.c_str(), SDL_Color{255, 255, 255, 255})) {
                        line.texture = SDL_CreateTextureFromSurface(r_, s);
                        line.w = s->w, line.h = s->h;
                        SDL_FreeSurface(s);
                    }
                it = textures_.emplace(key, line).first;
            }
            d.box.w = static_cast<float>(it->second.w), d.box.h = static_cast<float>(it->second.h);
            texture_.push_back(it->second.texture);
        }
    }
    // One frame, as the backend makes one: clear, draw, present.
    void frame(bool batched = false) {
        SDL_SetRenderTarget(r_, nullptr);
        SDL_RenderSetClipRect(r_, nullptr);
        SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
        SDL_RenderClear(r_);
        SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
        size_t t = 0;
        shapes_.clear();
        for (const Draw& d : draws_) {
            if (batched && !d.text) {
                if (!d.triangles.empty()) {
                    shapes_.insert(shapes_.end(), d.triangles.begin(), d.triangles.end());
                    continue;
                }
                const SDL_FRect& b = d.box;
                const SDL_FPoint p[4] = {{b.x, b.y}, {b.x + b.w, b.y}, {b.x + b.w, b.y + b.h}, {b.x, b.y + b.h}};
                for (int k : {0, 1, 2, 0, 2, 3}) shapes_.push_back(SDL_Vertex{p[k], d.color, {0, 0}});
                continue;
            }
            if (d.text) {
                SDL_Texture* tex = texture_[t++];
                if (!tex) continue;
                SDL_SetTextureColorMod(tex, d.color.r, d.color.g, d.color.b);
                SDL_SetTextureAlphaMod(tex, d.color.a);
                SDL_RenderCopyF(r_, tex, nullptr, &d.box);
            } else if (!d.triangles.empty()) {
                SDL_RenderGeometry(r_, nullptr, d.triangles.data(), static_cast<int>(d.triangles.size()), nullptr, 0);
            } else {
                SDL_SetRenderDrawColor(r_, d.color.r, d.color.g, d.color.b, d.color.a);
                SDL_RenderFillRectF(r_, &d.box);
            }
        }
        if (!shapes_.empty()) SDL_RenderGeometry(r_, nullptr, shapes_.data(), static_cast<int>(shapes_.size()), nullptr, 0);
        SDL_RenderPresent(r_);
    }

private:
    struct Line {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
    };
    TTF_Font* font(int px, bool bold) {
        auto key = std::make_pair(px, bold);
        if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
        const auto& d = data_[bold ? 1 : 0];
        TTF_Font* f = d.empty() ? nullptr : TTF_OpenFontRW(SDL_RWFromConstMem(d.data(), static_cast<int>(d.size())), 1, px);
        if (f) {
            TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
            TTF_SetFontKerning(f, 1);
        }
        fonts_.emplace(key, f);
        return f;
    }

    SDL_Renderer* r_;
    bool ttf_ = false;
    std::vector<uint8_t> data_[2];
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    std::map<std::tuple<std::string, int, bool>, Line> textures_;
    std::vector<Draw> draws_;
    std::vector<SDL_Texture*> texture_;  // of each text draw, in order
    std::vector<SDL_Vertex> shapes_;
};

}  // namespace bare
