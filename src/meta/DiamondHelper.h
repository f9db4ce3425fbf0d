#pragma once
#include <string>
#include <vector>

#include "app/Currency.h"

// One row of the diamond store.
struct DiamondPack {
    std::string pid;                                  // store product id; empty for the free pack
    Vantor::Currency currency = Vantor::Currency::Ad;  // what pays for it
    int amount = 0;                                   // diamonds
    std::string price;                                // the text on its button
};

// The diamond balance (soft currency), kept in the encrypted store under "diamonds". Loaded at
// boot; every change is written and saved at once. Callers check the balance before spending:
// update() applies no lower bound.
class DiamondHelper {
public:
    static constexpr int FREE_PACK_AMOUNT = 100;

    static void initDiamonds();
    static int getDiamonds() { return diamonds; }
    // diamonds += amount (negative spends), stored and saved; nothing at all for 0. The sum
    // saturates at the int range instead of wrapping.
    static void update(int amount);
    static bool canAfford(int price) { return diamonds >= price; }

    // The store's packs, in row order: the free pack (a rewarded video for 100 diamonds).
    static const std::vector<DiamondPack>& diamondPacks();

private:
    static int diamonds;
};
