#pragma once
#include <utility>
#include <vector>

#include "platform/engine/Node.h"
#include "platform/engine/Renderer.h"

namespace engine {

// A filled shape the size of the node: a rectangle, a rounded rectangle or an ellipse,
// optionally outlined and partly filled (progress bars, radial timers).
class Image : public Node {
public:
    enum class Shape { Rect, RoundedRect, Ellipse };
    enum class FillMethod { Horizontal, Vertical, Radial360 };

    explicit Image(std::string name = {}, Color color = Color::white(), Vec2 size = {});

    Color color = Color::white();
    // Multiplied into color; owned by whatever gives state feedback (a Button's disabled look).
    Color tint = Color::white();
    Shape shape = Shape::Rect;
    float cornerRadius = 0;  // RoundedRect only; clamped to half the shorter side

    bool outline = false;
    Color outlineColor = Color::black();
    float outlineThickness = 4;

    float fillAmount = 1;  // 0..1
    FillMethod fillMethod = FillMethod::Horizontal;
    // Horizontal fills from the left, Vertical from the bottom, Radial360 from the top going
    // clockwise; fillFromEnd starts from the right / top / goes anticlockwise instead.
    bool fillFromEnd = false;

    void draw(Renderer& r, const DrawState& s) override;

    // The partly filled shape as a triangle list in local coordinates (3 points per triangle).
    // Empty when nothing is filled.
    void fillGeometry(std::vector<Vec2>& out) const;

private:
    void outlinePolygon(std::vector<Vec2>& out) const;
    std::vector<Vec2> scratch_, tris_;
    mutable std::vector<Vec2> poly_, clipped_;
    mutable std::vector<std::pair<float, Vec2>> radial_;
};

}  // namespace engine
