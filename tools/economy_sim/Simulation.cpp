/*
 * Plays simulated players one after another, pools what they earned and watched, and condenses it
 * into a Report that can be written as JSON or as a text table. loadProfile supplies the parsed
 * configuration; simulate hands it to a new SimPlayer per player, along with one tally map shared
 * by the whole run. Samples stay in arrays with one slot per currency, in the order of CURRENCIES,
 * until the play loop ends, because shares and payouts need the finished totals. toJson and toText
 * work out no statistics of their own: they round, format and lay out the stored figures.
 */
#include "Simulation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

#include "ConfigLint.h"

namespace economy {

namespace {

// Nearest-rank percentile, so the result is a value from the sample and not an interpolation. The
// input must already be sorted ascending. With 10 values and p = 90 the rank is 9, which is index
// 8; with 5 values and p = 50 the rank is ceil(2.5) = 3, index 2.
double percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    const double rank = std::ceil(p / 100.0 * static_cast<double>(sorted.size()));
    // The clamp comes before the cast: p = 0 gives rank - 1 = -1, which has no valid size_t value
    // and has to become index 0 first.
    const size_t i = static_cast<size_t>(std::clamp(rank - 1, 0.0, static_cast<double>(sorted.size() - 1)));
    return sorted[i];
}

std::string money(double v, int decimals = 2) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "$%.*f", decimals, v);
    return buf;
}

std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Takes a fraction, not a percentage: 0.1234 becomes "12.3 %".
std::string percent(double share) { return fixed(share * 100, 1) + " %"; }

// Amounts in the JSON keep 6 decimals, so that a report reads back the same on every machine.
double round6(double v) { return std::round(v * 1e6) / 1e6; }

// Writes either p10 or p99, not both. The low end matters for balances, the high end for daily
// cash and videos, and the ordered JSON keeps the keys in the order they are set here.
nlohmann::ordered_json spreadJson(const Spread& s, bool withP10 = false) {
    nlohmann::ordered_json j;
    j["mean"] = round6(s.mean);
    if (withP10) j["p10"] = round6(s.p10);
    j["p50"] = round6(s.p50);
    j["p90"] = round6(s.p90);
    if (!withP10) j["p99"] = round6(s.p99);
    return j;
}

// The width is a minimum. A longer string comes back whole, so a long name pushes its row out of
// line but loses no characters.
std::string pad(const std::string& s, size_t width, bool right = false) {
    if (s.size() >= width) return s;
    return right ? std::string(width - s.size(), ' ') + s : s + std::string(width - s.size(), ' ');
}

std::string dayText(const std::optional<int>& d) { return d ? "day " + std::to_string(*d) : "never"; }

}  // namespace

// Takes the vector by value because it sorts it; the caller's sample keeps its order. An empty
// sample gives a Spread of zeros, which also avoids dividing by a size of 0.
Spread spreadOf(std::vector<double> values) {
    Spread s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    double sum = 0;
    for (double v : values) sum += v;
    s.mean = sum / static_cast<double>(values.size());
    s.p10 = percentile(values, 10);
    s.p50 = percentile(values, 50);
    s.p90 = percentile(values, 90);
    s.p99 = percentile(values, 99);
    return s;
}

// Returns nothing both when the file cannot be opened and when the engine's parser rejects the
// text. The parser decides alone; the linter runs only after a rejection, to explain it. A null
// why drops the explanation without changing the result.
std::optional<RdmConfig> loadProfile(const std::string& path, std::string* why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (why) *why = "cannot read " + path;
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto config = RdmConfig::Parse(text.str());
    if (!config) {
        if (why) *why = path + " is not a configuration the engine accepts:\n" + lintProfile(text.str()).toText();
        return std::nullopt;
    }
    return config;
}

