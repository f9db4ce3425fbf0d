#pragma once
#include <string>

#include "cashout/UIDirectorCash.h"

// The PayPal balance on screen; a press opens the PayPal cash-out screens.
class UIDirectorCashPP final : public UIDirectorCashOf<UIDirectorCashPP> {
public:
    static constexpr const char* CLASS_NAME = "UIDirectorCashPP";

    explicit UIDirectorCashPP(std::string name = CLASS_NAME, engine::Vec2 size = {330, 96});

    void onClickButtonCashOutPP();

protected:
    void onClickCounter() override { onClickButtonCashOutPP(); }
};
