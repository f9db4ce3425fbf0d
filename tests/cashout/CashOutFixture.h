/*
 * Stands up a running reward engine and game UI whose network replies and rewarded videos are
 * decided by fields a test can change between steps. SetUp installs the reply handlers and UI
 * links before it starts the engine, so the configuration request already finds its answer. A test
 * then presses widgets by name through the driver, lets time pass with run, and compares labels
 * and popups with the engine's own balance, video total and sent requests. Much of this state is
 * static, so TearDown puts it back for the next test.
 */
#pragma once
// The reward engine open on a small profile (fake network), the global canvas with every popup
// template, memory stores, a fixed local clock and rewarded videos that pay at once.
#include <gtest/gtest.h>

#include <string>

#include "app/GameProgress.h"
#include "app/GameSetting.h"
#include "app/RdmHelper.h"
#include "board/GameController.h"
#include "cashout/CashOutHelper.h"
#include "cashout/CashOutRedeem.h"
#include "meta/DiamondHelper.h"
#include "reward_engine/RdmFakes.h"
#include "support/InProcessDriver.h"
#include "ui/CanvasGlobal.h"
#include "ui/GameUi.h"
#include "ui/Popup.h"
#include "ui/UiLinks.h"

namespace cashouttest {

// PayPal: 10 (3 videos), 50 (5 videos), 100 (no condition: 100 videos). Amazon: one item of 5.
inline const std::string PROFILE = R"({"isSuccess":true,"data":{"returnType":"pass","mulit_currency":[
 {"currency":"PayPal","is_float":"1",
  "item_configs":[{"item_name":"PayPal10","value":"10","item_conditions":[{"name":"show_ad_number","param":"3","op":">="}]},
                  {"item_name":"PayPal50","value":"50","item_conditions":[{"name":"show_ad_number","param":"5","op":">="}]},
                  {"item_name":"PayPal100","value":"100","item_conditions":[]}],
  "pop_rules":[{"name":"event_with_rate","pick_condition":"direct","param":"100","event":"ComboPP"}],
  "cash_rule":{"name":"cost_total","params":[{"param":"0,0.1,0.5"}]}},
 {"currency":"Amazon","is_float":"1",
  "item_configs":[{"item_name":"Amazon5","value":"5","item_conditions":[{"name":"show_ad_number","param":"2","op":">="}]}],
  "pop_rules":[{"name":"event_with_rate","pick_condition":"direct","param":"100","event":"ComboAM"}],
  "cash_rule":{"name":"cost_total","params":[{"param":"0,0.1,0.5"}]}}]}})";

inline const std::string ACCEPT = R"({"isSuccess":true,"data":{"reviewId":"rv7","timestamp":1766448123}})";
inline constexpr const char* ACCOUNT = "player.one@example.com";

class CashOutFixture : public rdmtest::RdmFixture {
protected:
    // Accept and Refuse are verdicts from the server, Down is a lost connection with no verdict,
    // and Hold leaves the request open until the test answers it through http.answer.
    enum class Answer { Accept, Refuse, Down, Hold };
    // Read when a submit arrives, so a test can refuse one attempt and accept the next.
    Answer submitAnswer = Answer::Accept;
    // Pasted into the JSON text unescaped, so it must hold no quotes or backslashes.
    std::string refusal = "daily limit reached";
    bool adsPay = true;
    // Counts videos asked for, including those that end in failure.
    int adsShown = 0;
    CanvasGlobal* cg = nullptr;

    void SetUp() override {
        ui::links() = {};
        onConfig = [](const rdmtest::FakeHttp::Request&) { return std::optional(rdmtest::sealed(PROFILE)); };
        onSubmit = [this](const rdmtest::FakeHttp::Request&) -> std::optional<platform::HttpResponse> {
            switch (submitAnswer) {
                case Answer::Accept: return rdmtest::sealed(ACCEPT);
                case Answer::Refuse: return rdmtest::sealed(R"({"isSuccess":false,"msg":")" + refusal + R"("})");
                case Answer::Down: return rdmtest::down();
                case Answer::Hold: return std::nullopt;
            }
            return std::nullopt;
        };
        GameSetting::init();
        GameProgress::init();
        DiamondHelper::initDiamonds();
        registerUiResources(w);
        registerUiDriver();
        // The callbacks run inside the call, so a click on a watch button has its result by the
        // time click returns.
        ui::links().showRewardedVideoValidated = [this](std::function<void()> ok, std::function<void()> failed) {
            ++adsShown;
            if (adsPay) ok();
            else if (failed) failed();
        };
        w.sceneRoot()->add<CanvasGlobal>();
        cg = CanvasGlobal::instance;
        ASSERT_NE(cg, nullptr);
        ASSERT_EQ(start(), RdmStatus::RDM_OPEN);
        RdmHelper::isRdmEnabled = true;
        GameController::autoShow24hAM = true;
        run(0.1);
    }
    void TearDown() override {
        driver.reset();
        CashOutRedeem::reset();
        // A test may have put in a lambda that refers to its own local variable, which is gone by
        // now.
        CashOutRedeem::pendingSource = [] { return RdmApi::GetPendingRedeem(); };
        RdmHelper::isRdmEnabled = false;
        GameController::autoShow24hAM = true;
        ui::links() = {};
    }

    static std::string nameOf(Vantor::Currency c) { return std::string(Vantor::enumName(c)); }
    void addCash(Vantor::Currency c, double amount) { RdmApi::AddCashWithType(CoinRuleType::Fixed, nameOf(c), amount); }
    double cash(Vantor::Currency c) { return RdmApi::GetCash(nameOf(c)); }
    // Raises the engine's total directly: no video is shown, adsShown stays as it is and no row is
    // told.
    void addAds(int n) {
        for (int i = 0; i < n; ++i) RdmApi::IncShowAdNumber();
    }
    // A request sent again after a lost answer counts once more.
    size_t submits() const { return http.to("/submitV2_1").size(); }

    app::Driver::Json cmd(const app::Driver::Json& c) { return driver.run(c); }
    bool click(const std::string& name) { return driver.click(name); }
    bool type(const std::string& name, const std::string& text) {
        return driver.run({{"cmd", "type"}, {"name", name}, {"text", text}}).value("ok", false);
    }
    std::string toast() { return driver.toastText(); }
    std::vector<std::string> popups() { return Popup::activePopups(); }
    template <class T>
    T* popup() {
        // Null when the popup is not active or has another type.
        return dynamic_cast<T*>(Popup::findActive(T::CLASS_NAME));
    }
    // The plain text of a visible label (its first match under the path), "" when none.
    std::string text(const std::string& under, const std::string& label) {
        auto r = cmd({{"cmd", "texts"}, {"under", under}});
        if (!r.value("ok", false) || !r["texts"].contains(label)) return {};
        return r["texts"][label].get<std::string>();
    }
    // A failed ASSERT leaves this helper only; the calling test goes on.
    void setLocal(const std::string& iso) { ASSERT_TRUE(w.wallClock().setLocal(iso)); }

    testsupport::InProcessDriver driver;
};

}  // namespace cashouttest
