#pragma once
#include <optional>

#include "cashout/CashOutDate.h"
#include "cashout/CashOutTypes.h"
#include "cashout/LoginStage.h"

struct RdmItem;

// The stage machine of one cash-out item, as plain functions over its stored record, the
// engine's watched-video total and the local clock. A row reads the record, asks these what
// happens, stores what changed and shows the view they name.
namespace cashout {

inline constexpr int DEFAULT_DELIVERY_ADS = 100;   // an item without a "show_ad_number" condition
inline constexpr int ORDER_REQUEST_ADS = 50;       // videos that allow the order request at once
inline constexpr LocalSeconds DELIVERY_LENGTH = SECONDS_PER_DAY;
inline constexpr LocalSeconds PRE_ORDER_LENGTH = 3 * SECONDS_PER_DAY;
inline constexpr LocalSeconds CONGRATS_SHOWN = 15 * SECONDS_PER_DAY;

// The stored record of one item (absent values already read as their defaults).
struct ItemRecord {
    int status = 0;  // the stored number; may lie outside RdmItemStatus
    LocalSeconds dateRedeemed = 0;
    LocalSeconds dateStartDelivery = 0;
    int adsOnDelivery = -1;
    LocalSeconds dateStartOrder = 0;
    int adsOnOrder = -1;
    LoginProgress login;
    int breakPbOnDelivery = -1;
    bool operator==(const ItemRecord&) const = default;
};

enum class ItemView { None, Redeem, Delivery, PreOrder, Login, Congrats, Hidden };

struct ItemStep {
    ItemRecord record;
    ItemView view = ItemView::None;
};

// The item's "show_ad_number" condition, or 100.
int requiredDeliveryAds(const RdmItem& item);

// The stage to show now, with the record as it must be stored. A stage outside the
// enumeration shows nothing and changes nothing.
ItemStep evaluateItem(const ItemRecord& r, int adTotal, LocalSeconds now, int requiredAds);

// An accepted redeem: the delivery stage starts now.
ItemRecord startDelivery(const ItemRecord& r, int adTotal, LocalSeconds now, int breakPiggyBankNumber);
// The delivery's videos are all watched: the pre-order stage starts now.
ItemRecord enterPreOrder(const ItemRecord& r, int adTotal, LocalSeconds now);
// The order request, allowed once 50 videos were watched in the pre-order stage: the login
// stage starts now. Nothing when it is not allowed yet.
std::optional<ItemRecord> requestOrder(const ItemRecord& r, int adTotal, LocalSeconds now);
bool canRequestOrder(const ItemRecord& r, int adTotal);
// A stage's countdown ran out: back to Redeem (nothing is given back).
ItemRecord expireStage(const ItemRecord& r);

// Seconds left in the delivery and in the pre-order stage (0 or below: over).
int64_t deliverySecondsLeft(const ItemRecord& r, LocalSeconds now);
int64_t orderSecondsLeft(const ItemRecord& r, LocalSeconds now);

}  // namespace cashout
