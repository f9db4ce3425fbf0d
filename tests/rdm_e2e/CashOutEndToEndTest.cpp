// Cash-outs through the headless binary against the local reward server: the item cycle, the
// 24-hour redeem, refusals and dropped connections, and every stage across restarts. The
// device clock is moved with the driver's clock command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RewardServerFixture.h"
#include "support/Quintile.h"

using nlohmann::json;
using testsupport::TempDir;

namespace {

constexpr const char* ACCOUNT = "player.one@example.com";

struct Step {
    json cmd;
    bool mayFail = false;
};

Step cmd(json j) { return {std::move(j)}; }
Step click(const std::string& name) { return cmd({{"cmd", "click"}, {"name", name}}); }
Step typeIn(const std::string& name, const std::string& text) { return cmd({{"cmd", "type"}, {"name", name}, {"text", text}}); }
Step advance(double s) { return cmd({{"cmd", "advance"}, {"seconds", s}}); }
Step until(const std::string& what) { return cmd({{"cmd", "until"}, {"what", what}, {"timeout", 5}}); }
Step clockAt(const std::string& iso) { return cmd({{"cmd", "clock"}, {"local", iso}}); }
Step state() { return cmd({{"cmd", "state"}}); }
Step texts(const std::string& under) { return cmd({{"cmd", "texts"}, {"under", under}}); }
Step prefs(const std::string& store) { return cmd({{"cmd", "prefs"}, {"store", store}}); }
Step addCash(const std::string& currency, double amount) {
    return cmd({{"cmd", "rdm"}, {"add_cash", {{"currency", currency}, {"amount", amount}}}});
}
Step addAds(int n) { return cmd({{"cmd", "rdm"}, {"add_ads", n}}); }

class CashOutEndToEnd : public ::testing::Test {
protected:
    rdme2e::Server server;
    TempDir data;
    std::vector<json> answers;

    // While PayPal's 24-hour redeem is open its counter leads there; the item flows start with
    // a player whose 24-hour cash-out is behind them, so the counter opens the list.
    bool payPal24hDone = true;

    // One run of the game on the data folder: boots at the local time `at` (the gameplay
    // tutorial marked seen), waits for the reward engine, then runs the steps. Answers in
    // `answers`, one per step.
    void play(const std::string& at, const std::vector<Step>& steps) {
        const json done = {{"cmd", "set_pref"}, {"store", "encrypted"}, {"key", "rdm_24h_statusPayPal"}, {"type", "int"}, {"value", 6}};
        std::vector<Step> all = {until("scene:Game"), clockAt(at),
                                 cmd({{"cmd", "set_pref"}, {"store", "plain"}, {"key", "tut_gameplay"}, {"type", "int"}, {"value", 1}}),
                                 cmd(payPal24hDone ? done : json{{"cmd", "state"}}), advance(3),
                                 cmd({{"cmd", "ads"}, {"rewarded", "complete"}})};
        all.insert(all.end(), steps.begin(), steps.end());
        std::vector<std::string> lines;
        for (const auto& s : all) lines.push_back(s.cmd.dump());
        // Every run deals a new game: the cash-out records are what carries over.
        auto flags = server.flags();
        flags.push_back("--no-resume");
        auto r = testsupport::runQuintile(data.path, lines, flags);
        ASSERT_EQ(r.exitCode, 0) << r.stderrText;
        ASSERT_EQ(r.answers.size(), all.size()) << r.stderrText;
        for (size_t i = 0; i < all.size(); ++i)
            if (!all[i].mayFail) {
                EXPECT_TRUE(r.answers[i].value("ok", false)) << all[i].cmd.dump() << " -> " << r.answers[i].dump();
            }
        answers.assign(r.answers.begin() + 6, r.answers.end());
    }
    const json& last() { return answers.back(); }
    std::string itemStage(const json& snapshot, const std::string& index) {
        return snapshot["cashout"]["PayPal"]["items"].value(index, std::string("?"));
    }

