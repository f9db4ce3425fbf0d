#pragma once
#include <string>

#include "board/BoosterHelper.h"
#include "platform/engine/widgets/Text.h"
#include "ui/Popup.h"
#include "ui/UIDirectorDiamond.h"

// Sells one booster of its type for diamonds. One template per type, identified as
// "PopupBooster" + the type's name (PopupBoosterHammer); cached between openings. Too few
// diamonds open the diamond store over it and spend nothing.
class PopupBuyBooster : public Popup {
public:
    static constexpr const char* CLASS_NAME = "PopupBuyBooster";

    explicit PopupBuyBooster(BoosterType type);

    BoosterType boosterType;
    BoosterInfo boosterInfo;  // the price record of boosterType
    engine::Ref<engine::Text> textPrice;
    engine::Ref<UIDirectorDiamond> diamondCounter;

    static std::string identifierFor(BoosterType type);  // "PopupBooster{Type}"
    // NumberUp and Rearrange have their own records; any other type sells the hammer's.
    static const BoosterInfo& priceRecordFor(BoosterType type);

    void onClickButtonBuy();
    void onClickButtonClose() { Close(); }
};
