#pragma once
#include <cstddef>
#include <string_view>

#include "platform/engine/Math.h"

namespace engine {

// Text measurement, supplied by the backend (SDL_ttf on desktop, an estimate headless).
class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    virtual float width(std::string_view utf8, float size, bool bold) const;
    virtual float lineHeight(float size) const { return size * 1.17f; }
};

// Everything is drawn from shapes and text. Coordinates are local to the node (centre origin,
// y down) and mapped by m into the 1080 x 1920 reference space; the backend scales to pixels.
class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void fillRect(const Affine& m, const Rect& local, Color c, float cornerRadius = 0) = 0;
    virtual void strokeRect(const Affine& m, const Rect& local, Color c, float thickness, float cornerRadius = 0) = 0;
    virtual void fillEllipse(const Affine& m, const Rect& local, Color c) = 0;
    // A triangle list (3 points per triangle), in local coordinates.
    virtual void fillTriangles(const Affine& m, const Vec2* pts, size_t count, Color c) = 0;
    // One line of text; localTopLeft is where the line box starts.
    virtual void drawText(const Affine& m, Vec2 localTopLeft, std::string_view utf8, float size, Color c, bool bold) = 0;
    // A line whose content changes from frame to frame (a count-up, a countdown): it looks as
    // drawText draws it, but a backend may set it from glyphs it keeps instead of making an
    // image of every value.
    virtual void drawChangingText(const Affine& m, Vec2 localTopLeft, std::string_view utf8, float size, Color c, bool bold) {
        drawText(m, localTopLeft, utf8, size, c, bold);
    }
    // Clip rectangles in reference space; nested clips intersect.
    virtual void pushClip(const Rect& reference) = 0;
    virtual void popClip() = 0;
};

}  // namespace engine
