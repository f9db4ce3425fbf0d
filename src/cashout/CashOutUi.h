#pragma once
#include <functional>
#include <optional>
#include <string>

#include "app/Currency.h"
#include "app/ItemNode.h"
#include "platform/engine/Node.h"
#include "platform/engine/widgets/Button.h"
#include "platform/engine/widgets/Image.h"
#include "platform/engine/widgets/InputField.h"
#include "platform/engine/widgets/Slider.h"
#include "platform/engine/widgets/Text.h"

// The look shared by the cash-out screens, and their money texts.
namespace cashout::look {

inline constexpr engine::Color PAYPAL = engine::Color::rgb(0x2D7FF9);
inline constexpr engine::Color PAYPAL_DARK = engine::Color::rgb(0x1A56B0);
inline constexpr engine::Color AMAZON = engine::Color::rgb(0xFF9F1C);
inline constexpr engine::Color AMAZON_DARK = engine::Color::rgb(0xC46F00);
inline constexpr engine::Color ROW = engine::Color::rgb(0x323873);
inline constexpr engine::Color BAR_TRACK = engine::Color::rgb(0x161A3A);
inline constexpr engine::Color BAR_FILL = engine::Color::rgb(0x3DD68C);

// "${0:#,##0.##}": an item's price, up to two decimals.
std::string priceText(double value);
// "${0:#,##0.#0}": always two decimals.
std::string cashText(double value);

// A round currency badge ("P" on blue, "a" on orange).
engine::Node* addCurrencyBadge(engine::Node& parent, const std::string& name, Vantor::Currency currency, float diameter,
                               engine::Vec2 pos = {});
// Both badges in one two-state node: positive shows PayPal, negative Amazon.
ItemNode* addCurrencyIcons(engine::Node& parent, const std::string& name, float diameter, engine::Vec2 pos = {});
// A rounded track with a horizontal fill; returns the fill (its fillAmount is the progress).
engine::Image* addProgressBar(engine::Node& parent, const std::string& name, engine::Vec2 size, engine::Vec2 pos = {});
// An orange button with a play mark: a rewarded video is involved.
engine::Button* addVideoButton(engine::Node& parent, const std::string& name, const std::string& label, engine::Vec2 size,
                               engine::Vec2 pos, std::function<void()> onClick);
// A read-only slider.
engine::Slider* addAdsSlider(engine::Node& parent, const std::string& name, engine::Vec2 size, engine::Vec2 pos = {});
// A label that wraps, centred.
engine::Text* addWrappedText(engine::Node& parent, const std::string& name, const std::string& text, float fontSize,
                             engine::Vec2 size, engine::Vec2 pos = {}, engine::Color c = engine::Color::white());

// An account entry field (e-mail characters only).
engine::InputField* addAccountInput(engine::Node& parent, const std::string& name, const std::string& placeholder,
                                    engine::Vec2 pos);
// What is wrong with an entered account and its confirmation, as the toast says it; nothing
// when they will do (three characters or more, both the same).
std::optional<std::string> accountProblem(const std::string& account, const std::string& confirmation);

// A rewarded video for a cash-out stage: the request and its success are logged under itemId,
// and a watched video counts for the engine before onWatched runs.
void watchRewardedVideo(const std::string& itemId, std::function<void()> onWatched);

// Sets the text of a label when it still exists.
void setText(const engine::Ref<engine::Text>& label, std::string_view text);

}  // namespace cashout::look
