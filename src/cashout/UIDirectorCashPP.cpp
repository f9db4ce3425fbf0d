/*
 * The currency given to the base here must match the one the press passes to routing.
 */
#include "cashout/UIDirectorCashPP.h"

#include "cashout/CashOutRouting.h"

UIDirectorCashPP::UIDirectorCashPP(std::string name, engine::Vec2 size)
    : UIDirectorCashOf(std::move(name), Vantor::Currency::PayPal, size) {}

void UIDirectorCashPP::onClickButtonCashOutPP() { CashOutRouting::onClickButtonCashOut(Vantor::Currency::PayPal); }
