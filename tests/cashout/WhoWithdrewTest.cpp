// The withdrawal feed: made-up addresses, recent times, the two templates and the ticker's
// geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "app/RdmHelper.h"
#include "cashout/UIWhoWithdrew.h"
#include "cashout/WhoWithdrewHelper.h"
#include "platform/engine/WallClock.h"
#include "platform/engine/World.h"
#include "platform/engine/widgets/Text.h"
#include "reward_engine/ServerTimeHelper.h"

namespace {

// "h:mm tt MMM dd, yyyy" back to seconds since 1970.
int64_t parseWithdrawTime(const std::string& s) {
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int h = 0, mi = 0, d = 0, y = 0;
    // One byte more than the scan widths, for the terminator: %2s writes up to 3 bytes and %3s up
    // to 4, so widths and arrays must change together.
    char tt[3] = {}, mon[4] = {};
    // All six fields must convert. The -1 marks text that does not parse, and the range test
    // asserts t >= 0 before comparing.
    if (std::sscanf(s.c_str(), "%d:%d %2s %3s %d, %d", &h, &mi, tt, mon, &d, &y) != 6) return -1;
    int m = 0;
    for (int i = 0; i < 12; ++i)
        if (std::string(mon) == months[i]) m = i + 1;
    if (m == 0 || h < 1 || h > 12) return -1;
    // 12 wraps to 0 before PM adds its 12 hours, so 12 AM becomes hour 0, 12 PM hour 12 and 7 PM
    // hour 19.
    h %= 12;
    if (std::string(tt) == "PM") h += 12;
    // The text carries no seconds, so the result is cut down to the minute: 1637436457 is shown as
    // 7:27 PM and comes back as 1637436420, 37 seconds less.
    return engine::daysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) * 86400 + h * 3600 + mi * 60;
}

}  // namespace

TEST(WhoWithdrew, AddressesAreMadeUpOnReservedDomains) {
    const auto& list = WhoWithdrewHelper::listEmail();
    ASSERT_EQ(list.size(), 150u);
    // A set drops duplicates, so equal sizes mean that no address occurs twice.
    std::set<std::string> distinct(list.begin(), list.end());
    EXPECT_EQ(distinct.size(), list.size());
    for (const auto& a : list) {
        SCOPED_TRACE(a);
        EXPECT_GE(a.size(), 15u);
        EXPECT_LE(a.size(), 30u);
        const auto at = a.find('@');
        ASSERT_NE(at, std::string::npos);
        // Searching on from the first @ makes sure there is exactly one, so the rest of the text
        // is the whole domain.
        EXPECT_EQ(a.find('@', at + 1), std::string::npos);
        const std::string domain = a.substr(at + 1);
        EXPECT_TRUE(domain == "example.com" || domain == "example.net" || domain == "example.org");
        for (char c : a) EXPECT_FALSE(c >= 'A' && c <= 'Z');
    }
    EXPECT_EQ(&WhoWithdrewHelper::listEmail(), &list) << "built once";
}