    static std::vector<Step> redeemItem(int index) {
        const std::string row = "PopupCashOut/ILvCashOut" + std::to_string(index);
        return {click("UIDirectorCashPP"),         until("popup:PopupCashOut"),      click(row + "/ButtonRedeem"),
                until("popup:PopupInputEmail"),   typeIn("InputEmail", ACCOUNT),    typeIn("InputConfirmEmail", ACCOUNT),
                click("PopupInputEmail/ButtonGo"), advance(2),                       click("PopupCashOut/ButtonClose"),
                advance(1)};
    }
    static std::vector<Step> openList() { return {click("UIDirectorCashPP"), until("popup:PopupCashOut")}; }
    static std::vector<Step> closeList() { return {click("PopupCashOut/ButtonClose"), advance(1)}; }
    static std::vector<Step> join(std::initializer_list<std::vector<Step>> lists) {
        std::vector<Step> out;
        for (const auto& l : lists) out.insert(out.end(), l.begin(), l.end());
        return out;
    }
    size_t acceptedRedeems() {
        size_t n = 0;
        for (const auto& r : server.redeems()) n += r.value("accepted", false) ? 1 : 0;
        return n;
    }
};

}  // namespace

TEST_F(CashOutEndToEnd, AFreshInstallReadsTheDefaultsAndThePayPalWindowOpensOnce) {
    payPal24hDone = false;
    play("2026-12-24T10:00:00", {state(), prefs("encrypted"), click("Button24hEvent"), until("popup:PopupRedeem24h"),
                                 prefs("encrypted"), click("PopupRedeem24h/ButtonClose"), advance(1),
                                 clockAt("2026-12-24T11:30:00"), click("Button24hEvent"), advance(1), prefs("encrypted"),
                                 prefs("plain")});
    const json& st = answers[0];
    EXPECT_EQ(st["cashout"]["PayPal"]["status24h"], "Redeem") << "the gate opened PayPal's 24-hour redeem";
    EXPECT_EQ(st["cashout"]["Amazon"]["status24h"], "NotStarted");
    EXPECT_EQ(st["cashout"]["PayPal"]["items"], json({{"1", "Redeem"}, {"2", "Redeem"}, {"3", "Redeem"}}));
    EXPECT_EQ(st["cashout"]["Amazon"]["items"], json({{"1", "Redeem"}, {"2", "Redeem"}}));
    for (auto& [key, v] : answers[1]["values"].items()) {
        EXPECT_EQ(key.rfind("rdm_item", 0), std::string::npos) << key;
        EXPECT_EQ(key.rfind("date_start24h", 0), std::string::npos) << key;
    }
    const json& opened = answers[4]["values"];
    EXPECT_EQ(opened.value("date_start24h_redeemedPayPal", ""), "2026-12-24 10:00:03");
    EXPECT_EQ(answers[10]["values"].value("date_start24h_redeemedPayPal", ""), "2026-12-24 10:00:03") << "the stored start";
    for (auto& [key, v] : answers[10]["values"].items()) EXPECT_EQ(key.find("Amazon"), std::string::npos) << key;
    EXPECT_FALSE(answers[11]["values"].contains("introduce_24h_am"));
}

