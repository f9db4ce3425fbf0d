/*
 * Keeps the prompt's two values in static members and mirrors each change to the plain store at
 * once. init has to run before the first question, since canRequestRating looks at the members and
 * not at the store.
 */
#include "ads/RatingHelper.h"

#include "app/VUtils.h"
#include "platform/Services.h"
#include "platform/engine/World.h"
#include "ui/CanvasGlobal.h"

int RatingHelper::lastDayRequestRating = 0;
bool RatingHelper::alreadyRated = false;

void RatingHelper::init() {
    auto* store = platform::services().plain;
    lastDayRequestRating = store ? store->getInt(KEY_DATE_REQUEST_RATING, 0) : 0;
    alreadyRated = store && store->getInt(KEY_ALREADY_RATED, 0) > 0;
}

// Without a world the day is 0, the same value as "never asked", so a player who was never asked
// gets no prompt then.
int RatingHelper::today() {
    auto* w = engine::World::currentOrNull();
    return w ? w->wallClock().now().dateInt() : 0;
}

bool RatingHelper::canRequestRating() { return !alreadyRated && today() != lastDayRequestRating; }

void RatingHelper::setDayRequestRating() {
    lastDayRequestRating = today();
    if (auto* store = platform::services().plain) {
        store->setInt(KEY_DATE_REQUEST_RATING, lastDayRequestRating);
        store->save();
    }
}

void RatingHelper::setRated() {
    alreadyRated = true;
    if (auto* store = platform::services().plain) {
        store->setInt(KEY_ALREADY_RATED, 1);
        store->save();
    }
}

void RatingHelper::checkToShowPopupRating(std::function<void()> onDone) {
    Popup* popup = nullptr;
    if (canRequestRating())
        if (CanvasGlobal* cg = CanvasGlobal::instance) popup = cg->showPopupRating();
    // No popup means nothing will ever close, so the caller is continued here; otherwise onDone is
    // handed to the popup.
    if (!popup) {
        if (onDone) onDone();
        return;
    }
    popup->setOnClosedListener(std::move(onDone));
}

std::string RatingHelper::feedbackMailLink(const std::string& supportAddress, const std::string& productName) {
    return "mailto:" + supportAddress + "?subject=" + Vantor::VUtils::escapeStringToUrl("Feedback for " + productName);
}
