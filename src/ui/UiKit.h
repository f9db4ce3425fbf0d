#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Node.h"
#include "platform/engine/widgets/Button.h"
#include "platform/engine/widgets/Image.h"
#include "platform/engine/widgets/Text.h"

// The interface's look in one place: colours, and builders for the few kinds of pieces every
// screen is made of (flat shapes, labels, panels, buttons with a lip). Everything is drawn from
// shapes and text; decorative pieces never take touches, so only buttons and catchers do.
namespace ui {

namespace palette {
using engine::Color;
inline constexpr Color BACKGROUND = Color::rgb(0x1B1F3B);
inline constexpr Color PANEL = Color::rgb(0x272C58);
inline constexpr Color PANEL_INNER = Color::rgb(0x1F2349);
inline constexpr Color PANEL_RIM = Color::rgb(0x474FA0);
inline constexpr Color SHADOW = Color::rgb(0x05060F, 0.45f);
inline constexpr Color TITLE = Color::rgb(0x6C63FF);
inline constexpr Color TITLE_LIP = Color::rgb(0x4A41C9);
inline constexpr Color TEXT = Color::rgb(0xFFFFFF);
inline constexpr Color TEXT_MUTED = Color::rgb(0xB8C0FF);
inline constexpr Color TEXT_DARK = Color::rgb(0x1B1F3B);
inline constexpr Color GOLD = Color::rgb(0xFFD84D);
inline constexpr Color GOLD_DARK = Color::rgb(0xD9A514);
inline constexpr Color GEM = Color::rgb(0x5EE6FF);
inline constexpr Color GEM_DARK = Color::rgb(0x2AA8D6);
inline constexpr Color HEART = Color::rgb(0xFF4F6D);
inline constexpr Color HEART_EMPTY = Color::rgb(0x3A3F6E);
inline constexpr Color SWITCH_OFF = Color::rgb(0x4A5080);
}  // namespace palette

enum class ButtonStyle { Green, Orange, Red, Blue, Purple, Grey };
engine::Color faceColor(ButtonStyle s);
engine::Color lipColor(ButtonStyle s);

// A flat filled shape drawn from triangles (hearts, gems, icons).
class PolygonShape : public engine::Node {
public:
    explicit PolygonShape(std::string name = {}, engine::Color c = engine::Color::white(),
                          std::vector<engine::Vec2> tris = {});
    engine::Color color;
    std::vector<engine::Vec2> triangles;  // 3 points per triangle, local coordinates
    void draw(engine::Renderer& r, const engine::DrawState& s) override;
};

// Outlines as triangle lists, centred on the origin, `size` wide.
std::vector<engine::Vec2> heartTriangles(float size);
std::vector<engine::Vec2> gemTriangles(float size);
std::vector<engine::Vec2> gemFacetTriangles(float size);  // the lighter upper facet
std::vector<engine::Vec2> playTriangles(float size);      // a right-pointing triangle

// Builders. Every shape they make is decorative (no raycast target).
engine::Image* addImage(engine::Node& parent, std::string name, engine::Color c, engine::Vec2 size,
                        engine::Vec2 pos = {}, float cornerRadius = 0);
engine::Image* addCircle(engine::Node& parent, std::string name, engine::Color c, float diameter, engine::Vec2 pos = {});
engine::Text* addText(engine::Node& parent, std::string name, std::string text, float fontSize, engine::Vec2 size,
                      engine::Vec2 pos = {}, engine::Color c = palette::TEXT, bool bold = false);
// A label with a soft dark copy a few units below it (the copy is named name + "Shadow").
engine::Text* addShadowedText(engine::Node& parent, std::string name, std::string text, float fontSize,
                              engine::Vec2 size, engine::Vec2 pos = {}, engine::Color c = palette::TEXT);
PolygonShape* addPolygon(engine::Node& parent, std::string name, engine::Color c, std::vector<engine::Vec2> tris,
                         engine::Vec2 pos = {});
PolygonShape* addGem(engine::Node& parent, std::string name, float size, engine::Vec2 pos = {});
PolygonShape* addHeart(engine::Node& parent, std::string name, float size, engine::Color c, engine::Vec2 pos = {});

// A rounded panel with a drop shadow and a rim; returns the container to put contents in
// (its centre is the panel's centre).
engine::Node* addPanel(engine::Node& parent, std::string name, engine::Vec2 size, engine::Vec2 pos = {},
                       engine::Color body = palette::PANEL);
// The ribbon across a panel's top edge carrying its title; returns the title label.
engine::Text* addTitleBar(engine::Node& panel, const std::string& title, float panelWidth, float panelHeight,
                          engine::Color c = palette::TITLE, engine::Color lip = palette::TITLE_LIP);

// A pill button with a darker lip, a shine and a bold label ("Label"). The click plays the
// button sound before the handler runs.
engine::Button* addButton(engine::Node& parent, std::string name, const std::string& label, engine::Vec2 size,
                          engine::Vec2 pos, ButtonStyle style, std::function<void()> onClick);
// A round red button with a white cross.
engine::Button* addCloseButton(engine::Node& parent, std::string name, engine::Vec2 pos, std::function<void()> onClick);
// A button with no look of its own: the caller adds the look as children.
engine::Button* addPlainButton(engine::Node& parent, std::string name, engine::Vec2 size, engine::Vec2 pos,
                               std::function<void()> onClick);

// The handler wrapped so that the click sound plays first.
std::function<void()> withClickSound(std::function<void()> onClick);

// The canvas width in interface units, for sliding panels across the screen.
float canvasWidth();

}  // namespace ui