TEST_F(CashOutEndToEnd, AWholeItemCycleAcrossRestartsAndDays) {
    // Day 0: the redeem of the $50 item (200 videos) with $60.
    play("2026-12-24T10:00:00", join({std::vector<Step>{addCash("PayPal", 60)}, redeemItem(1), {state()}}));
    EXPECT_EQ(itemStage(last(), "1"), "Delivery");
    EXPECT_DOUBLE_EQ(last()["rdm"]["cash"]["PayPal"].get<double>(), 10);
    json rows = server.redeems();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["itemName"], "PayPal50");
    EXPECT_EQ(rows[0]["account"], ACCOUNT);
    EXPECT_EQ(rows[0]["accepted"], true);

    // Two hours later, a new run: the delivery and its countdown carried on; 199 videos, then
    // the last one through the row's button opens the pre-order after the bar.
    play("2026-12-24T12:00:00",
         join({std::vector<Step>{state()}, openList(), {texts("PopupCashOut/ILvCashOut1"), addAds(199)}, closeList(), openList(),
              {texts("PopupCashOut/ILvCashOut1"), click("PopupCashOut/ILvCashOut1/ButtonDeliveryWatchAd"), advance(0.3), state(),
               advance(1.5), state()}}));
    EXPECT_EQ(itemStage(answers[0], "1"), "Delivery");
    const json& t1 = answers[3]["texts"];
    EXPECT_TRUE(t1.value("TextTimeLeft", "").starts_with("21:59:") || t1.value("TextTimeLeft", "") == "22:00:00") << t1.dump();
    EXPECT_EQ(t1.value("TextAdCount", ""), "0/200");
    EXPECT_EQ(answers[9]["texts"].value("TextAdCount", ""), "199/200");
    EXPECT_EQ(itemStage(answers[12], "1"), "Delivery") << "the bar is still filling";
    EXPECT_EQ(itemStage(last(), "1"), "PreOrder");

    // The next day: 50 videos and the order request; closing the PayPal list introduces Amazon.
    play("2026-12-25T09:00:00",
         join({std::vector<Step>{state(), addAds(50)}, openList(),
              {click("PopupCashOut/ILvCashOut1/ButtonRequestOrder"), until("popup:PopupOrderRequest"),
               click("PopupOrderRequest/ButtonRequest"), advance(1.5), state(), click("PopupCashOut/ButtonClose"), advance(1),
               state(), click("PopupRedeem24h/ButtonClose"), advance(1), state(), prefs("plain"), addAds(10)}}));
    EXPECT_EQ(itemStage(answers[0], "1"), "PreOrder");
    EXPECT_EQ(itemStage(answers[8], "1"), "Login");
    EXPECT_EQ(answers[11]["popups"], json::array({"PopupRedeem24h"}));
    EXPECT_EQ(answers[11]["cashout"]["Amazon"]["status24h"], "Redeem");
    const json& plain = answers[15]["values"];
    EXPECT_EQ(plain.value("introduce_24h_am", -9), 1);
    EXPECT_EQ(plain.value("tut_open_24h_am", -9), 1);

    // Login days: ten videos and a visit the next day count; nine count nothing and start over.
    auto visit = [&](const std::string& at, int ads) {
        return join({{clockAt(at)}, openList(), {texts("PopupCashOut/ILvCashOut1")}, closeList(), {addAds(ads)}});
    };
    // Each run from now on opens the introduced Amazon redeem by itself, once.
    const std::vector<Step> amazonOpens = {state(), click("PopupRedeem24h/ButtonClose"), advance(1)};
    play("2026-12-26T09:00:00", join({amazonOpens, visit("2026-12-26T09:05:00", 9), visit("2026-12-27T09:00:00", 10),
                                     visit("2026-12-28T09:00:00", 10), visit("2026-12-29T09:00:00", 10),
                                     visit("2026-12-30T09:00:00", 10), openList(), {state()}}));
    EXPECT_EQ(answers[0]["popups"], json::array({"PopupRedeem24h"}));
    auto login = [&](size_t visitIndex) { return answers[3 + visitIndex * 7 + 3]["texts"]; };
    EXPECT_EQ(login(0).value("TextAskLogin", ""), "Login in 5 days: 2/5");
    EXPECT_EQ(login(1).value("TextAskLogin", ""), "Login in 5 days: 2/5") << "nine videos on the 26th";
    EXPECT_EQ(login(1).value("TextNumAds", ""), "0/10");
    EXPECT_EQ(login(2).value("TextAskLogin", ""), "Login in 5 days: 3/5");
    EXPECT_EQ(login(4).value("TextAskLogin", ""), "Login in 5 days: 5/5");
    EXPECT_EQ(itemStage(last(), "1"), "Congrats") << "five days and ten videos";

    // 16 days later the row is gone; nothing more was ever taken.
    play("2027-01-15T09:00:00", join({amazonOpens, openList(), {state(), texts("PopupCashOut")}}));
    EXPECT_EQ(itemStage(answers[5], "1"), "Disappeared");
    EXPECT_FALSE(answers[6]["texts"].dump().find("Congratulations") != std::string::npos);
    EXPECT_DOUBLE_EQ(answers[5]["rdm"]["cash"]["PayPal"].get<double>(), 10);
    EXPECT_EQ(acceptedRedeems(), 1u);
}

