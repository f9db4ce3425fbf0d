#pragma once
#include "ui/TutorialDirector.h"

// Shown once, after the free PayPal card has been collected: points at the PayPal balance and
// says what it is for. A press anywhere (after the first second) ends it.
class TutorialFreePP : public TutorialDirector {
public:
    static constexpr const char* CLASS_NAME = "TutorialFreePP";

    TutorialFreePP();
    void onCreated() override;  // points at the PayPal counter on screen, then starts

private:
    engine::Ref<engine::Node> pointer_;
};
