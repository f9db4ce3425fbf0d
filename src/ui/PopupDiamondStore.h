#pragma once
#include <vector>

#include "meta/DiamondHelper.h"
#include "platform/engine/widgets/Button.h"
#include "platform/engine/widgets/Text.h"
#include "ui/Popup.h"
#include "ui/UIDirectorDiamond.h"

// The free row of the diamond store: a rewarded video pays the pack's diamonds.
class ILvShopDiamondFree : public engine::Node {
public:
    static constexpr const char* REWARDED_ITEM_ID = "diamond_free";

    explicit ILvShopDiamondFree(std::string name = "ILvShopDiamondFree");

    DiamondPack pack;
    engine::Ref<engine::Text> textAmount, textPrice;
    engine::Ref<engine::Node> iconDiamond;  // where the paid diamonds fly from

    void setData(const DiamondPack& p);  // amount shown as "+#,##0"
    void onClickButtonPurchase();
    // What a paid video gives, whether or not the row (or any counter) is still on screen:
    // the diamonds, their fly-in, the analytics and the watched-ad count.
    static void payFreePack(engine::Ref<ILvShopDiamondFree> row, int amount);
};

// The diamond store: one row per pack of DiamondHelper::diamondPacks(), filled once when the
// popup is created, and the balance. Cached between openings.
class PopupDiamondStore : public Popup {
public:
    static constexpr const char* CLASS_NAME = "PopupDiamondStore";

    PopupDiamondStore();

    std::vector<engine::Ref<ILvShopDiamondFree>> rows;
    engine::Ref<UIDirectorDiamond> diamondCounter;

    void onCreated() override;
    void onClickButtonClose() { Close(); }
};
