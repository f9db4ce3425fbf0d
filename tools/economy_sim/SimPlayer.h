#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "PlayerModel.h"
#include "SimBoard.h"
#include "SimEngine.h"
#include "app/Events.h"
#include "cashout/CollectRules.h"
#include "meta/GiftRules.h"
#include "meta/MissionRules.h"
#include "meta/TimedRewardHelper.h"
#include "meta/WheelRules.h"

// One simulated player through D days of play: sessions, taps, the board's cash events, the
// collect flow's decisions (cashout::planCollect) carried out as the game's collect flow does,
// card popups and their videos, the flying gift, the meta rewards and game overs, on a virtual
// clock. Everything random comes from generators seeded from the player's seed: the board's
// and the engine's streams as the game seeds them from its process seed at each launch, and
// the player's own choices.
namespace economy {

inline constexpr int PAYPAL = 0, AMAZON = 1;
inline constexpr std::array<const char*, 2> CURRENCIES{"PayPal", "Amazon"};

// What happened to one event name's collect questions.
struct EventTally {
    long asked = 0;
    long accepted = 0;
    std::map<std::string, long> refused;  // by reason, its numbers left out
    long cardOnScreen = 0;   // accepted while a card was showing: an ad award paid nothing
    long videosOffered = 0;  // a card offered a video (the award, or its double)
    long videosWatched = 0;
    double cash = 0;  // credited

    void add(const EventTally& o);
};

// A refusal reason without the numbers that vary from call to call ("block by rate 57 60" ->
// "block by rate").
std::string reasonKind(const std::string& reason);

// One player's figures, day by day.
struct PlayerDays {
    std::array<std::vector<double>, 2> cash;     // awarded each day, by currency
    std::array<std::vector<double>, 2> balance;  // at the end of each day
    std::vector<int> videos;                     // watched in cash features each day (the engine counts them)
    int otherVideos = 0;                         // the game-over double's and the mission restore's
    std::array<int, 2> firstItemDay{};           // 1-based day the first item's price was reached; 0: never
    std::array<std::vector<bool>, 2> canRedeem;  // per item, at the end
    int sessions = 0, games = 0, taps = 0;
};

// What the player did, for replaying the same play through the game itself.
struct SimAction {
    enum class Kind {
        Launch,      // a new session: process seed and the wall clock at the board's start
        Tap,         // row, col
        BuyBooster,  // none of the type left: its shop, and one bought with diamonds
        Booster,     // booster type (and row, col for NumberUp)
        Collect,     // the card's plain COLLECT
        Watch,       // the card's video button
        Close,       // the card's close button (a declined video)
        TakeGift,    // the flying gift, then its video
        GameOverDouble,  // the game-over X2 video
        GameOverNoThanks,
        OpenDaily,    // the daily reward's button
        Sign,         // its sign-in
        ClaimOnline,  // its online step
        OpenWheel,    // the wheel's icon
        SpinFree,
        SpinAd,       // a spin for a video
        CloseWheel,
        OpenMission,  // the mission's icon
        Withdraw,
        Restore,      // the not-finished button, then the dialog's Yes and its video
        CloseMission,
        TapGiftBox,
        TapStrip,     // the number strip, then its video
        Quit,
    };
    Kind kind = Kind::Tap;
    double at = 0;  // seconds after the session's board started
    int row = -1, col = -1;
    BoosterType booster = BoosterType::None;
    uint64_t seed = 0;  // Launch
    int64_t epoch = 0;  // Launch: whole seconds at the board's start
    double ready = 0;   // Tap, Booster: when the board accepts the next tap
    // What the screen shows just before the action.
    board::Grid grid{};
    int life = 0;
    double cash[2] = {0, 0};
    int videos = 0;
};

// One collect question as the engine answered it.
struct SimQuestion {
    std::string event;
    bool accepted = false;
    std::string reason;
    double value = 0;
};

struct SimRecord {
    std::vector<SimAction> actions;
    std::vector<SimQuestion> questions;
};

class SimPlayer {
public:
    // tallies: the run's per-event counts, added to as the player plays.
    SimPlayer(const RdmConfig& config, const PlayerModel& model, uint64_t seed, int64_t firstDayEpoch,
              std::map<std::string, EventTally>& tallies, SimRecord* record = nullptr);

    PlayerDays play(int days);

