// The diamond counter: its label, the registry of counters on screen, and the fly-in.
#include "UiFixture.h"
#include "app/PrefKeys.h"
#include "meta/DiamondHelper.h"
#include "ui/UIDirectorDiamond.h"

using namespace engine;

namespace {

class DiamondCounterTest : public UiFixture {
protected:
    UIDirectorDiamond* addCounter(const std::string& name = "UIDirectorDiamond", Vec2 pos = {300, -800}) {
        auto* c = cg->globalCanvas->add<UIDirectorDiamond>(name);
        c->setPosition(pos);
        return c;
    }
    void setBalance(int diamonds) {
        // The store is written first, because initDiamonds() is what brings the new balance into
        // DiamondHelper.
        services.encrypted.setInt(PrefKeys::DIAMONDS, diamonds);
        DiamondHelper::initDiamonds();
    }
    // Looks at direct children only, and leaves out icons already marked destroyed that may still
    // be in the child list.
    static int flyingIcons(Node& counter) {
        int n = 0;
        for (size_t i = 0; i < counter.childCount(); ++i)
            if (Node* c = counter.child(i); c && dynamic_cast<CFxIcon*>(c) && !c->isDestroyed()) ++n;
        return n;
    }
};

struct TextCase {
    int64_t value;
    const char* shown;
};

class CounterTextTest : public DiamondCounterTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(CounterTextTest, GroupedBelowAThousandMillionShortenedFromThere) {
    UIDirectorDiamond* c = addCounter();
    c->updateUIText(GetParam().value);
    EXPECT_EQ(c->textValueUI->plainText(), GetParam().shown);
}

// The cases sit on both sides of the switch to the short form: 999,999,999 keeps all its digits,
// 1,000,000,000 becomes 1B. 1.5B shows that trailing zeros are dropped, and 2,147,483,647 that the
// short form rounds to two decimals, 2.15B.
INSTANTIATE_TEST_SUITE_P(Diamonds, CounterTextTest,
                         ::testing::Values(TextCase{0, "0"}, TextCase{999, "999"}, TextCase{1234, "1,234"},
                                           TextCase{999999999, "999,999,999"}, TextCase{1000000000, "1B"},
                                           TextCase{1500000000, "1.5B"}, TextCase{2147483647, "2.15B"},
                                           TextCase{-50, "-50"}));

TEST_F(DiamondCounterTest, ACounterShowsTheBalanceWhenItAppearsAndOpensTheStore) {
    // Set before the counter exists, so the label can be right only if the counter reads the
    // balance as it appears.
    setBalance(1500000000);
    addCounter();
    auto a = run({{"cmd", "texts"}, {"under", "UIDirectorDiamond"}});
    EXPECT_EQ(a["texts"]["TextValue"], "1.5B");
    ASSERT_TRUE(click("UIDirectorDiamond"));
    EXPECT_EQ(Popup::activePopups(), std::vector<std::string>{"PopupDiamondStore"});
}

TEST_F(DiamondCounterTest, TheLatestActiveCounterIsTheInstanceAndRefreshAllReachesEveryOne) {
    UIDirectorDiamond* a = addCounter("CounterA");
    UIDirectorDiamond* b = addCounter("CounterB");
    EXPECT_EQ(UIDirectorDiamond::instance(), b);
    // Deactivating is enough to leave the registry: the older counter becomes the instance again,
    // though b still exists.
    b->setActive(false);
    EXPECT_EQ(UIDirectorDiamond::instance(), a);
    b->setActive(true);
    EXPECT_EQ(UIDirectorDiamond::instance(), b) << "activated again, it is the latest";
    EXPECT_EQ(UIDirectorDiamond::activeCount(), 2u);

    DiamondHelper::update(75);
    // A balance change alone leaves the labels as they were; they follow at refreshAll().
    EXPECT_EQ(a->textValueUI->plainText(), "0");
    UIDirectorDiamond::refreshAll();
    EXPECT_EQ(a->textValueUI->plainText(), "75");
    EXPECT_EQ(b->textValueUI->plainText(), "75");

    b->destroy();
    frames(1);
    EXPECT_EQ(UIDirectorDiamond::instance(), a);
    a->destroy();
    frames(1);
    EXPECT_EQ(UIDirectorDiamond::instance(), nullptr);
}

TEST_F(DiamondCounterTest, TheFlyInSpawns30IconsThatLandOnTheIconAndGoAway) {
    UIDirectorDiamond* c = addCounter();
    // The balance already includes the 100 that fly in, so the count has to end on 200, not on
    // 300.
    setBalance(200);
    int spawned = 0, sounds = 0, completed = 0;
    CollectingFxOption o = UIDirectorDiamond::defaultCollectingFxOption();
    o.playSoundCallback = [&] { ++sounds; };
    o.onItemSpawnedCallback = [&](CFxIcon&) { ++spawned; };
    const Vec2 from{540, 1500};
    c->showCollectingFx(from, 100, [&] { ++completed; }, &o);
    EXPECT_EQ(sounds, 1);
    seconds(0.2f);
    EXPECT_GT(spawned, 0);
    EXPECT_LT(spawned, 30) << "0.05 s apart";
    // This brings the clock to 1.5 s. The 30th icon comes 29 x 0.05 = 1.45 s after the first, so
    // all of them are out, while completion is due at 2.5 s. The next step reaches 2.55 s, just
    // past it.
    seconds(1.3f);
    EXPECT_EQ(spawned, 30);
    EXPECT_EQ(completed, 0);
    seconds(1.05f);
    EXPECT_EQ(completed, 1) << "1 s of flight, then 1.5 s of counting";
    EXPECT_EQ(c->textValueUI->plainText(), "200");
    // The last icon lands at about 1.45 + 1 = 2.45 s and is gone 0.15 s later, at 2.6 s; the clock
    // now stands at 2.75 s.
    seconds(0.2f);
    EXPECT_EQ(flyingIcons(*c), 0) << "every icon is gone 0.15 s after landing";
}

TEST_F(DiamondCounterTest, AnIconEndsItsFlightOnTheCountersIcon) {
    UIDirectorDiamond* c = addCounter();
    CollectingFxOption o = UIDirectorDiamond::defaultCollectingFxOption();
    o.spawnCount = 1;
    // A long delay keeps the icon alive after it lands, so that its final position can still be
    // read 1.1 s into the test.
    o.destroyDelay = 1;
    CFxIcon* icon = nullptr;
    o.onItemSpawnedCallback = [&](CFxIcon& i) { icon = &i; };
    DiamondHelper::update(5);
    c->showCollectingFx({540, 1500}, 5, nullptr, &o);
    frames(2);
    ASSERT_NE(icon, nullptr);
    // The Ref can be tested after the wait to see whether the icon still exists, which the raw
    // pointer cannot.
    Ref<CFxIcon> ref = icon->ref<CFxIcon>();
    seconds(1.1f);
    ASSERT_TRUE(ref);
    const Vec2 at = ref->worldPosition(), target = c->iconDiamond->worldPosition();
    EXPECT_NEAR(at.x, target.x, 0.5f);
    EXPECT_NEAR(at.y, target.y, 0.5f);
}

TEST_F(DiamondCounterTest, TheCountUpRunsFromBalanceMinusAmount) {
    UIDirectorDiamond* c = addCounter();
    setBalance(1000);
    int done = 0;
    // The count runs from 1000 - 600 = 400 up to 1000. Two frames have already moved it a little,
    // hence a range below instead of an exact 400. std::stoi stops at a comma, which does no harm
    // here because a value under 1,000 has none.
    c->raiseUpDiamondText(600, 1.f, [&] { ++done; });
    frames(2);
    const int start = std::stoi(c->textValueUI->plainText());
    EXPECT_GE(start, 400);
    EXPECT_LT(start, 450);
    seconds(1.1f);
    EXPECT_EQ(c->textValueUI->plainText(), "1,000");
    EXPECT_EQ(done, 1);
}

TEST_F(DiamondCounterTest, TheFlyInCompletesWhenItsCounterGoesAwayOrWhenThereIsNone) {
    int completed = 0;
    UIDirectorDiamond::showCollectingFxOnScreen({0, 0}, 10, [&] { ++completed; });
    EXPECT_EQ(completed, 1) << "no counter on screen: skipped, completed at once";

    UIDirectorDiamond* c = addCounter();
    UIDirectorDiamond::showCollectingFxOnScreen({0, 0}, 10, [&] { ++completed; });
    seconds(0.5f);
    // Half a second in, the flight is far from its normal end at 2.5 s. The wait then runs past
    // that end, so a callback fired both on destruction and on time would push the count beyond 2.
    c->destroy();
    seconds(2.5f);
    EXPECT_EQ(completed, 2) << "the counter went away mid-flight";

    UIDirectorDiamond* d = addCounter();
    d->showCollectingFx({0, 0}, 0, [&] { ++completed; });
    EXPECT_EQ(completed, 3) << "nothing to show for 0";
}

}  // namespace
