/*
 * Builds the widgets and money texts the cash-out screens share, and holds their account check and
 * rewarded-video step. The add functions create nodes under the given parent and return a plain
 * pointer to the part the caller works with, which for the progress bar is the fill and not the
 * bar. Screens are left to position, fill and update what they get.
 */
#include "cashout/CashOutUi.h"

#include "ads/AnalyticHelper.h"
#include "app/Format.h"
#include "reward_engine/RdmApi.h"
#include "ui/UiKit.h"
#include "ui/UiLinks.h"

using namespace engine;

namespace cashout::look {

// 5 gives "$5", 5.5 gives "$5.5" and 1234.5 gives "$1,234.5"; cashText pads the same 5.5 to
// "$5.50".
std::string priceText(double value) { return app::formatString("${0:#,##0.##}", value); }
std::string cashText(double value) { return app::formatString("${0:#,##0.#0}", value); }

Node* addCurrencyBadge(Node& parent, const std::string& name, Vantor::Currency currency, float diameter, Vec2 pos) {
    const bool pp = currency == Vantor::Currency::PayPal;
    auto* badge = parent.add<Node>(name);
    badge->setPosition(pos);
    // The lip is as large as the face but sits 6% of the diameter lower, so 6 units of the darker
    // colour show below a badge of 100. It has to be added first to lie under the face.
    badge->setSize({diameter, diameter});
    ::ui::addCircle(*badge, "Lip", pp ? PAYPAL_DARK : AMAZON_DARK, diameter, {0, diameter * 0.06f});
    ::ui::addCircle(*badge, "Face", pp ? PAYPAL : AMAZON, diameter);
    ::ui::addText(*badge, "Letter", pp ? "P" : "a", diameter * 0.62f, {diameter, diameter}, {0, -diameter * 0.03f},
                  Color::white(), true);
    return badge;
}

ItemNode* addCurrencyIcons(Node& parent, const std::string& name, float diameter, Vec2 pos) {
    auto* node = parent.add<ItemNode>(name);
    node->setPosition(pos);
    node->positive = addCurrencyBadge(*node, "IconPP", Vantor::Currency::PayPal, diameter)->ref();
    node->negative = addCurrencyBadge(*node, "IconAM", Vantor::Currency::Amazon, diameter)->ref();
    return node;
}

Image* addProgressBar(Node& parent, const std::string& name, Vec2 size, Vec2 pos) {
    auto* bar = parent.add<Node>(name);
    bar->setPosition(pos);
    bar->setSize(size);
    ::ui::addImage(*bar, "Track", BAR_TRACK, size, {}, size.y * 0.5f);
    // The fill is 8 smaller each way, which leaves a border of 4, and its radius shrinks by the
    // same 4 to keep the curves parallel: a track 40 high has radius 20, its fill is 32 high with
    // radius 16.
    auto* fill = ::ui::addImage(*bar, "Fill", BAR_FILL, size - Vec2{8, 8}, {}, size.y * 0.5f - 4);
    fill->fillAmount = 0;
    return fill;
}

Button* addVideoButton(Node& parent, const std::string& name, const std::string& label, Vec2 size, Vec2 pos,
                       std::function<void()> onClick) {
    using ::ui::ButtonStyle;
    auto* b = ::ui::addButton(parent, name, label, size, pos, ButtonStyle::Orange, std::move(onClick));
    // The mark starts 18 units from the button's left edge. For a button of 400 by 100, d is 52
    // and iconX is -200 + 26 + 18 = -156.
    const float d = size.y * 0.52f, iconX = -size.x * 0.5f + d * 0.5f + 18;
    ::ui::addCircle(*b, "PlayBack", Color(1, 1, 1, 0.9f), d, {iconX, -4});
    ::ui::addPolygon(*b, "Play", ::ui::lipColor(ButtonStyle::Orange), ::ui::playTriangles(d * 0.42f), {iconX + d * 0.05f, -4});
    if (Node* l = b->find("Label")) {
        // The label takes the room right of the mark.
        const float left = iconX + d * 0.5f + 8, right = size.x * 0.5f - 16;
        // With the 400 by 100 button, left is -122 and right is 184, so the label is centred at 31
        // and 306 wide. Left at its old place it could run under the mark.
        l->setPosition({(left + right) * 0.5f, -2});
        l->setSize({right - left, size.y});
        if (auto* t = dynamic_cast<Text*>(l)) t->setWordWrap(false);  // shrinks to fit instead
    }
    return b;
}

Slider* addAdsSlider(Node& parent, const std::string& name, Vec2 size, Vec2 pos) {
    auto* s = parent.add<Slider>(name, size);
    s->setPosition(pos);
    s->setInteractable(false);
    s->trackColor = BAR_TRACK;
    s->fillColor = BAR_FILL;
    s->handleSize = size.y * 1.4f;
    return s;
}

Text* addWrappedText(Node& parent, const std::string& name, const std::string& text, float fontSize, Vec2 size, Vec2 pos,
                     Color c) {
    auto* t = ::ui::addText(parent, name, text, fontSize, size, pos, c, true);
    t->setWordWrap(true);
    return t;
}

InputField* addAccountInput(Node& parent, const std::string& name, const std::string& placeholder, Vec2 pos) {
    auto* f = parent.add<InputField>(name, Vec2{760, 110});
    f->setPosition(pos);
    f->contentType = InputField::ContentType::Email;
    f->characterLimit = 254;  // the longest e-mail address there can be
    f->setPlaceholder(placeholder);
    return f;
}

std::optional<std::string> accountProblem(const std::string& account, const std::string& confirmation) {
    // Counts characters and not bytes by skipping UTF-8 continuation bytes (binary 10xxxxxx): "é1"
    // takes three bytes but counts as two characters and is refused.
    size_t characters = 0;
    for (unsigned char ch : account)
        if ((ch & 0xC0) != 0x80) ++characters;
    // Length is judged first, so a short account gets this message even when the confirmation
    // differs too. Beyond length and an exact match nothing is checked, not even the form of an
    // e-mail address.
    if (characters < 3) return std::string("Please input a valid account");
    if (account != confirmation) return std::string("The confirmation account is not correct");
    return std::nullopt;
}

void watchRewardedVideo(const std::string& itemId, std::function<void()> onWatched) {
    AnalyticHelper::logEventRequestWatchRewardedAd(itemId);
    ::ui::showRewardedVideoValidated(
        [itemId, onWatched = std::move(onWatched)] {
            // The count goes up first so that onWatched already sees this video included. The item
            // id and the callback are captured by value because the video may end after this
            // function has returned.
            RdmApi::IncShowAdNumber();
            if (onWatched) onWatched();
            AnalyticHelper::logEventWatchRewardedAdSuccess(itemId);
        },
        nullptr);
}

void setText(const Ref<Text>& label, std::string_view text) {
    if (Text* t = label.get()) t->setText(text);
}

}  // namespace cashout::look
