#pragma once
#include <string_view>

#include "platform/engine/Renderer.h"

namespace benchgame {

// Draws nothing and counts what it is asked: what a benchmark measures with it is the game's
// and the widgets' side of a frame, without a backend.
class NullRenderer : public engine::Renderer {
public:
    long calls = 0, texts = 0;
    void fillRect(const engine::Affine&, const engine::Rect&, engine::Color, float) override { ++calls; }
    void strokeRect(const engine::Affine&, const engine::Rect&, engine::Color, float, float) override { ++calls; }
    void fillEllipse(const engine::Affine&, const engine::Rect&, engine::Color) override { ++calls; }
    void fillTriangles(const engine::Affine&, const engine::Vec2*, size_t, engine::Color) override { ++calls; }
    void drawText(const engine::Affine&, engine::Vec2, std::string_view, float, engine::Color, bool) override {
        ++calls;
        ++texts;
    }
    void pushClip(const engine::Rect&) override { ++calls; }
    void popClip() override { ++calls; }
};

}  // namespace benchgame
