/*
 * Builds the interface's pieces as nodes under a given parent. The small builders add one image,
 * label or polygon, and the panel, title bar and button builders stack several of them. Children
 * are drawn in the order they are added, so shadows and lips come first and labels last. The
 * triangle functions only compute points around the origin, which PolygonShape draws later. The
 * pointers returned are for further setup; the parent holds the nodes.
 */
#include "ui/UiKit.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/World.h"
#include "ui/SoundManager.h"

using namespace engine;

namespace ui {

namespace {
constexpr float kPi = 3.14159265358979f;

// Appends one triangle per outline edge, and the modulo closes the last point back to the first: 5
// points give 5 triangles, 15 entries. The outline must be star-shaped seen from centre, or
// triangles overlap and a translucent colour shows darker there.
void fanFrom(Vec2 centre, const std::vector<Vec2>& outline, std::vector<Vec2>& tris) {
    for (size_t i = 0; i < outline.size(); ++i)
        tris.insert(tris.end(), {centre, outline[i], outline[(i + 1) % outline.size()]});
}
}  // namespace

// Every style has its case; white is reached only by a value outside the enum. A new style needs a
// case here and in lipColor.
Color faceColor(ButtonStyle s) {
    switch (s) {
        case ButtonStyle::Green: return Color::rgb(0x3DD68C);
        case ButtonStyle::Orange: return Color::rgb(0xFFA63D);
        case ButtonStyle::Red: return Color::rgb(0xFF5C6C);
        case ButtonStyle::Blue: return Color::rgb(0x4DA6FF);
        case ButtonStyle::Purple: return Color::rgb(0x8C6CFF);
        case ButtonStyle::Grey: return Color::rgb(0x5C6396);
    }
    return Color::white();
}

// The darker partner of faceColor, for the edge that shows below the face. Black is the fallback
// for a value outside the enum.
Color lipColor(ButtonStyle s) {
    switch (s) {
        case ButtonStyle::Green: return Color::rgb(0x1F9E62);
        case ButtonStyle::Orange: return Color::rgb(0xCF741C);
        case ButtonStyle::Red: return Color::rgb(0xC23A4B);
        case ButtonStyle::Blue: return Color::rgb(0x2D73C9);
        case ButtonStyle::Purple: return Color::rgb(0x5E45C4);
        case ButtonStyle::Grey: return Color::rgb(0x3A406E);
    }
    return Color::black();
}

PolygonShape::PolygonShape(std::string name, Color c, std::vector<Vec2> tris)
    : Node(std::move(name)), color(c), triangles(std::move(tris)) {}

// Works on a copy of the colour, so the inherited alpha does not build up in the member from frame
// to frame.
void PolygonShape::draw(Renderer& r, const DrawState& s) {
    Color c = color;
    c.a *= s.alpha;
    if (c.a > 0 && !triangles.empty()) r.fillTriangles(s.world, triangles.data(), triangles.size(), c);
}

std::vector<Vec2> heartTriangles(float size) {
    // The classic heart curve; it is star-shaped around its box centre, so a fan covers it once.
    constexpr int N = 48;
    // The curve runs from -16 to 16 across, 32 units, so a size of 64 gives a scale of 2.
    const float k = size / 32.f;
    const float yMid = 2.54f;  // centre of the curve's box, in curve units (y down)
    std::vector<Vec2> outline;
    outline.reserve(N);
    for (int i = 0; i < N; ++i) {
        // The product with kPi comes first, which keeps the division in floating point; i / N
        // alone would be 0 for every point.
        float t = 2 * kPi * i / N;
        float s = std::sin(t);
        float x = 16 * s * s * s;
        // The minus sign turns the upward curve over for y down. At t = pi the bracket is -17, so
        // y is 17, the lower tip; less yMid it lies 14.46 units below the centre.
        float y = -(13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t));
        outline.push_back({x * k, (y - yMid) * k});
    }
    std::vector<Vec2> tris;
    fanFrom({0, 0}, outline, tris);
    return tris;
}