    // The seed of the process of the player's session k (0-based over the whole run).
    static uint64_t sessionSeed(uint64_t playerSeed, int session);

private:
    struct Card {
        std::string event;
        int currency = PAYPAL;
        CanShowResult result;
        cashout::CollectPlan plan;
        double openedAt = 0;
    };
    struct Gift {
        double spawn = 0;
        bool take = false;
        bool done = false;
    };

    void playSession(int day, double startOfSession, double length);
    void startBoard(double t);
    double epochAt(double t) const { return sessionEpoch_ + t; }
    int64_t secondsAt(double t) const;

    // Actions of a free player (board ready, no card on screen).
    void tapTurn(double t);
    bool boosterTurn(double t);
    void runTurn(const TurnLog& log, double t, const std::optional<board::CashEvent>& freeCard);
    void gameOver(double t);
    void answerCard();
    void takeGift(Gift& g, double t);

    // The meta rewards, each answering the time it would act at (a free player acts on the
    // earliest), or nothing; play carries it out.
    std::optional<double> dailyDue(double t);
    void playDaily(double t);
    std::optional<double> wheelDue(double t);
    void playWheel(double t);
    void wheelSpin(double at);
    void wheelRenew(double at);
    std::optional<double> missionDue(double t);
    void playMission(double t);
    std::optional<double> giftBoxDue(double t);
    void playGiftBox(double t);
    std::optional<double> stripDue(double t);
    void playStrip(double t);
    engine::LocalDateTime localAt(double t) const;
    double runSecondsAt(double t) const;  // since the application opened
    int missionDay(double t) const;
    void missionStep(Vantor::MissionType type, int amount, double t);
    void noteTurnForMetas(const TurnLog& log, double t);
    void quitMetas(double t);

    // The collect flow for one event at time t. True when it left a card on screen: the flow
    // ends when the player has answered it (afterCard_ then runs).
    bool collect(const board::CashEvent& e, double t);
    void startMetas(double t);
    void credit(const CanShowResult& r, int currency, double t, EventTally& tally);
    bool watches() { return model_.watchShare > 0 && rng_.value01() < model_.watchShare; }
    void act(SimAction::Kind kind, double t, int row = -1, int col = -1, BoosterType b = BoosterType::None);
    void noteDayBalances();

    const RdmConfig& config_;
    const PlayerModel& model_;
    uint64_t seed_;
    int64_t firstDayEpoch_;
    std::map<std::string, EventTally>& tallies_;
    SimRecord* record_;

    SimEngine engine_;
    SimBoard board_;
    engine::Random boardRng_;  // the game's world stream
    engine::Random rng_;       // the player's own choices
    PlayerDays days_;

    // Installation-wide.
    bool freePPGiven_ = false, freeAMGiven_ = false;
    std::optional<board::SavedGame> saved_;
    int bestScore_ = 0;
    int diamonds_ = 0;
    std::map<BoosterType, int> boosters_{{BoosterType::NumberUp, 1}, {BoosterType::Rearrange, 1}, {BoosterType::Hammer, 1}};
    int session_ = 0;
    int day_ = 0;
    std::array<double, 2> firstItemPrice_{};

    // The session.
    double sessionEpoch_ = 0;
    double boardStart_ = 0;  // the current game's board started (the flying gift's timer)
    double readyAt_ = 0;     // the board accepts taps
    double lastTap_ = -1e9;
    bool gameIsOver_ = false;
    std::optional<Card> card_;
    // What runs when the card of the latest collect flow has gone: a box moving on, a wheel
    // filling again.
    std::function<void(double)> afterCard_;
    double cardGoneAt_ = -1;  // the last card finished closing
    std::vector<Gift> gifts_;
    double freeAt_ = 0;  // the player can act again
    std::vector<board::Place> places_;

    // The meta rewards' records, as the game keeps them.
    TimedRewardRecord signRecord_, wheelRecord_;
    int signedDay_ = 0;
    int orClaimDate_ = 0, orClaimedIndex_ = 0, orOnlineTime_ = 0, orOnlineDate_ = 0;
    std::optional<int64_t> missionStart_;  // whole seconds
    mission::Progress missionProgress_;
    bool missionDone_ = false;
    bool missionLooked_ = false;  // this session
    wheel::Slots wheelSlots_{};
    int wheelAdSpins_ = 0;
    gift::Cycle giftCycle_;
    struct Strip {
        double shown = -1, until = -1;
        bool take = false, used = true;
    } strip_;
};

}  // namespace economy
