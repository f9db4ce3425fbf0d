/*
 * Hands one currency to both the shared counter and the cash-out routing a press reaches.
 */
#include "cashout/UIDirectorCashAM.h"

#include "cashout/CashOutRouting.h"

UIDirectorCashAM::UIDirectorCashAM(std::string name, engine::Vec2 size)
    : UIDirectorCashOf(std::move(name), Vantor::Currency::Amazon, size) {}

void UIDirectorCashAM::onClickButtonCashOutAM() { CashOutRouting::onClickButtonCashOut(Vantor::Currency::Amazon); }
