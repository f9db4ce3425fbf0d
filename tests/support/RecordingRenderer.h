/*
 * Turns drawing calls into DrawCall records appended to one vector, so a test can draw a tree and
 * then check what came out and in what order. The overrides build their record through call(),
 * which fills the common fields, and then add what is particular to their kind. of() and texts()
 * filter the record afterwards. Nothing is rasterised, and a clip is recorded as a call of its own
 * without affecting the calls after it.
 */
#pragma once
// A Renderer that records every call, for tests that check what a node tree draws.
#include <string>
#include <vector>

#include "platform/engine/Renderer.h"

namespace testing_support {

// One struct serves all kinds, so a record sets just the fields its kind uses and leaves the
// others at their defaults. A Text record, for example, carries topLeft, text, size and bold,
// while its rect says nothing.
struct DrawCall {
    enum Kind { FillRect, StrokeRect, FillEllipse, Triangles, Text, PushClip, PopClip } kind = FillRect;
    engine::Affine m;
    engine::Rect rect;  // local rect, or the reference-space rect of a clip
    engine::Color color;
    float cornerRadius = 0, thickness = 0;
    std::vector<engine::Vec2> points;  // triangle lists, local
    engine::Vec2 topLeft;              // text
    std::string text;
    float size = 0;
    bool bold = false;
};

class RecordingRenderer : public engine::Renderer {
public:
    std::vector<DrawCall> calls;

    static DrawCall call(DrawCall::Kind k, const engine::Affine& m = {}, const engine::Rect& r = {}, engine::Color c = {}) {
        DrawCall d;
        d.kind = k;
        d.m = m;
        d.rect = r;
        d.color = c;
        return d;
    }

    void fillRect(const engine::Affine& m, const engine::Rect& local, engine::Color c, float cornerRadius) override {
        DrawCall d = call(DrawCall::FillRect, m, local, c);
        d.cornerRadius = cornerRadius;
        calls.push_back(std::move(d));
    }
    void strokeRect(const engine::Affine& m, const engine::Rect& local, engine::Color c, float thickness, float cornerRadius) override {
        DrawCall d = call(DrawCall::StrokeRect, m, local, c);
        d.thickness = thickness;
        d.cornerRadius = cornerRadius;
        calls.push_back(std::move(d));
    }
    void fillEllipse(const engine::Affine& m, const engine::Rect& local, engine::Color c) override {
        calls.push_back(call(DrawCall::FillEllipse, m, local, c));
    }
    void fillTriangles(const engine::Affine& m, const engine::Vec2* pts, size_t count, engine::Color c) override {
        DrawCall d = call(DrawCall::Triangles, m, {}, c);
        // The points are copied, so the record stays valid after the caller reuses its buffer.
        d.points.assign(pts, pts + count);
        calls.push_back(std::move(d));
    }
    void drawText(const engine::Affine& m, engine::Vec2 topLeft, std::string_view utf8, float size, engine::Color c, bool bold) override {
        DrawCall d = call(DrawCall::Text, m, {}, c);
        d.topLeft = topLeft;
        d.text.assign(utf8);
        d.size = size;
        d.bold = bold;
        calls.push_back(std::move(d));
    }
    void pushClip(const engine::Rect& reference) override { calls.push_back(call(DrawCall::PushClip, {}, reference)); }
    void popClip() override { calls.push_back(call(DrawCall::PopClip)); }

    // The pointers lead into calls, so a later draw call, which may reallocate the vector, or
    // clear() leaves them dangling.
    std::vector<const DrawCall*> of(DrawCall::Kind k) const {
        std::vector<const DrawCall*> out;
        for (const auto& c : calls)
            if (c.kind == k) out.push_back(&c);
        return out;
    }
    // Drawn strings in order.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.kind == DrawCall::Text) out.push_back(c.text);
        return out;
    }
    void clear() { calls.clear(); }
};

}  // namespace testing_support
