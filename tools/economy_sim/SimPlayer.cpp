/*
 * Carries one simulated player through whole days: it picks each session's start and length, then
 * repeats one decision, what the player does next and when, until the session's time is up. A turn
 * changes the board first, and the cash events it leaves go to the engine in time order. An event
 * may open a card, and an open card is answered before anything else happens. Two times hold the
 * player back, readyAt_ for the board and freeAt_ for the player, both in seconds from the
 * session's start. An added or removed draw on rng_ or boardRng_ shifts whatever follows in that
 * stream.
 */
#include "SimPlayer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "board/BoosterHelper.h"
#include "board/FlyingGift.h"
#include "board/GameController.h"
#include "cashout/CardRewardRules.h"

using namespace board;

namespace economy {

namespace {

constexpr double FRAME = 1.0 / 60;
constexpr double CARD_CLOSE_SECONDS = 0.5;  // a popup's close animation
// From the game-over popup's button to the next board's deal (the scene fades out first), and
// the double's diamond flight before that.
constexpr double NEW_GAME_SECONDS = 0.5;
constexpr double DOUBLE_FLIGHT_SECONDS = 2.5;
constexpr double GAME_OVER_LOOK_SECONDS = 2.0;  // the popup counts the score up first
constexpr double DAY_START_HOUR = 8, DAY_END_HOUR = 23;
// A gift is taken only while it has this long left to live.
constexpr double GIFT_MARGIN = 1.0;
// The shop popup opens, the purchase, and it closes again.
constexpr double BUY_BOOSTER_SECONDS = 1.5;

// Two-way only: a currency other than Amazon counts as PayPal. The result indexes CURRENCIES and
// the per-currency arrays.
int currencyIndex(Vantor::Currency c) { return c == Vantor::Currency::Amazon ? AMAZON : PAYPAL; }

}  // namespace

void EventTally::add(const EventTally& o) {
    asked += o.asked;
    accepted += o.accepted;
    for (const auto& [k, v] : o.refused) refused[k] += v;
    cardOnScreen += o.cardOnScreen;
    videosOffered += o.videosOffered;
    videosWatched += o.videosWatched;
    cash += o.cash;
}

std::string reasonKind(const std::string& reason) {
    // "block by <kind> <numbers...>": the kind names the throttle; anything else as it is.
    if (reason.rfind("block by ", 0) == 0) {
        // The prefix is 9 characters long, so the search starts at the kind itself. In "block by
        // rate 57 60" the next space is at 13 and the first 13 characters stay. With no further
        // space, end is npos and the whole reason is kept.
        const size_t end = reason.find(' ', 9);
        return reason.substr(0, end);
    }
    return reason;
}

uint64_t SimPlayer::sessionSeed(uint64_t playerSeed, int session) {
    // Session streams are numbered from 1000 up, which keeps them apart from stream 1, the
    // player's own choices.
    return engine::Random::streamSeed(playerSeed, 1000 + static_cast<uint64_t>(session));
}

// The config, the model and the tallies are held by reference and must outlive the player. A null
// record turns recording off.
SimPlayer::SimPlayer(const RdmConfig& config, const PlayerModel& model, uint64_t seed, int64_t firstDayEpoch,
                     std::map<std::string, EventTally>& tallies, SimRecord* record)
    : config_(config),
      model_(model),
      seed_(seed),
      firstDayEpoch_(firstDayEpoch),
      tallies_(tallies),
      record_(record),
      engine_(config),
      rng_(engine::Random::streamSeed(seed, 1)) {
    // A currency without items gets an infinite price, so no balance reaches it and its
    // firstItemDay stays 0.
    for (int c = 0; c < 2; ++c) {
        const auto* items = engine_.items(CURRENCIES[static_cast<size_t>(c)]);
        firstItemPrice_[static_cast<size_t>(c)] =
            items && !items->empty() ? items->front().value : std::numeric_limits<double>::infinity();
    }
}

PlayerDays SimPlayer::play(int days) {
    // The loop runs on the member day_ because credits and video counts index the daily vectors by
    // it. The day's entries are therefore pushed before its first session.
    for (day_ = 0; day_ < days; ++day_) {
        for (int c = 0; c < 2; ++c) days_.cash[static_cast<size_t>(c)].push_back(0);
        days_.videos.push_back(0);
        const double dayEpoch = static_cast<double>(firstDayEpoch_) + 86400.0 * day_;
        const int n = std::max(0, model_.sessionsPerDay);
        // The 15 waking hours are split evenly: three sessions a day give slots of 18000 s. Each
        // session lasts 0.5 to 1.5 times the model's length and starts at random within what its
        // slot leaves free. One longer than its slot starts at the slot's beginning.
        const double slot = (DAY_END_HOUR - DAY_START_HOUR) * 3600 / std::max(1, n);
        for (int i = 0; i < n; ++i) {
            const double length = model_.sessionMinutes * 60 * (0.5 + rng_.value01());
            const double room = std::max(0.0, slot - length);
            const double start = std::floor(DAY_START_HOUR * 3600 + slot * i + room * rng_.value01());
            playSession(day_, dayEpoch + start, length);
        }
        noteDayBalances();
    }
    for (int c = 0; c < 2; ++c) {
        auto& out = days_.canRedeem[static_cast<size_t>(c)];
        out.clear();
        if (const auto* items = engine_.items(CURRENCIES[static_cast<size_t>(c)]))
            for (const RdmItem& item : *items) out.push_back(engine_.open() && engine_.canBuy(item));
    }
    return days_;
}

void SimPlayer::noteDayBalances() {
    for (int c = 0; c < 2; ++c) days_.balance[static_cast<size_t>(c)].push_back(engine_.cash(CURRENCIES[static_cast<size_t>(c)]));
}

int64_t SimPlayer::secondsAt(double t) const { return static_cast<int64_t>(std::floor(epochAt(t))); }

// Copies the grid, life, cash and video count as they are now, so callers must record an action
// before they apply its effects.
void SimPlayer::act(SimAction::Kind kind, double t, int row, int col, BoosterType b) {
    if (!record_) return;
    SimAction a;
    a.kind = kind;
    a.at = t;
    a.row = row;
    a.col = col;
    a.booster = b;
    a.grid = board_.grid;
    a.life = board_.state.life;
    a.cash[PAYPAL] = engine_.cash(CURRENCIES[PAYPAL]);
    a.cash[AMAZON] = engine_.cash(CURRENCIES[AMAZON]);
    a.videos = engine_.videos();
    record_->actions.push_back(a);
}

// gifts_ has to be emptied together with the move of boardStart_: the next spawn time is worked
// out from both.
void SimPlayer::startBoard(double t) {
    boardStart_ = t;
    readyAt_ = t + TAP_UNLOCK_DELAY;
    gifts_.clear();
    gameIsOver_ = false;
    startMetas(t);
}

void SimPlayer::startMetas(double t) {
    // The game screen's metas start with it: the PayPal box comes up, no strip shows.
    giftCycle_ = gift::Cycle{};
    gift::setup(giftCycle_, engine_.open(), runSecondsAt(t), nullptr);
    // A fresh Strip is marked used, so stripDue answers nothing until a record raises one.
    strip_ = Strip{};
}

void SimPlayer::playSession(int /*day*/, double start, double length) {
    ++days_.sessions;
    sessionEpoch_ = start;
    // One seed serves both the engine's launch and the board's stream, and session_ moves on so
    // that the next launch gets another.
    const uint64_t seed = sessionSeed(seed_, session_++);
    engine_.launch(seed, secondsAt(0));
    boardRng_.reseed(seed);
    if (saved_) {
        // A resumed game also takes back its saved random state, replacing the seed just set, so
        // its stream goes on from the last saved turn.
        boardRng_.setState(saved_->random);
        board_.resume(*saved_);
    } else {
        board_.newGame(boardRng_, bestScore_);
        ++days_.games;
    }
    card_.reset();
    afterCard_ = nullptr;
    cardGoneAt_ = -1;
    // Far in the past, so that the first tap waits for the look time and not for the tap gap.
    lastTap_ = -1e9;
    freeAt_ = 0;
    missionLooked_ = false;
    // The mission starts the first time the game opens (by the server's clock).
    if (!missionStart_) missionStart_ = static_cast<int64_t>(std::floor(sessionEpoch_ - runSecondsAt(0)));
    startBoard(0);
    if (record_) {
        act(SimAction::Kind::Launch, 0);
        record_->actions.back().seed = seed;
        record_->actions.back().epoch = secondsAt(0);
    }

    for (;;) {
        if (card_) {
            answerCard();
            continue;
        }
        const double t = std::max(freeAt_, readyAt_);
        // At 30 taps a minute the gap is 2 s times 0.5 to 1.5, so 1 to 3 s after the last tap. The
        // floor of 0.1 avoids a division by zero.
        const double gap = 60.0 / std::max(0.1, model_.tapsPerMinute) * (0.5 + rng_.value01());
        const double tapAt = std::max(t + model_.lookSeconds, lastTap_ + gap);
        // Whatever else the free player would do before that tap, the earliest first.
        enum class Next { Tap, Gift, Daily, Wheel, Mission, Box, Strip };
        Next next = Next::Tap;
        double at = tapAt;
        Gift* gift = nullptr;
        // The comparison is strict: on a tie the candidate considered first stays, and the tap
        // beats them all. Nothing due at or after the session's end is taken.
        auto consider = [&](std::optional<double> due, Next what) {
            if (due && *due < at && *due < length) {
                at = *due;
                next = what;
            }
        };
        if (engine_.open()) {
            consider(dailyDue(t), Next::Daily);
            consider(wheelDue(t), Next::Wheel);
            consider(missionDue(t), Next::Mission);
            consider(giftBoxDue(t), Next::Box);
            consider(stripDue(t), Next::Strip);
            // Flying gifts up to then: each spawn is one offered video.
            auto nextSpawn = [&] { return boardStart_ + GameController::FLYING_GIFT_INTERVAL * static_cast<double>(gifts_.size() + 1); };
            // The spawn number comes from the size of gifts_, so taken and missed gifts must stay
            // in the list. Whether the player will want the gift is drawn once, here.
            for (double s = nextSpawn(); s <= std::min(tapAt, length); s = nextSpawn()) {
                gifts_.push_back({s, watches(), false});
                ++tallies_["FlyAM"].videosOffered;
            }
            for (Gift& g : gifts_) {
                const double take = std::max(g.spawn + model_.reactSeconds, t);
                if (g.take && !g.done && take + GIFT_MARGIN < g.spawn + FlyingGift::LIFE_TIME) {
                    // Unlike the metas, a gift wins a tie against the tap.
                    if (take < at || (take == at && next == Next::Tap)) {
                        at = take;
                        next = Next::Gift;
                        gift = &g;
                    }
                    break;
                }
            }
        }
        // Each continue goes back to the session loop, so all due times are worked out again after
        // an action.
        switch (next) {
            case Next::Gift: takeGift(*gift, at); continue;
            case Next::Daily: playDaily(at); continue;
            case Next::Wheel: playWheel(at); continue;
            case Next::Mission: playMission(at); continue;
            case Next::Box: playGiftBox(at); continue;
            case Next::Strip: playStrip(at); continue;
            case Next::Tap: break;
        }
        // Metas and gifts due before the end have had their turn by now. Play that ran past the
        // planned length moves the quit to the moment the player is free.
        if (tapAt >= length) {
            const double quit = std::max(t, length);
            act(SimAction::Kind::Quit, quit);
            quitMetas(quit);
            return;
        }
        tapTurn(tapAt);
    }
}

// Picks by preference: a cash tile, a booster by the model's share, a merging tap, a booster when
// nothing merges, and last a random cell.
void SimPlayer::tapTurn(double t) {
    lastTap_ = t;
    board_.cashTiles(places_);
    // A share of zero is tested before the draw, so a switched-off habit uses nothing from rng_.
    if (places_.empty() && model_.boosterShare > 0 && rng_.value01() < model_.boosterShare && boosterTurn(t)) return;
    if (places_.empty()) {
        board_.mergingTaps(places_);
        // A miss empties the list, which leads to the random cell below and not to a booster.
        if (!places_.empty() && model_.missShare > 0 && rng_.value01() < model_.missShare) places_.clear();
        else if (places_.empty() && boosterTurn(t)) return;
    }
    Place p;
    if (!places_.empty()) p = places_[static_cast<size_t>(rng_.range(0, static_cast<int>(places_.size())))];
    else p = {rng_.range(0, BOARD_SIZE_Y), rng_.range(0, BOARD_SIZE_X)};
    // Read before the tap, which may change the cell. A tap on a cash tile gives no free card.
    const bool cash = isCashNumber(board_.grid[p.row][p.col]);
    act(SimAction::Kind::Tap, t, p.row, p.col);
    ++days_.taps;
    const TurnLog log = board_.tap(p, boardRng_);
    std::optional<CashEvent> free;
    if (!cash && engine_.open()) {
        free = freeCardFor(board_.state.swapCount, freePPGiven_, freeAMGiven_);
        // The flag is set before the engine is asked, so a free card that is refused is still used
        // up.
        if (free) (*free == FREE_PP ? freePPGiven_ : freeAMGiven_) = true;
    }
    runTurn(log, t, free);
}

// Returns false, with nothing spent, when boosters are off or none is owned or affordable. The
// caller then goes on with its own choice.
bool SimPlayer::boosterTurn(double t) {
    if (!model_.boosters) return false;
    constexpr BoosterType ORDER[] = {BoosterType::Rearrange, BoosterType::Hammer, BoosterType::NumberUp};
    BoosterType use = BoosterType::None;
    for (BoosterType b : ORDER)
        if (boosters_[b] > 0) {
            use = b;
            break;
        }
    if (use == BoosterType::None) {
        // None left: buy the first one the diamonds pay for (its shop opens from its button).
        for (BoosterType b : ORDER)
            if (diamonds_ >= BoosterHelper::getInfo(b).price) {
                use = b;
                break;
            }
        if (use == BoosterType::None) return false;
        act(SimAction::Kind::BuyBooster, t, -1, -1, use);
        diamonds_ -= BoosterHelper::getInfo(use).price;
        boosters_[use] += 1;
        t += BUY_BOOSTER_SECONDS;
    }
    boosters_[use] -= 1;
    TurnLog log;
    if (use == BoosterType::NumberUp) {
        // A tile that merges once raised by two, else any tile.
        std::vector<Place> good;
        SearchWork w;
        for (int r = 0; r < BOARD_SIZE_Y; ++r)
            for (int c = 0; c < BOARD_SIZE_X; ++c) {
                if (board_.grid[r][c] <= 0) continue;
                // Each trial works on a copy, so the real board stays as it is until the booster
                // is used.
                Grid g = board_.grid;
                g[r][c] += 1;
                if (isTipCandidate(g, {r, c}, w)) good.push_back({r, c});
            }
        // With no good tile, cells are drawn until one holds a number above zero, so the board
        // must have at least one.
        Place p;
        if (!good.empty()) p = good[static_cast<size_t>(rng_.range(0, static_cast<int>(good.size())))];
        else
            do p = {rng_.range(0, BOARD_SIZE_Y), rng_.range(0, BOARD_SIZE_X)};
            while (board_.grid[p.row][p.col] <= 0);
        act(SimAction::Kind::Booster, t, p.row, p.col, use);
        log = board_.numberUp(p, boardRng_);
    } else {
        act(SimAction::Kind::Booster, t, -1, -1, use);
        log = use == BoosterType::Rearrange ? board_.rearrange(boardRng_) : board_.hammer(boardRng_);
    }
    runTurn(log, t, std::nullopt);
    return true;
}

void SimPlayer::runTurn(const TurnLog& log, double t, const std::optional<CashEvent>& freeCard) {
    struct Due {
        double at;
        CashEvent e;
    };
    std::vector<Due> due;
    if (freeCard) due.push_back({t + stepSeconds(FREE_CARD_DELAY), *freeCard});
    // A cash tile's event waits 0.1 s; another one leaving in that time takes its place.
    std::vector<TurnLog::CashLeft> left = log.cashLeft;
    // Tiles leaving at the same moment keep the log's order, and the last of them is the one whose
    // event survives.
    std::stable_sort(left.begin(), left.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
    // Each tile is compared only with the next. With the 0.1 s wait and tiles leaving at 0.20,
    // 0.25 and 0.50, the first is dropped, since 0.25 comes before 0.30, and the other two pay.
    for (size_t i = 0; i < left.size(); ++i)
        if (i + 1 == left.size() || left[i + 1].at >= left[i].at + LEVEL_EVENT_DELAY)
            due.push_back({t + left[i].at + stepSeconds(LEVEL_EVENT_DELAY), levelEventFor(left[i].pp)});
    bool flew = false;
    // The save comes last so that it holds the board and random state after the cards and the coin
    // flight. A finished game skips all three steps.
    if (!log.gameOver) {
        for (const CashEvent& e : board_.takeCards(boardRng_)) due.push_back({t + log.settle, e});
        flew = board_.coinFlyOut(boardRng_, engine_.open());
        saved_ = board_.saved(boardRng_);
    }
    std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.at < b.at; });
    // Time order matters: a card opened by an earlier event makes the later ones count as arriving
    // with a card on screen.
    for (const Due& d : due) collect(d.e, d.at);
    readyAt_ = t + log.settle + (flew ? COIN_FLY_OUT_SECONDS : 0) + FRAME;
    freeAt_ = t;
    noteTurnForMetas(log, t);
    // Collecting adds questions but no actions, so the last action is still this turn's tap or
    // booster. This must come before gameOver, which appends its own.
    if (record_ && !record_->actions.empty()) record_->actions.back().ready = readyAt_;
    if (log.gameOver) gameOver(t + log.settle);
}

