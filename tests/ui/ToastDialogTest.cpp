/*
 * Exercises the toast strip and the one- and two-button dialogs of the global canvas through their
 * timing, their buttons and the text they show. Toasts are checked by stepping the clock through
 * fade-in, hold and fade-out. Dialogs are opened, given time to finish opening, clicked by path
 * and then stepped until they have closed, with counters showing how often each action ran. A
 * dialog is cached and reused, so what one showing leaves behind matters to the next.
 */
#include "UiFixture.h"
#include "platform/engine/widgets/Button.h"

using namespace engine;

namespace {

using ToastTest = UiFixture;

TEST_F(ToastTest, ANewToastReplacesTheCurrentOneAndRunsItsWholeCourse) {
    cg->showToast("first", 1.5f);
    // One second is within the first toast's hold, so its strip is fully opaque when the second
    // replaces it; an alpha of 0 then proves a restart.
    seconds(1.f);
    cg->showToast("second", 1.5f);
    Toast* t = cg->toast.get();
    EXPECT_FLOAT_EQ(t->alpha(), 0.f) << "the new message starts its fade-in from nothing";
    EXPECT_EQ(toastText(), "second");
    seconds(0.25f);
    // 0.25 s into a 0.5 s fade-in is half opacity.
    EXPECT_NEAR(t->alpha(), 0.5f, 0.05f);
    // Fade-in 0.5 s, hold 1.5 s, fade-out 0.3 s from the second show.
    seconds(0.5f + 1.5f + 0.3f - 0.25f - 0.1f);
    // Now 2.2 s after the second show, just short of its 2.3 s course. The first toast's course
    // would have ended 1.3 s after that show, so a leftover timer of its own would already have
    // cleared the text.
    EXPECT_EQ(toastText(), "second");
    seconds(0.2f);
    EXPECT_EQ(toastText(), "");
    EXPECT_FALSE(t->activeSelf());
}

TEST_F(ToastTest, TheStripNeverTakesATouch) {
    auto* below = world->sceneRoot()->add<Button>("SceneButton", Vec2{1080, 400});
    below->setPosition({540, 1560});
    cg->showToast("hello", 1.5f);
    // Past the 0.5 s fade-in, so the strip is fully visible when the hit test goes through it.
    seconds(0.6f);
    EXPECT_EQ(hitTest(world->root(), {540, 1560}), below);
}

class DialogTest : public UiFixture {
protected:
    // Null when no popup with this id is active, or when the active one is not a Dialog.
    Dialog* dialog(const char* id) { return dynamic_cast<Dialog*>(Popup::findActive(id)); }
};

TEST_F(DialogTest, TheOneButtonActionRunsOnce) {
    int runs = 0;
    cg->showDialogOneButton("Title", "Body", "Ok")->setActionOnButtonClick([&] { ++runs; });
    seconds(0.5f);
    ASSERT_TRUE(click("DialogOneButton/ButtonLeft"));
    EXPECT_FALSE(click("DialogOneButton/ButtonLeft")) << "closing: the button is not interactable";
    // Calls the handler directly, past the button's interactable check, so the count of 1 shows
    // that the dialog itself refuses a second run.
    if (Dialog* d = dialog(Dialog::ID_ONE_BUTTON)) d->onClickButtonLeft();
    seconds(1.f);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(Popup::activePopups().empty());
}

struct TwoButtonCase {
    const char* button;
    int left, right;
};

class DialogTwoButtonTest : public DialogTest, public ::testing::WithParamInterface<TwoButtonCase> {};

TEST_P(DialogTwoButtonTest, EachButtonRunsItsOwnActionOnce) {
    int left = 0, right = 0;
    cg->showDialogTwoButton("Sure?", "Really", "No", "Yes")
        ->setActionOnLeftButtonClick([&] { ++left; })
        .setActionOnRightButtonClick([&] { ++right; });
    seconds(0.5f);
    ASSERT_TRUE(click(std::string("DialogTwoButton/") + GetParam().button));
    // The result is ignored on purpose: whether or not this press is taken, only the counters
    // decide.
    click(std::string("DialogTwoButton/") + GetParam().button);
    seconds(1.f);
    EXPECT_EQ(left, GetParam().left);
    EXPECT_EQ(right, GetParam().right);
    EXPECT_TRUE(Popup::activePopups().empty());
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogTwoButtonTest,
                         ::testing::Values(TwoButtonCase{"ButtonLeft", 1, 0}, TwoButtonCase{"ButtonRight", 0, 1}));

// Neither action is set, so the dialog has to skip the empty callback and still close.
TEST_F(DialogTest, AButtonWithoutAnActionOnlyCloses) {
    cg->showDialogTwoButton("", "No actions", "A", "B");
    seconds(0.5f);
    ASSERT_TRUE(click("DialogTwoButton/ButtonRight"));
    seconds(1.f);
    EXPECT_TRUE(Popup::activePopups().empty());
}

TEST_F(DialogTest, AnEmptyTitleHidesTheLabelUntilALaterDialogHasOne) {
    cg->showDialogOneButton("", "No title here", "Ok");
    Dialog* d = dialog(Dialog::ID_ONE_BUTTON);
    ASSERT_NE(d, nullptr);
    Text* title = d->textTitle.get();
    ASSERT_NE(title, nullptr) << "hidden, not freed";
    EXPECT_FALSE(title->activeSelf());
    seconds(0.5f);
    auto texts = run({{"cmd", "texts"}, {"under", "DialogOneButton"}})["texts"];
    // The texts command leaves out the inactive label, so a missing key means hidden, not empty.
    EXPECT_FALSE(texts.contains("TextTitle"));
    EXPECT_EQ(texts["TextContent"], "No title here");
    ASSERT_TRUE(click("DialogOneButton/ButtonLeft"));
    seconds(1.f);

    cg->showDialogOneButton("Hello", "With a title", "Fine");
    EXPECT_EQ(dialog(Dialog::ID_ONE_BUTTON), d) << "the cached dialog";
    // The same Text node must come back: the title is switched off and on, so a pointer to it held
    // across showings stays valid.
    EXPECT_EQ(d->textTitle.get(), title);
    EXPECT_TRUE(title->activeSelf());
    seconds(0.5f);
    texts = run({{"cmd", "texts"}, {"under", "DialogOneButton"}})["texts"];
    EXPECT_EQ(texts["TextTitle"], "Hello");
    EXPECT_EQ(texts["Label"], "Fine");
}

TEST_F(DialogTest, AnActionThatOpensTheSameDialogAgainKeepsIt) {
    // The action asks for the very dialog whose button was just pressed. The new showing must win
    // over the close that the press began, so after a second the dialog is still active with the
    // second title.
    cg->showDialogOneButton("One", "First", "Next")->setActionOnButtonClick([this] {
        cg->showDialogOneButton("Two", "Second", "Done");
    });
    seconds(0.5f);
    ASSERT_TRUE(click("DialogOneButton/ButtonLeft"));
    seconds(1.f);
    ASSERT_NE(dialog(Dialog::ID_ONE_BUTTON), nullptr);
    EXPECT_EQ(dialog(Dialog::ID_ONE_BUTTON)->textTitle->plainText(), "Two");
}

TEST_F(DialogTest, TheComingSoonDialog) {
    DialogHelper::showDialogNewChapterComingSoon();
    seconds(0.5f);
    auto texts = run({{"cmd", "texts"}, {"under", "DialogOneButton"}})["texts"];
    EXPECT_EQ(texts["TextTitle"], "Coming soon");
    EXPECT_EQ(texts["TextContent"], "New chapters will be coming soon. Please stay tuned for more updates!");
    EXPECT_EQ(texts["Label"], "Ok");
}

}  // namespace
