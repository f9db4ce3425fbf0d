// The diamond balance, the diamond store's free pack and the buy-booster popups, driven the
// way a script drives them.
#include <climits>

#include "app/EventManager.h"
#include "app/PrefKeys.h"
#include "board/BoosterHelper.h"
#include "meta/DiamondHelper.h"
#include "ui/PopupBuyBooster.h"
#include "ui/PopupDiamondStore.h"
#include "ui/UiFixture.h"

using namespace engine;

namespace {

// Base of the diamond and booster tests. The balance lives in two places, in DiamondHelper and
// under PrefKeys::DIAMONDS in the encrypted store, and most tests check both, because a change
// that reaches only one of them would be lost or come back at the next load.
class DiamondTest : public UiFixture {
protected:
    // The base fixture runs first because the services and the screen come from it. The booster
    // counts are initialised next, so that getCount() has a defined value before the first popup
    // opens.
    void SetUp() override {
        UiFixture::SetUp();
        BoosterHelper::init();
    }
    // Writes the stored balance and has initDiamonds() load it, without passing through update().
    // Tests that count saves therefore take their baseline after this call.
    void setBalance(int diamonds) {
        services.encrypted.setInt(PrefKeys::DIAMONDS, diamonds);
        DiamondHelper::initDiamonds();
    }
    // The default of -1 tells a missing key from a stored 0. It would be ambiguous only for a
    // balance of exactly -1, which no test here produces.
    int stored() { return services.encrypted.getInt(PrefKeys::DIAMONDS, -1); }
    std::string counterText(const std::string& popup) {
        auto a = run({{"cmd", "texts"}, {"under", popup + "/UIDirectorDiamond"}});
        return a.value("ok", false) ? a["texts"].value("TextValue", std::string("<none>")) : "<no counter>";
    }
    // The rewarded video answers as the ad manager would.
    void videosPay(bool pay) {
        // The answer is given inside the request itself, so a click that leads here has already
        // paid or failed when it returns, and the balance can be checked without running a frame.
        // The lambda holds this, so it may only be called while the fixture lives.
        ui::links().showRewardedVideoValidated = [this, pay](std::function<void()> ok, std::function<void()> failed) {
            ++videoRequests;
            if (pay) ok();
            else if (failed) failed();
        };
    }
    // Counts only the requests that reach the handler of videosPay(); a test that installs its own
    // handler leaves it at 0.
    int videoRequests = 0;
};

// --- the balance ----------------------------------------------------------------------------

TEST_F(DiamondTest, ANewInstallationHasNoDiamondsAndTheSnapshotSaysSo) {
    DiamondHelper::initDiamonds();
    EXPECT_EQ(DiamondHelper::getDiamonds(), 0);
    EXPECT_EQ(run({{"cmd", "state"}})["diamonds"], 0);
    setBalance(1234);
    EXPECT_EQ(run({{"cmd", "state"}})["diamonds"], 1234);
}

TEST_F(DiamondTest, UpdateStoresEveryChangeButNotAZeroOne) {
    // A baseline, since only the difference matters and not what the set-up may have saved.
    const int saves = services.encrypted.saves;
    DiamondHelper::update(0);
    EXPECT_FALSE(services.encrypted.hasKey(PrefKeys::DIAMONDS)) << "update(0) writes nothing";
    EXPECT_EQ(services.encrypted.saves, saves);

    DiamondHelper::update(250);
    // 0 + 250 - 300 = -50: the result goes below zero and is stored as it is. Each of the two
    // calls saves once, hence saves + 2.
    DiamondHelper::update(-300);
    EXPECT_EQ(DiamondHelper::getDiamonds(), -50) << "no lower bound: callers check first";
    EXPECT_EQ(stored(), -50);
    EXPECT_EQ(services.encrypted.saves, saves + 2);

    // One below the limit, so adding 10 would pass INT_MAX by 9. Signed overflow is undefined in
    // C++, so the sum has to be limited before it is formed in an int.
    setBalance(INT_MAX - 1);
    DiamondHelper::update(10);
    EXPECT_EQ(DiamondHelper::getDiamonds(), INT_MAX) << "saturates instead of wrapping";
}

TEST_F(DiamondTest, TheStoreHasTheFreePack) {
    const auto& packs = DiamondHelper::diamondPacks();
    // A fatal check, because packs[0] is read next and must exist.
    ASSERT_EQ(packs.size(), 1u);
    EXPECT_EQ(packs[0].pid, "");
    EXPECT_EQ(packs[0].currency, Vantor::Currency::Ad);
    EXPECT_EQ(packs[0].amount, 100);
    EXPECT_EQ(packs[0].price, "Free");

    cg->showPopupDiamondStore();
    seconds(0.6f);
    auto a = run({{"cmd", "texts"}, {"under", "PopupDiamondStore/ILvShopDiamondFree"}});
    ASSERT_TRUE(a.value("ok", false)) << a.dump();
    EXPECT_EQ(a["texts"]["TextAmount"], "+100");
    EXPECT_EQ(a["texts"]["Label"], "Free");
}

// --- the free pack --------------------------------------------------------------------------

TEST_F(DiamondTest, AWatchedVideoPays100AndTheStoreCounterCountsUpToIt) {
    setBalance(40);
    videosPay(true);
    cg->showPopupDiamondStore();
    seconds(0.6f);
    ASSERT_TRUE(click("PopupDiamondStore/ButtonPurchase"));
    EXPECT_EQ(videoRequests, 1);
    // 40 + 100 is paid and stored before any animation has run. Only the label on screen lags
    // behind, so the balance must not be judged by it.
    EXPECT_EQ(DiamondHelper::getDiamonds(), 140);
    EXPECT_EQ(stored(), 140);
    // Icons fly for 1 s, then the label counts over 30 x 0.05 s.
    seconds(1.1f);
    // 1.1 s after the press about 0.1 s of counting has passed, two of the 30 steps. In even steps
    // of 100 / 30 that is near 47, well inside 40 to 60.
    const int early = std::stoi(counterText("PopupDiamondStore"));
    EXPECT_GE(early, 40) << "the count starts from the old balance";
    EXPECT_LT(early, 60);
    seconds(0.7f);
    // Now 1.8 s after the press, so about 16 of the 30 steps are done, near 93 in even steps. The
    // loose bounds only ask that the label is still on its way.
    const int mid = std::stoi(counterText("PopupDiamondStore"));
    EXPECT_GT(mid, early);
    EXPECT_LT(mid, 140);
    // Brings the time to 2.6 s, just past the end of the count at 1 + 1.5 = 2.5 s.
    seconds(0.8f);
    EXPECT_EQ(counterText("PopupDiamondStore"), "140");
}

TEST_F(DiamondTest, WithoutAVideoTheFreePackChangesNothing) {
    setBalance(40);
    const int saves = services.encrypted.saves;
    cg->showPopupDiamondStore();
    seconds(0.6f);
    ASSERT_TRUE(click("PopupDiamondStore/ButtonPurchase"));
    // The test has installed no video handler yet, and the press is answered with a toast.
    EXPECT_EQ(toastText(), "No more ads are available, please try again later!");
    // The second press does reach a handler, which reports failure. Neither press may change the
    // balance or cause a save, so both are checked together at the end.
    videosPay(false);
    ASSERT_TRUE(click("PopupDiamondStore/ButtonPurchase"));
    EXPECT_EQ(DiamondHelper::getDiamonds(), 40);
    EXPECT_EQ(services.encrypted.saves, saves);
}

TEST_F(DiamondTest, AVideoThatPaysWithNoCounterOnScreenStillPays) {
    // The video's answer can come after the player has left the store.
    std::function<void()> pending;
    // Keeps the success callback instead of calling it, so the test decides when the video ends.
    // It captures the local by reference and must not be called after this test body returns.
    ui::links().showRewardedVideoValidated = [&](std::function<void()> ok, std::function<void()>) { pending = ok; };
    cg->showPopupDiamondStore();
    seconds(0.6f);
    ASSERT_TRUE(click("PopupDiamondStore/ButtonPurchase"));
    ASSERT_TRUE(click("PopupDiamondStore/ButtonClose"));
    seconds(1.f);
    // Makes sure that the counter is really gone before the answer comes; otherwise the test would
    // only repeat the ordinary payout.
    ASSERT_EQ(UIDirectorDiamond::instance(), nullptr);
    ASSERT_TRUE(pending);
    pending();
    EXPECT_EQ(DiamondHelper::getDiamonds(), 100);
    // Longer than the 1 s flight and the 1.5 s count together, so anything the payout started
    // without a counter has had time to run out.
    seconds(3.f);
    cg->showPopupDiamondStore();
    seconds(0.6f);
    EXPECT_EQ(counterText("PopupDiamondStore"), "100") << "the next counter shows it";
}

// --- buying boosters ------------------------------------------------------------------------

class BoosterListener : public EventListener<BoosterChangedEvent> {
public:
    // Registering here and removing in the destructor ties the listening to the object's scope, so
    // EventManager keeps no pointer to a listener that is gone.
    BoosterListener() { EventManager::AddListener<BoosterChangedEvent>(this); }
    ~BoosterListener() override { EventManager::RemoveListener<BoosterChangedEvent>(this); }
    void OnEvent(BoosterChangedEvent e) override { heard.push_back(e.boosterType); }
    // Keeps order and repeats, so comparing it with a list of one element also proves that the
    // event came only once.
    std::vector<BoosterType> heard;
};

// One press on the buy button. When buys is false, left repeats balance, as a refused purchase
// takes nothing.
struct BuyCase {
    BoosterType type;
    int balance;
    bool buys;
    int left;  // diamonds after the press
};

// Adds the parameter to the fixture, so each BuyCase runs with its own set-up and balance.
class BuyBoosterTest : public DiamondTest, public ::testing::WithParamInterface<BuyCase> {};

TEST_P(BuyBoosterTest, BuysWithEnoughDiamondsOtherwiseOpensTheStore) {
    const BuyCase c = GetParam();
    setBalance(c.balance);
    const int before = BoosterHelper::getCount(c.type);
    const std::string id = PopupBuyBooster::identifierFor(c.type);
    cg->showPopupBuyBooster(c.type);
    seconds(0.6f);
    // Created after the popup has opened, so that it hears only what the press itself causes.
    BoosterListener listener;
    ASSERT_TRUE(click(id + "/ButtonBuy"));
    EXPECT_EQ(DiamondHelper::getDiamonds(), c.left);
    EXPECT_EQ(stored(), c.buys ? c.left : c.balance);
    EXPECT_EQ(BoosterHelper::getCount(c.type), before + (c.buys ? 1 : 0));
    // The count is checked in the store as well. The default of -1 never matches a real count, so
    // the key has to exist even when nothing was bought.
    EXPECT_EQ(services.encrypted.getInt(PrefKeys::boosterKey(c.type), -1), before + (c.buys ? 1 : 0));
    EXPECT_EQ(listener.heard, c.buys ? std::vector<BoosterType>{c.type} : std::vector<BoosterType>{});
    seconds(1.f);
    // After a second the bought popup has closed itself. A refused purchase leaves two popups in
    // the list, in the order they were opened.
    if (c.buys) {
        EXPECT_TRUE(Popup::activePopups().empty());
    } else {
        EXPECT_EQ(Popup::activePopups(), (std::vector<std::string>{id, "PopupDiamondStore"})) << "it stays open below the store";
    }
}

// The pairs sit on both sides of each price: 150 buys a hammer and 149 does not, 100 buys NumberUp
// and 99 does not. The last row leaves change, 1000 - 100 = 900.
INSTANTIATE_TEST_SUITE_P(Diamonds, BuyBoosterTest,
                         ::testing::Values(BuyCase{BoosterType::Hammer, 150, true, 0}, BuyCase{BoosterType::Hammer, 149, false, 149},
                                           BuyCase{BoosterType::NumberUp, 100, true, 0},
                                           BuyCase{BoosterType::NumberUp, 99, false, 99},
                                           BuyCase{BoosterType::Rearrange, 1000, true, 900}));

TEST_F(DiamondTest, EachBoosterPopupShowsItsPrice) {
    struct Case {
        BoosterType type;
        const char* price;
    };
    for (Case c : {Case{BoosterType::NumberUp, "100"}, Case{BoosterType::Rearrange, "100"}, Case{BoosterType::Hammer, "150"}}) {
        const std::string id = PopupBuyBooster::identifierFor(c.type);
        cg->showPopupBuyBooster(c.type);
        seconds(0.6f);
        auto a = run({{"cmd", "texts"}, {"under", id + "/ButtonBuy"}});
        ASSERT_TRUE(a.value("ok", false)) << id;
        EXPECT_EQ(a["texts"]["Label"], c.price) << id;
    }
    // None has no popup price of its own and falls back to the hammer's record.
    EXPECT_EQ(PopupBuyBooster::priceRecordFor(BoosterType::None).type, BoosterType::Hammer);
}

TEST_F(DiamondTest, ASecondBuyPressWhileClosingBuysNothing) {
    setBalance(1000);
    cg->showPopupBuyBooster(BoosterType::Hammer);
    seconds(0.6f);
    auto* p = dynamic_cast<PopupBuyBooster*>(Popup::findActive("PopupBoosterHammer"));
    ASSERT_NE(p, nullptr);
    const int before = BoosterHelper::getCount(BoosterType::Hammer);
    // The handler is called directly, so the second press reaches the popup even if the driver
    // would refuse a click on a closing one. Only the first may count: 1000 - 150 = 850, not 700.
    p->onClickButtonBuy();
    p->onClickButtonBuy();
    EXPECT_EQ(DiamondHelper::getDiamonds(), 850);
    EXPECT_EQ(BoosterHelper::getCount(BoosterType::Hammer), before + 1);
}

TEST_F(DiamondTest, BuyingRefreshesEveryCounterOnScreen) {
    setBalance(500);
    // The store is opened first and so lies below the booster popup. Its counter must still follow
    // a purchase made in the popup above it.
    cg->showPopupDiamondStore();
    cg->showPopupBuyBooster(BoosterType::NumberUp);
    seconds(0.6f);
    EXPECT_EQ(counterText("PopupDiamondStore"), "500");
    ASSERT_TRUE(click("PopupBoosterNumberUp/ButtonBuy"));
    // Read right after the click: spending 100 shows at once, unlike the free pack's payout, which
    // counts up.
    EXPECT_EQ(counterText("PopupDiamondStore"), "400");
}

}  // namespace