void SimPlayer::gameOver(double t) {
    gameIsOver_ = true;
    saved_.reset();
    const int score = board_.state.score;
    bestScore_ = std::max(bestScore_, score);
    // Whole-number division: 799 points give 0 diamonds, 8000 give 10, and from 160000 on it stays
    // at 200. A reward of 0 offers no double.
    const int reward = std::clamp(score / 800, 0, 200);
    diamonds_ += reward;
    const double r = std::max(t + GAME_OVER_LOOK_SECONDS, freeAt_);
    double next = r;
    if (reward > 0 && watches()) {
        act(SimAction::Kind::GameOverDouble, r);
        diamonds_ += reward;
        ++days_.otherVideos;
        next = r + model_.videoSeconds + DOUBLE_FLIGHT_SECONDS;
    } else {
        act(SimAction::Kind::GameOverNoThanks, r);
    }
    ++days_.games;
    // The answer is recorded above, before the deal, so it shows the finished board. A card left
    // open by the last turn stays in card_ and is answered once the new board is ready.
    board_.newGame(boardRng_, bestScore_);
    startBoard(next + NEW_GAME_SECONDS);
    freeAt_ = next;
}

void SimPlayer::answerCard() {
    const Card card = *card_;
    EventTally& tally = tallies_[card.event];
    const double r = std::max({card.openedAt + model_.reactSeconds, readyAt_, freeAt_});
    double gone = r;
    if (cashout::cardRewardLook(card.result.pickCondition).videoButton) {
        if (watches()) {
            act(SimAction::Kind::Watch, r);
            gone = r + model_.videoSeconds;
            engine_.countVideo();
            ++tally.videosWatched;
            ++days_.videos[static_cast<size_t>(day_)];
            // Only plans that wait for the video pay here; collect has already credited those with
            // creditNow.
            if (card.plan.creditOnCollect) credit(card.result, card.currency, gone, tally);
        } else {
            // A declining player must wait until the close button has faded in, however fast the
            // reaction.
            const double c = std::max(r, card.openedAt + cashout::CardRewardTiming::CLOSE_DELAY + cashout::CardRewardTiming::CLOSE_FADE);
            act(SimAction::Kind::Close, c);
            gone = c + model_.interstitialSeconds;
        }
    } else {
        act(SimAction::Kind::Collect, r);
    }
    card_.reset();
    cardGoneAt_ = gone + CARD_CLOSE_SECONDS;
    freeAt_ = cardGoneAt_;
    // The callback is moved out and cleared before it runs, because a wheel spin inside it can
    // open another card and store a new callback. Clearing afterwards would lose that one.
    if (auto next = std::move(afterCard_)) {
        afterCard_ = nullptr;
        next(gone);
    }
}

