/*
 * Moves a cash-out item's record through its stages by copying the record, changing the copy and
 * returning it, so nothing is stored here. evaluateItem makes at most one stage change per call,
 * from the clock and the video total; startDelivery and requestOrder make the moves that it never
 * makes by itself. Watched videos are the running total minus a mark saved when the stage began,
 * so every stage that counts them needs a fresh mark.
 */
#include "cashout/ItemStageRules.h"

#include "reward_engine/RdmItem.h"

namespace cashout {

int requiredDeliveryAds(const RdmItem& item) {
    for (const auto& c : item.conditions)
        if (c.name == "show_ad_number") return c.value;
    return DEFAULT_DELIVERY_ADS;
}

ItemStep evaluateItem(const ItemRecord& r, int adTotal, LocalSeconds now, int requiredAds) {
    const auto status = itemStatusOf(r.status);
    if (!status) return {r, ItemView::None};
    ItemRecord next = r;
    switch (*status) {
        case RdmItemStatus::Redeem: return {next, ItemView::Redeem};
        case RdmItemStatus::Delivery:
            // Expiry is tested before the videos, so a delivery with enough videos still returns
            // to Redeem when it is evaluated too late. At exactly 0 seconds left the stage still
            // stands; one second later it expires.
            if (r.dateStartDelivery + DELIVERY_LENGTH < now) return {expireStage(r), ItemView::Redeem};
            if (adsSince(r.adsOnDelivery, adTotal) < requiredAds) return {next, ItemView::Delivery};
            return {enterPreOrder(r, adTotal, now), ItemView::PreOrder};
        case RdmItemStatus::PreOrder:
            if (r.dateStartOrder + PRE_ORDER_LENGTH < now) return {expireStage(r), ItemView::Redeem};
            return {next, ItemView::PreOrder};
        case RdmItemStatus::Login:
            // Must come before the visit, which resets the mark. With 5 days counted and 10 videos
            // since the mark, visiting first on a new date would leave 0 videos and the stage
            // would not finish.
            if (!loginStageDone(r.login, adTotal)) {
                next.login = visitLoginStage(r.login, adTotal, now);
                return {next, ItemView::Login};
            }
            next.dateRedeemed = now;
            next.status = static_cast<int>(RdmItemStatus::Congrats);
            return {next, ItemView::Congrats};
        case RdmItemStatus::Congrats:
            if (now - r.dateRedeemed > CONGRATS_SHOWN) {
                next.status = static_cast<int>(RdmItemStatus::Disappeared);
                return {next, ItemView::Hidden};
            }
            return {next, ItemView::Congrats};
        case RdmItemStatus::Disappeared: return {next, ItemView::Hidden};
    }
    return {r, ItemView::None};
}

ItemRecord startDelivery(const ItemRecord& r, int adTotal, LocalSeconds now, int breakPiggyBankNumber) {
    ItemRecord next = r;
    next.dateStartDelivery = now;
    next.adsOnDelivery = adTotal;
    next.status = static_cast<int>(RdmItemStatus::Delivery);
    next.breakPbOnDelivery = breakPiggyBankNumber;
    return next;
}

ItemRecord enterPreOrder(const ItemRecord& r, int adTotal, LocalSeconds now) {
    ItemRecord next = r;
    // A new mark keeps delivery videos out of the order request: entered at a total of 340, the
    // request opens at 390.
    next.adsOnOrder = adTotal;
    next.status = static_cast<int>(RdmItemStatus::PreOrder);
    next.dateStartOrder = now;
    return next;
}

bool canRequestOrder(const ItemRecord& r, int adTotal) { return adsSince(r.adsOnOrder, adTotal) >= ORDER_REQUEST_ADS; }

std::optional<ItemRecord> requestOrder(const ItemRecord& r, int adTotal, LocalSeconds now) {
    // The status test also stops a repeated request from restarting a login stage already under
    // way.
    if (r.status != static_cast<int>(RdmItemStatus::PreOrder) || !canRequestOrder(r, adTotal)) return std::nullopt;
    ItemRecord next = r;
    next.login = startLoginStage(adTotal, now);
    next.status = static_cast<int>(RdmItemStatus::Login);
    return next;
}

ItemRecord expireStage(const ItemRecord& r) {
    ItemRecord next = r;
    // Dates and marks stay as they were; startDelivery overwrites the delivery ones on the next
    // redeem.
    next.status = static_cast<int>(RdmItemStatus::Redeem);
    return next;
}

int64_t deliverySecondsLeft(const ItemRecord& r, LocalSeconds now) { return r.dateStartDelivery + DELIVERY_LENGTH - now; }
int64_t orderSecondsLeft(const ItemRecord& r, LocalSeconds now) { return r.dateStartOrder + PRE_ORDER_LENGTH - now; }

}  // namespace cashout