// Works in two passes: the player loop collects samples and counts, then the figures are derived
// from them. Dividing by zero is avoided throughout by reporting 0 when there are no players,
// videos or cash.
Report simulate(const RdmConfig& config, const SimOptions& o) {
    Report rep;
    rep.options = o;
    // Handed to each SimPlayer, which adds to it in place, so after the loop it holds the sums
    // over the whole run.
    std::map<std::string, EventTally> tallies;
    std::array<std::vector<double>, 2> cashPerPlayerDay;
    std::array<std::vector<std::vector<double>>, 2> balanceByDay;
    std::array<std::vector<double>, 2> firstItemDay;
    std::array<std::vector<long>, 2> canRedeem;
    std::vector<double> videosPerPlayerDay;
    // One inner vector per day has to exist before play starts, since the loop below indexes by
    // day. This relies on a player returning no more than o.days entries. The max keeps a negative
    // day count from turning into a huge size.
    for (size_t c = 0; c < 2; ++c) balanceByDay[c].assign(static_cast<size_t>(std::max(0, o.days)), {});

    for (int p = 0; p < o.players; ++p) {
        // The seed comes from the run seed and the player's index, so no random state passes from
        // one player to the next.
        const uint64_t seed = engine::Random::streamSeed(o.seed, static_cast<uint64_t>(p));
        SimPlayer player(config, o.model, seed, o.firstDayEpoch, tallies);
        const PlayerDays d = player.play(o.days);
        rep.sessions += d.sessions;
        rep.games += d.games;
        rep.taps += d.taps;
        for (size_t c = 0; c < 2; ++c) {
            for (size_t day = 0; day < d.cash[c].size(); ++day) {
                cashPerPlayerDay[c].push_back(d.cash[c][day]);
                balanceByDay[c][day].push_back(d.balance[c][day]);
            }
            // Infinity stands for "did not reach the first item" and sorts behind every real day,
            // so these players still count in the percentiles. With 10 players of whom 4 never get
            // there, p50 is rank 5, a real day, while p90 is rank 9, infinity.
            firstItemDay[c].push_back(d.firstItemDay[c] > 0 ? d.firstItemDay[c] : std::numeric_limits<double>::infinity());
            // Grows to the longest list seen so far; resize sets the new counters to 0.
            if (canRedeem[c].size() < d.canRedeem[c].size()) canRedeem[c].resize(d.canRedeem[c].size());
            for (size_t i = 0; i < d.canRedeem[c].size(); ++i) canRedeem[c][i] += d.canRedeem[c][i];
        }
        rep.otherVideos += d.otherVideos;
        for (int v : d.videos) {
            videosPerPlayerDay.push_back(v);
            rep.videos += v;
        }
    }

    // Widened before multiplying: 10,000,000 players over 3650 days make 36.5 billion, far beyond
    // a 32-bit int.
    rep.playerDays = static_cast<long>(o.players) * o.days;
    double allCash = 0;
    for (size_t c = 0; c < 2; ++c) {
        CurrencyFigures& f = rep.currencies[c];
        f.currency = CURRENCIES[c];
        f.cashPerPlayerDay = spreadOf(cashPerPlayerDay[c]);
        for (double v : cashPerPlayerDay[c]) f.totalCash += v;
        allCash += f.totalCash;
        // Divides by the videos of the whole run, not by those of one currency, so the payouts of
        // the two currencies add up to the report's overall payout. $50 over 2,000 videos gives
        // $25 per 1,000.
        f.payoutPer1000Videos = rep.videos > 0 ? f.totalCash / static_cast<double>(rep.videos) * 1000 : 0;
        std::vector<double> days = firstItemDay[c];
        std::sort(days.begin(), days.end());
        // Turns an infinite percentile into "no day". The finite check must come before the cast,
        // because converting infinity to int is undefined.
        auto dayAt = [&](double p) -> std::optional<int> {
            const double v = percentile(days, p);
            if (days.empty() || !std::isfinite(v)) return std::nullopt;
            return static_cast<int>(v);
        };
        const CurrencyConfig* cc = config.Find(f.currency);
        // A currency that is not configured or has no items keeps the defaults: no days and a
        // share of 0. Without this test it would be reported with days for an item that does not
        // exist.
        if (cc && !cc->items.empty()) {
            f.firstItemDayP50 = dayAt(50);
            f.firstItemDayP90 = dayAt(90);
            const long never = std::count_if(days.begin(), days.end(), [](double v) { return !std::isfinite(v); });
            f.neverReachShare = o.players > 0 ? static_cast<double>(never) / o.players : 0;
        }
        // The counters line up with the configured items by index. An item past the end of the
        // counters gets a share of 0.
        if (cc)
            for (size_t i = 0; i < cc->items.size(); ++i)
                f.items.push_back({cc->items[i].name, cc->items[i].value,
                                   o.players > 0 && i < canRedeem[c].size() ? static_cast<double>(canRedeem[c][i]) / o.players : 0});
        for (const auto& b : balanceByDay[c]) f.balanceByDay.push_back(spreadOf(b));
    }
    rep.videosPerPlayerDay = spreadOf(videosPerPlayerDay);
    // The same ratio as the payout below, seen from the other side: 40 videos per dollar is $25
    // per 1,000 videos.
    rep.videosPerDollar = allCash > 0 ? static_cast<double>(rep.videos) / allCash : 0;
    rep.payoutPer1000Videos = rep.videos > 0 ? allCash / static_cast<double>(rep.videos) * 1000 : 0;

    // Events in the order the game lists them, then any other name the engine was asked.
    std::vector<std::string> order;
    for (const auto& e : gameEvents()) order.push_back(e.name);
    // The map iterates in name order, so names missing from gameEvents follow the listed ones
    // alphabetically.
    for (const auto& [name, t] : tallies)
        if (std::find(order.begin(), order.end(), name) == order.end()) order.push_back(name);
    for (const std::string& name : order) {
        auto it = tallies.find(name);
        // An event that was not asked for once gets no row, so the list can be shorter than the
        // game's own.
        if (it == tallies.end() || it->second.asked == 0) continue;
        EventFigure e;
        e.name = name;
        // The currency is read from the last two letters: FlyAM is Amazon, while ProgressPP and
        // names with any other ending count as PayPal. A name of just two letters also counts as
        // PayPal.
        e.currency = name.size() > 2 && name.substr(name.size() - 2) == "AM" ? "Amazon" : "PayPal";
        e.tally = it->second;
        e.cashShare = allCash > 0 ? e.tally.cash / allCash : 0;
        rep.events.push_back(std::move(e));
    }
    return rep;
}

