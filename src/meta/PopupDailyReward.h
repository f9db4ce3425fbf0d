#pragma once
#include <vector>

#include "app/ItemNode.h"
#include "meta/DailyRewardRules.h"
#include "meta/ItemNode3.h"
#include "platform/engine/Tweens.h"
#include "platform/engine/widgets/Image.h"
#include "platform/engine/widgets/Text.h"
#include "ui/Popup.h"

// One day of the sign-in track: "Day {0}" and its tomorrow / today / cleared look.
class ILvDailyReward : public engine::Node {
public:
    explicit ILvDailyReward(int day);
    engine::Ref<engine::Text> textDay;
    engine::Ref<ItemNode3> nodeStatus;
    void setStatus(dailyreward::DayStatus s);
};

// One online step: "{0} mins" and its claimed mark.
class ILvOnlineReward : public engine::Node {
public:
    explicit ILvOnlineReward(int step);
    engine::Ref<engine::Text> textTime;
    engine::Ref<ItemNode> nodeMarkup;  // positive when claimed
    engine::Ref<engine::Node> iconClaimed;
    void setClaimed(bool claimed);
};

// The daily reward: the seven-day sign-in (PayPal, "SignPP") and today's four online steps
// (Amazon, "OnlineAM"). A view over TimedRewardHelper and the stored claims: everything is
// recomputed each time it becomes visible, and the countdown re-reads the clock every second.
class PopupDailyReward : public Popup {
public:
    static constexpr const char* CLASS_NAME = "PopupDailyReward";
    static constexpr const char* EVENT_SIGN = "SignPP";
    static constexpr const char* EVENT_ONLINE = "OnlineAM";

    PopupDailyReward();

    std::vector<engine::Ref<ILvDailyReward>> listItemDailyReward;
    engine::Ref<ItemNode> nodeSignPP;  // the sign button / the "signed" button
    std::vector<engine::Ref<ILvOnlineReward>> listItemOnlineReward;
    engine::Ref<ItemNode> nodeClaimAM;  // the claim button / the countdown
    engine::Ref<engine::Text> textTimeLeftToNextOR;
    engine::Ref<engine::Image> barFillOR;
    engine::Ref<engine::Node> buttonClaimedOR;

    // Today's online play in seconds, from the stored time of earlier runs and this run.
    static int64_t onlineSecondsNow();
    // The HUD's availability rule: the sign-in can be signed or the next online step is reached.
    static bool isDailyRewardAvailable();

    void onActivated() override;
    void onDeactivated() override;
    void updateUI();
    void updateGroupDailyReward();
    void updateGroupOnlineReward();

    void onClickButtonSignDailyReward();
    void onClickButtonSigned();
    void onClickButtonClaimOnlineReward();
    void onClickButtonClose() { Close(); }

private:
    void startCountdown(int64_t timeLeft);
    void stopCountdown();
    void watchTheDay();
    engine::Tween countdown_, dayWatch_;
    int shownDate_ = 0;  // the local date the popup was last refreshed for
};