TEST_F(CashOutEndToEnd, ExpiredStagesGoBackToRedeemAndGiveNothingBack) {
    play("2026-12-24T10:00:00", join({std::vector<Step>{addCash("PayPal", 160)}, redeemItem(1), {state()}}));
    EXPECT_EQ(itemStage(last(), "1"), "Delivery");
    EXPECT_DOUBLE_EQ(last()["rdm"]["cash"]["PayPal"].get<double>(), 110);
    // The delivery's day runs out; the $100 item's 300 videos open its pre-order.
    play("2026-12-25T10:01:00", join({openList(), {state()}, closeList(), redeemItem(2), {addAds(300)}, openList(), {state()}}));
    EXPECT_EQ(itemStage(answers[2], "1"), "Redeem");
    EXPECT_EQ(itemStage(last(), "2"), "PreOrder");
    EXPECT_DOUBLE_EQ(last()["rdm"]["cash"]["PayPal"].get<double>(), 10);
    // Then its three days run out.
    play("2026-12-28T10:02:00", join({openList(), {state()}}));
    EXPECT_EQ(itemStage(last(), "2"), "Redeem");
    EXPECT_DOUBLE_EQ(last()["rdm"]["cash"]["PayPal"].get<double>(), 10);
    EXPECT_EQ(acceptedRedeems(), 2u);
}

TEST_F(CashOutEndToEnd, ARefusalAndADroppedConnectionLeaveTheItemAndTheBalance) {
    // The answer arrives while the account popup closes: the toast is read half a second later.
    auto attempt = [] {
        std::vector<Step> a = redeemItem(1);
        a.insert(a.begin() + 7, {advance(0.5), state()});
        return a;
    };
    server.admin("/admin/redeem_policy", {{"accept", false}, {"message", "limit reached"}});
    play("2026-12-24T10:00:00", join({std::vector<Step>{addCash("PayPal", 60)}, attempt(), {state()}}));
    EXPECT_EQ(answers[9]["toast"], "Redeem failed: review is not pass right now.limit reached");
    EXPECT_EQ(itemStage(last(), "1"), "Redeem");
    EXPECT_DOUBLE_EQ(last()["rdm"]["cash"]["PayPal"].get<double>(), 60);

    server.admin("/admin/redeem_policy", {{"accept", true}});
    // The connection drops before the answer: the outcome is unknown, the row says it is being
    // confirmed, nothing moved and nothing was taken.
    server.admin("/admin/fault", {{"kind", "drop"}, {"count", 20}, {"path", "/submitV2_1"}});
    play("2026-12-24T10:10:00", join({attempt(), {state()}}));
    EXPECT_EQ(answers[8]["toast"], "Your cash-out is being confirmed") << answers[8].dump();
    EXPECT_EQ(itemStage(last(), "1"), "Redeem");
    EXPECT_EQ(last()["cashout"]["PayPal"]["redeeming"], json::array({1}));
    EXPECT_DOUBLE_EQ(last()["rdm"]["cash"]["PayPal"].get<double>(), 60);

    // The connection is back: the next start asks again with the same request, which settles
    // once and starts the delivery; the item cannot be sent a second time meanwhile.
    server.admin("/admin/reset", json::object());
    play("2026-12-24T10:20:00", join({{advance(1), state()}, openList(), {texts("PopupCashOut/ILvCashOut1")}}));
    EXPECT_EQ(itemStage(answers[1], "1"), "Delivery");
    EXPECT_EQ(answers[1]["cashout"]["PayPal"]["redeeming"], json::array());
    EXPECT_DOUBLE_EQ(answers[1]["rdm"]["cash"]["PayPal"].get<double>(), 10);
    EXPECT_EQ(answers[4]["texts"].value("TextAdCount", ""), "0/200");
    EXPECT_EQ(acceptedRedeems(), 1u) << "one payout for the one request";
}

