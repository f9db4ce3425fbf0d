#pragma once
#include <string>

#include "cashout/UIDirectorCash.h"

// The Amazon balance on screen; a press opens the Amazon cash-out screens.
class UIDirectorCashAM final : public UIDirectorCashOf<UIDirectorCashAM> {
public:
    static constexpr const char* CLASS_NAME = "UIDirectorCashAM";

    explicit UIDirectorCashAM(std::string name = CLASS_NAME, engine::Vec2 size = {330, 96});

    void onClickButtonCashOutAM();

protected:
    void onClickCounter() override { onClickButtonCashOutAM(); }
};