// Five corners, with the point at the bottom. A size of 100 puts the side corners at (-50, -15)
// and (50, -15), the top edge at y -40 and the point at (0, 45), so the gem is 85 high.
std::vector<Vec2> gemTriangles(float size) {
    float h = size * 0.5f;
    std::vector<Vec2> outline = {{-h, -h * 0.3f}, {-h * 0.55f, -h * 0.8f}, {h * 0.55f, -h * 0.8f},
                                 {h, -h * 0.3f},  {0, h * 0.9f}};
    std::vector<Vec2> tris;
    fanFrom({0, 0}, outline, tris);
    return tris;
}

// Two triangles that reuse the left and top corners of gemTriangles, so they line up only when
// both get the same size. The right side stays in the darker colour below.
std::vector<Vec2> gemFacetTriangles(float size) {
    float h = size * 0.5f;
    return {{-h * 0.55f, -h * 0.8f}, {h * 0.55f, -h * 0.8f}, {0, -h * 0.3f},
            {-h, -h * 0.3f},         {-h * 0.55f, -h * 0.8f}, {0, -h * 0.3f}};
}

// The size is the height; the width is 0.85 of it. A size of 100 runs from x -35 to the tip at x
// 50.
std::vector<Vec2> playTriangles(float size) {
    float h = size * 0.5f;
    return {{-h * 0.7f, -h}, {h, 0}, {-h * 0.7f, h}};
}

Image* addImage(Node& parent, std::string name, Color c, Vec2 size, Vec2 pos, float cornerRadius) {
    auto* img = parent.add<Image>(std::move(name), c, size);
    // Keeps decoration out of hit testing, so a face or shine laid over a button does not become
    // the target of the press.
    img->raycastTarget = false;
    img->setPosition(pos);
    // With a radius of 0 the image keeps its default shape.
    if (cornerRadius > 0) {
        img->shape = Image::Shape::RoundedRect;
        img->cornerRadius = cornerRadius;
    }
    return img;
}

Image* addCircle(Node& parent, std::string name, Color c, float diameter, Vec2 pos) {
    auto* img = addImage(parent, std::move(name), c, {diameter, diameter}, pos);
    // Equal sides make the ellipse a circle; a caller that later sets unequal sides gets an oval.
    img->shape = Image::Shape::Ellipse;
    return img;
}

Text* addText(Node& parent, std::string name, std::string text, float fontSize, Vec2 size, Vec2 pos, Color c,
              bool bold) {
    auto* t = parent.add<Text>(std::move(name), std::move(text), fontSize);
    t->setSize(size);
    t->setPosition(pos);
    t->setColor(c);
    t->setBold(bold);
    // Best fit gets half the requested size as its limit, so a 62 label passes 31.
    t->setBestFit(true, fontSize * 0.5f);
    return t;
}

namespace {
// Draws the layout of another label in a dark colour: a drop shadow that is not a text node of
// its own, so readers of the screen's texts see each label once.
class TextShadow : public Node {
public:
    explicit TextShadow(std::string n) : Node(std::move(n)) {}
    Ref<Text> source;
    Color color = Color::rgb(0x0B0D1F, 0.45f);
    float drop = 4;  // in the label's units, downwards
    // Draws with the label's matrix, not the shadow's own, so the shadow node's position has no
    // effect.
    void draw(Renderer& r, const DrawState& s) override {
        Text* src = source.get();
        // The shadow is a sibling of the label, not its child, so hiding the label does not hide
        // it by itself; this test does.
        if (!src || !src->activeInHierarchy()) return;
        Color c = color;
        // s.alpha belongs to the shadow's own node, so the label's fade is multiplied in: 0.45
        // with a label at 0.5 gives 0.225.
        c.a *= s.alpha * src->alpha();
        if (c.a <= 0) return;
        // Follows the label wherever it is moved, scaled or turned.
        Affine m = src->worldMatrix() * Affine::trs({0, drop}, 0, {1, 1});
        // Uses the pieces the label has already laid out, so the shadow has the same line breaks
        // and text sizes.
        for (const TextPiece& p : src->layout().pieces) {
            if (src->changesOften()) r.drawChangingText(m, p.topLeft, p.text, p.size, c, p.bold);
            else r.drawText(m, p.topLeft, p.text, p.size, c, p.bold);
        }
    }
};
}  // namespace