TEST_F(CashOutEndToEnd, TheWholePayPal24HourCashOut) {
    payPal24hDone = false;
    play("2026-12-24T10:00:00",
         {addCash("PayPal", 12), click("Button24hEvent"), until("popup:PopupRedeem24h"), click("PopupRedeem24h/ButtonFillAccount"),
          until("popup:PopupInputEmail24h"), typeIn("InputEmail", ACCOUNT), typeIn("InputConfirmEmail", ACCOUNT),
          click("PopupInputEmail24h/ButtonConfirm"), advance(1.5), state(), texts("Popup24hCashOut"),
          click("Popup24hCashOut/ButtonCashOut"), advance(2), state()});
    EXPECT_EQ(answers[9]["popups"], json::array({"Popup24hCashOut"}));
    EXPECT_EQ(answers[10]["texts"].value("TextAmountCollected", ""), "You have collected $12.00. Please confirm your PayPal account");
    EXPECT_EQ(last()["cashout"]["PayPal"]["status24h"], "Pending");
    EXPECT_EQ(last()["popups"], json::array({"PopupCashOut"}));
    EXPECT_DOUBLE_EQ(last()["rdm"]["cash"]["PayPal"].get<double>(), 0);
    json rows = server.redeems();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["itemName"], "AllAmount");
    EXPECT_DOUBLE_EQ(rows[0]["itemValue"].get<double>(), 12);

    // A restart: the pending stage and its countdown carried on; its 100 videos, then 20 through
    // the processing button.
    std::vector<Step> twenty;
    for (int i = 0; i < 20; ++i) {
        twenty.push_back(click("PopupCashOut/ItemCashOut24h/ButtonWatchAdProcessing"));
        twenty.push_back(advance(0.5));
    }
    play("2026-12-24T15:00:00",
         join({std::vector<Step>{state()}, openList(), {texts("ItemProgressPending"), addAds(100)}, closeList(), openList(),
              {state(), texts("Status24hProcessing")}, twenty, {state()}}));
    EXPECT_EQ(answers[0]["cashout"]["PayPal"]["status24h"], "Pending");
    EXPECT_TRUE(answers[3]["texts"].value("TextOrderTime", "").starts_with("Order Delivery Time: 19:00:0")) << answers[3].dump();
    EXPECT_EQ(answers[9]["cashout"]["PayPal"]["status24h"], "Processing");
    EXPECT_EQ(answers[10]["texts"].value("TextNumAds", ""), "0 / 80");
    EXPECT_EQ(last()["cashout"]["PayPal"]["status24h"], "Successful");

    // 16 days later the row and the HUD's 24-hour button are gone.
    play("2027-01-09T15:00:00", join({openList(), {state(), click("PopupCashOut/ButtonClose"), advance(1),
                                                  {json{{"cmd", "click"}, {"name", "Button24hEvent"}}, true}}}));
    EXPECT_EQ(answers[2]["cashout"]["PayPal"]["status24h"], "Disappeared");
    EXPECT_FALSE(last().value("ok", true)) << last().dump();
    EXPECT_EQ(acceptedRedeems(), 1u);
}