void SimPlayer::takeGift(Gift& g, double t) {
    // Marked first so that the session loop does not pick the same gift again. There is no decline
    // here, as the choice was made at the spawn.
    g.done = true;
    act(SimAction::Kind::TakeGift, t);
    const double end = t + model_.videoSeconds;
    engine_.countVideo();
    ++days_.videos[static_cast<size_t>(day_)];
    ++tallies_["FlyAM"].videosWatched;
    freeAt_ = end;
    collect({Vantor::Currency::Amazon, "FlyAM"}, end);
}

bool SimPlayer::collect(const CashEvent& e, double t) {
    if (!engine_.open()) return false;  // the gate is closed: the flow does nothing
    const std::string name(e.name);
    const int cur = currencyIndex(e.currency);
    EventTally& tally = tallies_[name];
    const CanShowResult result = engine_.ask(CURRENCIES[static_cast<size_t>(cur)], name, secondsAt(t));
    if (record_) record_->questions.push_back({name, result.canShow, result.reason, result.value});
    ++tally.asked;
    if (result.canShow) ++tally.accepted;
    else ++tally.refused[reasonKind(result.reason)];
    // A card still counts as showing while it closes, up to cardGoneAt_.
    const bool shown = card_.has_value() || t < cardGoneAt_;
    const cashout::CollectPlan plan = cashout::planCollect(result, shown);
    if (!plan.award) {
        if (result.canShow && shown) ++tally.cardOnScreen;
        return false;
    }
    if (plan.refreshNow) ++tally.cardOnScreen;
    if (plan.creditNow) credit(result, cur, t, tally);
    if (!plan.openPopup) return false;
    // The card is only stored here; the session loop answers it on its next pass.
    card_ = Card{name, cur, result, plan, t};
    if (cashout::cardRewardLook(result.pickCondition).videoButton) ++tally.videosOffered;
    return true;
}

void SimPlayer::credit(const CanShowResult& r, int currency, double /*t*/, EventTally& tally) {
    // The engine is credited first, so the balance compared with the first item's price includes
    // this amount. The day is stored once, counted from 1: a credit with day_ at 2 stores 3.
    engine_.collect(r);
    tally.cash += r.value;
    const size_t c = static_cast<size_t>(currency);
    days_.cash[c][static_cast<size_t>(day_)] += r.value;
    if (days_.firstItemDay[c] == 0 && engine_.cash(CURRENCIES[c]) >= firstItemPrice_[c]) days_.firstItemDay[c] = day_ + 1;
}

}  // namespace economy