TEST(WhoWithdrew, TimesLieOneToTenDaysBack) {
    EXPECT_EQ(WhoWithdrewHelper::formatWithdrawTime(1637436457), "7:27 PM Nov 20, 2021");
    EXPECT_EQ(WhoWithdrewHelper::formatWithdrawTime(0), "12:00 AM Jan 01, 1970");
    // The fixed seed makes the draws the same in each run, so a failure can be repeated.
    engine::Random rng(3);
    for (int64_t now : {int64_t{WhoWithdrewHelper::FALLBACK_NOW}, int64_t{1'800'000'000}}) {
        for (int i = 0; i < 300; ++i) {
            const std::string text = WhoWithdrewHelper::getRandomWithdrawTime(rng, now);
            const int64_t t = parseWithdrawTime(text);
            ASSERT_GE(t, 0) << text;
            // Minutes shown: the moment lies within a minute of the 1 to 10 day range.
            EXPECT_GE(t, now - 10 * 86400 - 60) << text;
            // No slack on this side: cutting off the seconds only moves a time back, never past
            // the upper end.
            EXPECT_LE(t, now - 86400) << text;
        }
    }
}

TEST(WhoWithdrew, TheServerClockOrTheFixedFallback) {
    engine::World world;
    // Without a server time the call must fall back to FALLBACK_NOW, so whatever an earlier test
    // set is cleared first.
    ServerTimeHelper::reset();
    int64_t t = parseWithdrawTime(WhoWithdrewHelper::getRandomWithdrawTime());
    EXPECT_GE(t, WhoWithdrewHelper::FALLBACK_NOW - 10 * 86400 - 60);
    EXPECT_LE(t, WhoWithdrewHelper::FALLBACK_NOW - 86400);
    ServerTimeHelper::serverTimeAtAppOpen = 1'800'000'000;
    t = parseWithdrawTime(WhoWithdrewHelper::getRandomWithdrawTime());
    EXPECT_GE(t, 1'800'000'000 - 10 * 86400 - 60);
    EXPECT_LE(t, 1'800'000'000 - 86400);
    // The server time is static and would otherwise carry over into later tests of the same
    // process.
    ServerTimeHelper::reset();
}

TEST(WhoWithdrew, TheTemplateFollowsTheCashFeatures) {
    // Compared tag for tag here; the ticker test below reads the same sentence through plainText,
    // without the tags.
    EXPECT_EQ(UIWhoWithdrew::contentFor(true, "a@example.com", "7:27 PM Nov 20, 2021"),
              "<size=38><color=#FF5858>a@example.com</color></size> withdrew <size=38><color=#93FF42>$1,000</color></size> at "
              "<size=38><color=#FFEA72>7:27 PM Nov 20, 2021</color></size>");
    EXPECT_EQ(UIWhoWithdrew::contentFor(false, "a@example.com", "t"),
              "<size=38><color=#FF5858>a@example.com</color></size> redeemed <size=38><color=#93FF42>10,000,000 coins</color></size> "
              "at <size=38><color=#FFEA72>t</color></size>");
}

TEST(WhoWithdrew, StripsFollowEachOtherAtTheGapAndComeBackBehindTheLast) {
    // x is a strip's left edge and the gap is 200: after a strip at -100 of width 500 the next
    // starts at -100 + 500 + 200 = 600. A run ends at -324 - 500 = -824, with the right edge at
    // -324. From 324 that is 1148 units, or 5.74 seconds at 200 a second.
    EXPECT_EQ(whowithdrew::nextStartX(std::nullopt), 324);
    EXPECT_EQ(whowithdrew::nextStartX(whowithdrew::Placed{-100, 500}), 600);
    EXPECT_EQ(whowithdrew::exitX(500), -824);
    EXPECT_FLOAT_EQ(whowithdrew::travelSeconds(324, 500), (324 + 824) / 200.f);

    engine::World world;
    RdmHelper::isRdmEnabled = true;
    auto* ticker = world.sceneRoot()->add<WhoWithdrewTicker>(3);
    world.frame(1 / 60.f);
    ticker->refresh();
    auto strip = [&](int i) { return ticker->strips[static_cast<size_t>(i)].get(); };
    // The widths follow from the text each strip shows, so the expected positions are built from
    // measured widths instead of constants.
    std::vector<float> widths;
    for (int i = 0; i < 3; ++i) widths.push_back(strip(i)->width());
    for (float w : widths) EXPECT_GT(w, 0);
    EXPECT_FLOAT_EQ(strip(0)->position().x, 324);
    EXPECT_FLOAT_EQ(strip(1)->position().x, 324 + widths[0] + 200);
    EXPECT_FLOAT_EQ(strip(2)->position().x, 324 + widths[0] + 200 + widths[1] + 200);
    EXPECT_NE(strip(0)->textContent->plainText().find(" withdrew $1,000 at "), std::string::npos);

    // Every strip moves at 200 units a second, keeping the gaps.
    for (int i = 0; i < 60; ++i) world.frame(1 / 60.f);
    // 60 frames make one second, or 200 units; the tolerance of 4 covers one frame's step of 200 /
    // 60 = 3.33. The gap below is held tighter, as both strips take the same steps.
    EXPECT_NEAR(strip(0)->position().x, 324 - 200, 4);
    EXPECT_NEAR(strip(1)->position().x - strip(0)->position().x, widths[0] + 200, 1);

    // The first leaves on the left and re-enters behind the third, a gap after it.
    const int frames = static_cast<int>(std::ceil(whowithdrew::travelSeconds(324, widths[0]) * 60)) + 2;
    float thirdBefore = 0;
    bool reentered = false;
    // The bound is a full run from 324 plus two frames. The strip is already a second into its
    // run, so it comes back earlier; the bound ends the loop if it never does.
    for (int i = 0; i < frames && !reentered; ++i) {
        const float before = strip(0)->position().x;
        thirdBefore = strip(2)->position().x;
        world.frame(1 / 60.f);
        // Strips move left, so a larger x after a frame can only be the jump back behind the last
        // one.
        reentered = strip(0)->position().x > before;
    }
    ASSERT_TRUE(reentered);
    // thirdBefore dates from just before the frame of the jump, so it may be one step of 3.33
    // units off.
    EXPECT_NEAR(strip(0)->position().x, thirdBefore + widths[2] + 200, 4);

    RdmHelper::isRdmEnabled = false;
    ticker->refresh();
    EXPECT_NE(strip(0)->textContent->plainText().find(" redeemed 10,000,000 coins at "), std::string::npos);
}

TEST(WhoWithdrew, AHiddenStripCompletesItsRun) {
    engine::World world;
    auto* s = world.sceneRoot()->add<UIWhoWithdrew>();
    world.frame(1 / 60.f);
    int completed = 0;
    s->showAtLocalPosX(324, [&] { ++completed; });
    world.frame(1 / 60.f);
    // Hiding a strip in mid-run must report completion exactly once and leave it at its exit
    // position, so that a caller waiting for the end of the run is not left hanging.
    s->setActive(false);
    EXPECT_EQ(completed, 1);
    EXPECT_FLOAT_EQ(s->position().x, whowithdrew::exitX(s->width()));
}