// Cash and shares are rounded here, at the moment of writing, so the Report itself keeps full
// precision and the text table works from unrounded numbers.
nlohmann::ordered_json Report::toJson() const {
    using J = nlohmann::ordered_json;
    J j;
    const PlayerModel& m = options.model;
    j["profile"] = options.profileName;
    j["players"] = options.players;
    j["days"] = options.days;
    j["seed"] = options.seed;
    j["model"] = {{"sessionsPerDay", m.sessionsPerDay}, {"sessionMinutes", m.sessionMinutes},
                  {"tapsPerMinute", m.tapsPerMinute},   {"watchShare", m.watchShare},
                  {"missShare", m.missShare},
                  {"boosters", m.boosters},             {"boosterShare", m.boosterShare},
                  {"dailyReward", m.dailyReward},
                  {"wheel", m.wheel},                   {"giftBoxes", m.giftBoxes},
                  {"mission", m.mission},               {"videoSeconds", m.videoSeconds}};
    j["playerDays"] = playerDays;
    j["sessions"] = sessions;
    j["games"] = games;
    j["taps"] = taps;
    J cur = J::object();
    for (const CurrencyFigures& f : currencies) {
        J c;
        c["cashPerPlayerDay"] = spreadJson(f.cashPerPlayerDay);
        c["totalCash"] = round6(f.totalCash);
        c["payoutPer1000Videos"] = round6(f.payoutPer1000Videos);
        // Stays JSON null for a currency without items, so a reader can tell "no item" from "item
        // not reached", where the object exists but its days are null.
        J first = nullptr;
        if (!f.items.empty()) {
            first = J::object();
            first["item"] = f.items.front().name;
            first["price"] = f.items.front().price;
            first["dayP50"] = f.firstItemDayP50 ? J(*f.firstItemDayP50) : J(nullptr);
            first["dayP90"] = f.firstItemDayP90 ? J(*f.firstItemDayP90) : J(nullptr);
            first["neverShare"] = round6(f.neverReachShare);
        }
        c["firstItem"] = first;
        J items = J::array();
        for (const ItemFigure& i : f.items)
            items.push_back({{"item", i.name}, {"price", i.price}, {"canRedeemShare", round6(i.canRedeemShare)}});
        c["items"] = items;
        J days = J::array();
        for (const Spread& s : f.balanceByDay) days.push_back(spreadJson(s, true));
        c["balanceByDay"] = days;
        cur[f.currency] = c;
    }
    j["currencies"] = cur;
    j["videos"] = {{"perPlayerDay", spreadJson(videosPerPlayerDay)},
                   {"total", videos},
                   {"outsideCashFeatures", otherVideos},
                   {"perDollar", round6(videosPerDollar)},
                   {"payoutPer1000Videos", round6(payoutPer1000Videos)}};
    J ev = J::array();
    for (const EventFigure& e : events) {
        // Starts as an empty object, so an event without refusals shows {} and not null.
        J refused = J::object();
        for (const auto& [k, v] : e.tally.refused) refused[k] = v;
        ev.push_back({{"event", e.name},
                      {"currency", e.currency},
                      {"cash", round6(e.tally.cash)},
                      {"cashShare", round6(e.cashShare)},
                      {"offers", e.tally.asked},
                      {"accepted", e.tally.accepted},
                      {"refused", refused},
                      {"cardOnScreen", e.tally.cardOnScreen},
                      {"videosOffered", e.tally.videosOffered},
                      {"videosWatched", e.tally.videosWatched}});
    }
    j["events"] = ev;
    return j;
}