// The shadow is added before the label so that it is drawn beneath it. Its name must also be built
// first, because name is moved into the label afterwards.
Text* addShadowedText(Node& parent, std::string name, std::string text, float fontSize, Vec2 size, Vec2 pos,
                      Color c) {
    auto* sh = parent.add<TextShadow>(name + "Shadow");
    // The drop grows with the text but is at least 3: size 62 gives 4.34, while size 30 would give
    // 2.1 and is raised to 3.
    sh->drop = std::max(3.f, fontSize * 0.07f);
    auto* t = addText(parent, std::move(name), std::move(text), fontSize, size, pos, c, true);
    sh->source = t->ref<Text>();
    return t;
}

PolygonShape* addPolygon(Node& parent, std::string name, Color c, std::vector<Vec2> tris, Vec2 pos) {
    auto* p = parent.add<PolygonShape>(std::move(name), c, std::move(tris));
    p->setPosition(pos);
    return p;
}

// Facet and shine are children of the dark gem, so they move and scale with it, and both are
// derived from the same size to stay inside its outline.
PolygonShape* addGem(Node& parent, std::string name, float size, Vec2 pos) {
    auto* gem = addPolygon(parent, std::move(name), palette::GEM_DARK, gemTriangles(size), pos);
    auto* top = addPolygon(*gem, "Facet", palette::GEM, gemFacetTriangles(size));
    (void)top;
    auto* shine = addPolygon(*gem, "Shine", Color(1, 1, 1, 0.55f),
                             {{-size * 0.28f, -size * 0.36f}, {-size * 0.12f, -size * 0.36f}, {-size * 0.3f, -size * 0.16f}});
    (void)shine;
    return gem;
}

PolygonShape* addHeart(Node& parent, std::string name, float size, Color c, Vec2 pos) {
    return addPolygon(parent, std::move(name), c, heartTriangles(size), pos);
}

// The layers are siblings inside a container that draws nothing itself. Contents added to it later
// come after them and so lie on top, rim included.
Node* addPanel(Node& parent, std::string name, Vec2 size, Vec2 pos, Color body) {
    auto* panel = parent.add<Node>(std::move(name));
    panel->setSize(size);
    panel->setPosition(pos);
    // A fifth of the shorter side, at most 56: an 800 x 600 panel gets 56, a 500 x 200 one gets
    // 40.
    float radius = std::min(56.f, std::min(size.x, size.y) * 0.2f);
    // Being 8 units larger means 4 on each side, hence the radius plus 4.
    addImage(*panel, "Shadow", palette::SHADOW, size + Vec2{8, 8}, {0, 22}, radius + 4);
    addImage(*panel, "Body", body, size, {}, radius);
    // A lighter band along the top gives the panel a little depth.
    addImage(*panel, "Sheen", Color(1, 1, 1, 0.025f), {size.x - 40, size.y * 0.35f}, {0, -size.y * 0.3f}, radius * 0.8f);
    // The fill is clear, so only the outline shows, and it comes last to cover the edges of the
    // body and the sheen.
    auto* rim = addImage(*panel, "Rim", Color::clear(), size, {}, radius);
    rim->outline = true;
    rim->outlineColor = palette::PANEL_RIM;
    rim->outlineThickness = 6;
    return panel;
}

