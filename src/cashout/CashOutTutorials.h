#pragma once
#include <string>

#include "ui/TutorialDirector.h"

// The one-page tutorials of the 24-hour redeem: a dim, a message, a press anywhere (after the
// first second) or the skip button ends them.
class CashOutTutorial : public TutorialDirector {
public:
    CashOutTutorial(std::string name, const std::string& title, const std::string& message);
};

// After the first free PayPal card's cash-out list: the PayPal 24-hour redeem.
class Tutorial24hMenu : public CashOutTutorial {
public:
    static constexpr const char* CLASS_NAME = "Tutorial24hMenu";
    Tutorial24hMenu();
};

// When the Amazon 24-hour redeem is introduced.
class TutorialOpen24hAM : public CashOutTutorial {
public:
    static constexpr const char* CLASS_NAME = "TutorialOpen24hAM";
    TutorialOpen24hAM();
};