// Builds the table from fixed-width columns. Money and percentages are rounded for reading, so a
// share of 0.0004 prints as "0.0 %".
std::string Report::toText() const {
    std::ostringstream o;
    const PlayerModel& m = options.model;
    o << "quintile-sim: " << options.profileName << ", " << options.players << " players x " << options.days
      << " days, seed " << options.seed << "\n";
    o << "player: " << m.sessionsPerDay << " sessions/day of " << fixed(m.sessionMinutes, 1) << " min, "
      << fixed(m.tapsPerMinute, 1) << " taps/min, " << percent(m.missShare) << " of them slips, watches "
      << percent(m.watchShare) << " of offered videos, boosters "
      << (m.boosters ? "on" : "off") << "; daily reward " << (m.dailyReward ? "on" : "off") << ", wheel "
      << (m.wheel ? "on" : "off") << ", gift boxes " << (m.giftBoxes ? "on" : "off") << ", mission "
      << (m.mission ? "on" : "off") << "\n";
    o << "played: " << sessions << " sessions, " << games << " games, " << taps << " taps\n\n";

    o << pad("", 28) << pad("PayPal", 12, true) << pad("Amazon", 12, true) << "\n";
    // The two headings above are fixed text, so currencies[0] must be PayPal and currencies[1]
    // Amazon. A change to the order of CURRENCIES would put figures under the wrong heading.
    auto row = [&](const std::string& label, auto get) {
        o << pad(label, 28) << pad(get(currencies[0]), 12, true) << pad(get(currencies[1]), 12, true) << "\n";
    };
    row("cash / player-day   mean", [](const CurrencyFigures& f) { return money(f.cashPerPlayerDay.mean, 3); });
    row("                    p50", [](const CurrencyFigures& f) { return money(f.cashPerPlayerDay.p50, 3); });
    row("                    p90", [](const CurrencyFigures& f) { return money(f.cashPerPlayerDay.p90, 3); });
    row("                    p99", [](const CurrencyFigures& f) { return money(f.cashPerPlayerDay.p99, 3); });
    row("cash in all", [](const CurrencyFigures& f) { return money(f.totalCash); });
    row("payout / 1,000 videos", [](const CurrencyFigures& f) { return money(f.payoutPer1000Videos); });
    row("first item", [](const CurrencyFigures& f) {
        return f.items.empty() ? std::string("-") : f.items.front().name;
    });
    row("  reached         p50", [](const CurrencyFigures& f) { return f.items.empty() ? "-" : dayText(f.firstItemDayP50); });
    row("                  p90", [](const CurrencyFigures& f) { return f.items.empty() ? "-" : dayText(f.firstItemDayP90); });
    row("  never reached", [](const CurrencyFigures& f) { return f.items.empty() ? "-" : percent(f.neverReachShare); });
    o << "\ncould redeem at the end (balance and conditions):\n";
    for (const CurrencyFigures& f : currencies)
        for (const ItemFigure& i : f.items)
            o << "  " << pad(i.name, 14) << pad(money(i.price), 10, true) << pad(percent(i.canRedeemShare), 10, true) << "\n";
    o << "\nvideos / player-day: mean " << fixed(videosPerPlayerDay.mean, 1) << ", p50 " << fixed(videosPerPlayerDay.p50, 0)
      << ", p90 " << fixed(videosPerPlayerDay.p90, 0) << "; " << fixed(videosPerDollar, 1) << " videos per $1 awarded; "
      << money(payoutPer1000Videos) << " per 1,000 videos\n\n";

    o << pad("event", 11) << pad("cash", 12, true) << pad("share", 9, true) << pad("offers", 9, true)
      << pad("accepted", 10, true) << pad("videos", 14, true) << "  refused / not paid\n";
    for (const EventFigure& e : events) {
        std::string refused;
        for (const auto& [k, v] : e.tally.refused) refused += (refused.empty() ? "" : ", ") + std::to_string(v) + " " + k;
        // This count is kept outside the refused map, so it is appended separately, with a comma
        // only if something stands before it.
        if (e.tally.cardOnScreen > 0)
            refused += (refused.empty() ? "" : ", ") + std::to_string(e.tally.cardOnScreen) + " behind a card on screen";
        o << pad(e.name, 11) << pad(money(e.tally.cash), 12, true) << pad(percent(e.cashShare), 9, true)
          << pad(std::to_string(e.tally.asked), 9, true) << pad(std::to_string(e.tally.accepted), 10, true)
          << pad(std::to_string(e.tally.videosWatched) + "/" + std::to_string(e.tally.videosOffered), 14, true) << "  "
          << (refused.empty() ? "-" : refused) << "\n";
    }
    o << "(videos: watched/offered by the event's card, its flying gift (FlyAM) or its number strip (ProgressPP); the\n"
         " wheel's video spins count in the totals only; behind a card: asked while another card was on screen)\n";
    return o.str();
}

}  // namespace economy
