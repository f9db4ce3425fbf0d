#pragma once
#include <vector>

#include "app/ItemNode.h"
#include "platform/engine/widgets/Button.h"
#include "platform/engine/widgets/Text.h"
#include "ui/Popup.h"

// One star of the rating popup, a button named "Star1" to "Star5" (the number of stars it gives).
class RatingStar : public engine::Button {
public:
    explicit RatingStar(std::string name) : Button(std::move(name)) {}
    engine::Ref<engine::Node> positive, negative;
    bool keepNegativeOnActive = false;
    // The lit look exactly when b; the unlit look when not b, or always with keepNegativeOnActive.
    void setActiveLook(bool b);
};

// The star rating prompt. More than three stars lead to the store review, one to three to a
// feedback e-mail to the support address; either answer means the player is never asked
// again. Every opening counts as today's request.
class PopupRating : public Popup {
public:
    static constexpr const char* CLASS_NAME = "PopupRating";
    static constexpr const char* NO_STAR_MESSAGE = "Please tap a star to rate first";

    PopupRating();

    std::vector<engine::Ref<RatingStar>> stars;
    std::vector<int> ratingSounds;  // one audio clip per star position (absent without an audio device)
    engine::Ref<ItemNode> nodeButtonRate_Feedback;  // positive: rate, negative: feedback
    engine::Ref<engine::Text> textTapStar, textDoRate, textDoFeedback;
    int ratedStars = 0;

    void onActivated() override;
    void onTriggerStar(int index);
    void onClickButtonRate();
    void onClickButtonSendFeedback();
    void onClickButtonClose() { Close(); }

private:
    void resetLook();
};
