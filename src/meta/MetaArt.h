#pragma once
#include <string>

#include "app/Currency.h"
#include "platform/engine/Node.h"
#include "platform/engine/widgets/Image.h"
#include "platform/engine/widgets/Text.h"

// The meta rewards' pictures, drawn from shapes and text like the rest of the interface.
namespace meta::art {

inline constexpr engine::Color PAYPAL_BLUE = engine::Color::rgb(0x2F7BF5);
inline constexpr engine::Color PAYPAL_DARK = engine::Color::rgb(0x1D55B8);
inline constexpr engine::Color AMAZON_ORANGE = engine::Color::rgb(0xFF9A2E);
inline constexpr engine::Color AMAZON_DARK = engine::Color::rgb(0xC96A0C);
inline constexpr engine::Color DONE_GREEN = engine::Color::rgb(0x3DD68C);

// A cash mark: a blue "$" coin for PayPal, an orange "$" card for Amazon.
engine::Node* addCashIcon(engine::Node& parent, std::string name, Vantor::Currency currency, float size,
                          engine::Vec2 pos = {});
// A green disc with a white tick.
engine::Node* addTick(engine::Node& parent, std::string name, float size, engine::Vec2 pos = {});
// The lucky wheel's eight coloured wedges in a rim; returns the node that turns.
engine::Node* addWheelFace(engine::Node& parent, std::string name, float diameter, engine::Vec2 pos = {});
// A clipboard with ticked lines.
engine::Node* addMissionIcon(engine::Node& parent, std::string name, float size, engine::Vec2 pos = {});
// A wrapped box in the currency's colour; its lid is the child "Lid" (it lifts when opened).
engine::Node* addGiftBox(engine::Node& parent, std::string name, Vantor::Currency currency, float size,
                         engine::Vec2 pos = {});
// A horizontal progress bar: a dark track and the returned fill (fillAmount 0..1).
engine::Image* addBar(engine::Node& parent, std::string name, engine::Vec2 size, engine::Vec2 pos,
                      engine::Color fill);

}  // namespace meta::art
