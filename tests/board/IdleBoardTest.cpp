// An idle board keeps hinting for as long as nobody taps: what it runs must stay bounded.
#include "BoardFixture.h"

TEST_F(BoardFixture, LongIdleKeepsTheNumberOfRunningTweensBounded) {
    build(5);
    ASSERT_TRUE(untilIdle());
    advance(30);
    size_t settled = w->tweens().activeCount();
    advance(300);  // a hundred hint repeats
    EXPECT_LE(w->tweens().activeCount(), settled + 2);
}