Text* addTitleBar(Node& panel, const std::string& title, float panelWidth, float panelHeight, Color c, Color lip) {
    // A panel 900 wide gets a bar of 702; at 1000 the 780 is cut to 720.
    float w = std::min(panelWidth * 0.78f, 720.f), h = 124;
    auto* bar = panel.add<Node>("TitleBar");
    bar->setSize({w, h});
    // The bar's centre sits on the panel's top edge, so half of its 124 units stands out above.
    // This counts on the panel's origin being its centre and on panelHeight being its real height.
    bar->setPosition({0, -panelHeight * 0.5f});
    addImage(*bar, "Lip", lip, {w, h}, {0, 12}, h * 0.5f);
    addImage(*bar, "Face", c, {w, h}, {}, h * 0.5f);
    addImage(*bar, "Shine", Color(1, 1, 1, 0.16f), {w - 50, h * 0.34f}, {0, -h * 0.24f}, h * 0.17f);
    return addShadowedText(*bar, "TextTitle", title, 62, {w - 60, h}, {0, -2});
}

// The sound manager is looked up at each click, not when wrapping, so a button may be built before
// the manager exists. Without a manager, or with an empty handler, that step is skipped.
std::function<void()> withClickSound(std::function<void()> onClick) {
    return [onClick = std::move(onClick)] {
        if (SoundManager* sm = SoundManager::instance) sm->playButtonClick();
        if (onClick) onClick();
    };
}

// The size given here is the area that takes the press; children added for the look do not enlarge
// it.
Button* addPlainButton(Node& parent, std::string name, Vec2 size, Vec2 pos, std::function<void()> onClick) {
    auto* b = parent.add<Button>(std::move(name), size);
    b->setPosition(pos);
    b->onClick = withClickSound(std::move(onClick));
    return b;
}

// Every label made here is named "Label", so a search for one needs the button's name in front, as
// in "Name/Label".
Button* addButton(Node& parent, std::string name, const std::string& label, Vec2 size, Vec2 pos, ButtonStyle style,
                  std::function<void()> onClick) {
    auto* b = addPlainButton(parent, std::move(name), size, pos, std::move(onClick));
    // Half the height rounds the ends fully into a pill.
    float r = size.y * 0.5f;
    addImage(*b, "Lip", lipColor(style), size, {0, 12}, r);
    auto* face = addImage(*b, "Face", faceColor(style), size, {}, r);
    // Only the face is handed to the button as its graphic; lip, shine and label are not.
    b->targetGraphic = face->ref<Image>();
    // On a 400 x 120 button the shine is 316 x 36, centred 28.8 above the middle, with radius 18.
    addImage(*b, "Shine", Color(1, 1, 1, 0.18f), {size.x - size.y * 0.7f, size.y * 0.3f}, {0, -size.y * 0.24f},
             size.y * 0.15f);
    // The text size follows the height up to 58: a height of 120 gives 50.4, and 160 would give
    // 67.2 but is held at 58.
    addShadowedText(*b, "Label", label, std::min(size.y * 0.42f, 58.f), {size.x - 40, size.y}, {0, -2});
    return b;
}

Button* addCloseButton(Node& parent, std::string name, Vec2 pos, std::function<void()> onClick) {
    constexpr float D = 104;
    auto* b = addPlainButton(parent, std::move(name), {D, D}, pos, std::move(onClick));
    addCircle(*b, "Lip", lipColor(ButtonStyle::Red), D, {0, 8});
    auto* face = addCircle(*b, "Face", faceColor(ButtonStyle::Red), D);
    b->targetGraphic = face->ref<Image>();
    // Two bars cross at the centre, turned 45 degrees either way; the sign of the angle also picks
    // the name.
    for (float deg : {45.f, -45.f}) {
        auto* bar = addImage(*b, deg > 0 ? "CrossA" : "CrossB", Color::white(), {54, 14}, {}, 7);
        bar->setRotation(deg);
    }
    return b;
}

float canvasWidth() {
    // The interface is laid out for 1080 x 1920 and scaled to fit, so the canvas is one
    // reference width across.
    return REFERENCE_WIDTH;
}

}  // namespace ui
