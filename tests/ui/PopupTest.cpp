/*
 * Drives popups end to end in a simulated world: templates are registered as factories, opened
 * through the global canvas, and then stepped by frames or seconds until they open, close or
 * vanish. ProbePopup records what a popup is told and how often its button fires, while the
 * fixture counts how often a template is built, which separates a reused cached popup from a new
 * one. Opening and closing take time, so the checks depend on how far the clock has moved since
 * the last call. The last tests use the same canvas to launch a one-time tutorial after a delay.
 */
#include <algorithm>
#include <vector>

#include "UiFixture.h"
#include "ui/BackPressHandler.h"
#include "ui/TutorialDirector.h"
#include "platform/engine/widgets/Button.h"
#include "ui/UiKit.h"

using namespace engine;

namespace {

// A popup with one button that counts its presses and records its notifications.
class ProbePopup : public Popup {
public:
    static constexpr const char* CLASS_NAME = "PopupProbe";
    // The id is an argument, so this one class can stand behind several templates that differ only
    // in their flags. The button is a child of the popup, so the captured `this` lives as long as
    // the button can be pressed.
    ProbePopup(std::string id, bool animated, bool destroyOnDisable) : Popup(std::move(id)), destroyOnDisable_(destroyOnDisable) {
        hasAnimator = animated;
        ui::addButton(*this, "ButtonOk", "OK", {300, 120}, {0, 0}, ui::ButtonStyle::Green, [this] { ++presses; });
    }
    void onPopupAction(PopupAction a) override { actions.push_back(a); }
    // With the flag set, closing ends in destroy() instead of the base class's deactivation, which
    // leaves the popup cache with an entry whose object is gone.
    void disablePopup() override {
        if (destroyOnDisable_) destroy();
        else Popup::disablePopup();
    }
    int presses = 0;
    std::vector<PopupAction> actions;

private:
    bool destroyOnDisable_;
};

class PopupTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // `created` rises when the factory runs, not when it is registered, so it counts built
        // templates. The inner lambda copies the id and both flags because the parameters of `reg`
        // are gone by the time a popup is opened.
        auto reg = [this](const std::string& id, bool animated, bool destroys) {
            world->resources().registerFactory("Popups/" + id, [this, id, animated, destroys] {
                ++created;
                return std::make_unique<ProbePopup>(id, animated, destroys);
            });
        };
        reg("PopupProbe", false, false);
        reg("PopupOther", false, false);
        // This template takes longer to close than the plain ones, which gives tests a window in
        // which the popup is still closing.
        reg("PopupAnimated", true, false);
        reg("PopupFresh", false, true);
    }
    // Yields null when the template under that id is not a ProbePopup, so an id with another class
    // behind it needs a null check.
    ProbePopup* open(const std::string& id = "PopupProbe") { return cg->openPopupInternal<ProbePopup>(id); }
    std::vector<std::string> shown() { return Popup::activePopups(); }
    int created = 0;
};

TEST_F(PopupTest, TheTemplateLoadsOnceAndTheCachedPopupIsReused) {
    ProbePopup* first = open();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name(), "PopupProbe");
    EXPECT_EQ(first->parent(), cg->globalCanvas.get());
    frames(2);
    first->Close();
    frames(2);
    EXPECT_FALSE(first->activeSelf());
    EXPECT_FALSE(cg->isAlreadyShown("PopupProbe")) << "cached but inactive is not shown";
    ProbePopup* again = open();
    EXPECT_EQ(again, first);
    // The count matters beside the pointer comparison: a freed popup's address could be handed out
    // again, but a second build would raise it to 2.
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(cg->isAlreadyShown("PopupProbe"));
}

TEST_F(PopupTest, ADestroyedCacheEntryIsReplacedByAFreshInstance) {
    // A Ref turns false when its node is destroyed, so it can be tested after the close, where a
    // raw pointer would dangle.
    Ref<ProbePopup> first = open("PopupFresh")->ref<ProbePopup>();
    frames(2);
    first->Close();
    frames(3);
    EXPECT_FALSE(first) << "this popup destroys itself when it closes";
    EXPECT_FALSE(cg->isAlreadyShown("PopupFresh"));
    ProbePopup* second = open("PopupFresh");
    ASSERT_NE(second, nullptr);
    // The factory ran again. Comparing addresses would prove nothing here, since the first
    // instance's memory may be reused.
    EXPECT_EQ(created, 2);
    EXPECT_TRUE(second->activeInHierarchy());
}

TEST_F(PopupTest, BackClosesOnlyTheTopPopup) {
    open("PopupProbe");
    open("PopupOther");
    frames(2);
    // The list is in opening order with the top popup last, so one back press must remove
    // "PopupOther" and leave "PopupProbe".
    EXPECT_EQ(shown(), (std::vector<std::string>{"PopupProbe", "PopupOther"}));
    back();
    frames(2);
    EXPECT_EQ(shown(), (std::vector<std::string>{"PopupProbe"}));
    back();
    frames(2);
    EXPECT_TRUE(shown().empty());
    back();  // nothing open: nothing happens
    frames(2);
    EXPECT_TRUE(shown().empty());
    EXPECT_TRUE(BackPressHandler::listeners.empty());
}

// Zero frames reopens the popup before the world has stepped at all after Close; twelve frames
// reopens it in the middle of the animated close.
struct ReopenCase {
    const char* id;
    int framesBeforeReopen;  // within the close wait
};

class PopupReopenTest : public PopupTest, public ::testing::WithParamInterface<ReopenCase> {};

TEST_P(PopupReopenTest, ReopeningWhileClosingCancelsTheClose) {
    ProbePopup* p = open(GetParam().id);
    seconds(0.5f);
    int closedCallbacks = 0;
    p->Close([&] { ++closedCallbacks; });
    EXPECT_TRUE(p->isClosing());
    frames(GetParam().framesBeforeReopen);
    EXPECT_EQ(open(GetParam().id), p);
    // Waiting well past the normal end of the close exposes a pending step that was not cancelled:
    // it would deactivate the popup or remove its background during this second.
    seconds(1.f);
    EXPECT_TRUE(p->activeInHierarchy());
    EXPECT_FALSE(p->isClosing());
    EXPECT_TRUE(p->isOpened());
    EXPECT_TRUE(p->dimBackground);
    // The callback belongs to the cancelled close and is dropped with it; reopening does not run
    // it.
    EXPECT_EQ(closedCallbacks, 0);
    EXPECT_EQ(std::count(p->actions.begin(), p->actions.end(), PopupAction::Closed), 0);
    // It closes normally afterwards, and back reaches it again.
    back();
    seconds(1.f);
    EXPECT_FALSE(p->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Popups, PopupReopenTest,
                         ::testing::Values(ReopenCase{"PopupProbe", 0}, ReopenCase{"PopupAnimated", 12}));

// A second close while one runs starts nothing new; a callback given with it replaces the
// earlier one and runs once, when the running close ends.
TEST_F(PopupTest, ACloseWhileClosingKeepsOneCloseAndTheNewestCallback) {
    ProbePopup* p = open("PopupAnimated");
    seconds(0.5f);
    int first = 0, second = 0, closedNotes = 0;
    // The comparison adds 0 or 1, so only Closed is counted and the other notifications leave the
    // sum unchanged.
    p->setPopupListener([&](PopupAction a) { closedNotes += a == PopupAction::Closed; });
    p->Close([&] { ++first; });
    frames(3);
    p->Close([&] { ++second; });
    // A close without a callback must leave the waiting one in place: `second` still runs, while
    // `first` was replaced by the call before.
    p->Close();
    seconds(1.f);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(closedNotes, 1);
    // Three calls to Close give a single PreClose, because the later two join the close already
    // running.
    EXPECT_EQ(std::count(p->actions.begin(), p->actions.end(), PopupAction::PreClose), 1);
    EXPECT_EQ(std::count(p->actions.begin(), p->actions.end(), PopupAction::Closed), 1);
}

TEST_F(PopupTest, AClosingPopupIgnoresItsButtons) {
    ProbePopup* p = open("PopupAnimated");
    seconds(0.5f);
    ASSERT_TRUE(click("PopupAnimated/ButtonOk"));
    EXPECT_EQ(p->presses, 1);
    p->Close();
    EXPECT_FALSE(click("PopupAnimated/ButtonOk"));
    // Even a press dispatched straight through the engine does nothing now.
    Node* button = p->find("ButtonOk");
    world->input().pointerDown(world->root(), button->worldPosition());
    world->input().pointerUp(world->root(), button->worldPosition());
    EXPECT_EQ(p->presses, 1);
}

TEST_F(PopupTest, TheDimBackgroundLiesRightBelowThePopupAndGoesWithIt) {
    auto* below = world->sceneRoot()->add<Button>("SceneButton", Vec2{100, 100});
    below->setPosition({60, 60});
    // Shows that the scene button can be reached at this point before the popup opens, so the null
    // hit further down is the background's doing.
    ASSERT_EQ(hitTest(world->root(), {60, 60}), below);
    ProbePopup* p = open();
    Node* bg = p->dimBackground.get();
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->name(), "PopupBackground");
    EXPECT_EQ(bg->parent(), p->parent());
    // Later siblings lie above earlier ones, so an index exactly one lower puts the background
    // under this popup but over whatever was opened before it.
    EXPECT_EQ(bg->siblingIndex() + 1, p->siblingIndex());
    EXPECT_EQ(bg->size(), cg->globalCanvas->size());
    EXPECT_FLOAT_EQ(bg->alpha(), 0.f);
    seconds(0.5f);
    EXPECT_NEAR(bg->alpha(), 200.f / 255.f, 1e-4f) << "the opacity ends at the colour's alpha";
    // A touch beside the panel lands on the background: the scene below gets nothing.
    EXPECT_EQ(hitTest(world->root(), {60, 60}), nullptr);
    // This separate Ref shows that the node itself is destroyed; looking at the popup's own field
    // alone could not tell that from a field that was merely reset.
    Ref<Node> bgRef = p->dimBackground;
    p->Close();
    frames(3);
    EXPECT_FALSE(bgRef);
    EXPECT_FALSE(p->dimBackground);
}

TEST_F(PopupTest, OpeningAnOpenPopupAgainKeepsItsBackgroundAndRepeatsPreOpen) {
    ProbePopup* p = open();
    frames(2);
    Ref<Node> bg = p->dimBackground;
    open();
    frames(2);
    EXPECT_TRUE(p->dimBackground == bg);
    // Each open call sends its own PreOpen even though the popup was already showing, so code
    // hooked to PreOpen must tolerate repeats.
    EXPECT_EQ(std::count(p->actions.begin(), p->actions.end(), PopupAction::PreOpen), 2);
}

TEST_F(PopupTest, BackgroundFlagsOfTheTemplate) {
    ProbePopup* p = open();
    p->Close();
    frames(3);
    // The flag is changed on the cached instance while it is closed. The next open returns the
    // same object and reads the flag then, so no new template is needed.
    p->hasPrivateBackground = true;
    open();
    EXPECT_FALSE(p->dimBackground) << "a private backdrop needs no dim background";
    p->Close();
    frames(3);
    p->hasPrivateBackground = false;
    p->hideOnTouchOut = true;
    open();
    seconds(0.5f);
    // The point lies beside the panel, so the press reaches the dim background and not the popup's
    // own content.
    world->input().pointerDown(world->root(), {60, 60});
    world->input().pointerUp(world->root(), {60, 60});
    EXPECT_TRUE(p->isClosing()) << "a touch outside closes it";
}

TEST_F(PopupTest, NotificationsArriveInOrderAndTheListenerIsClearedAfterClosed) {
    ProbePopup* p = open();
    std::vector<PopupAction> seen;
    // Attaching the listener after open() is early enough only because PreOpen waits for the next
    // frame; one attached after that frame would miss it.
    p->setPopupListener([&](PopupAction a) { seen.push_back(a); });
    EXPECT_TRUE(seen.empty()) << "pre-open comes one frame later";
    frames(1);
    EXPECT_EQ(seen, std::vector<PopupAction>{PopupAction::PreOpen});
    p->Close();
    // PreClose is sent inside Close() itself, with no frame in between, while Closed needs the
    // frames that follow.
    EXPECT_EQ(seen.back(), PopupAction::PreClose);
    frames(2);
    EXPECT_EQ(seen, (std::vector<PopupAction>{PopupAction::PreOpen, PopupAction::PreClose, PopupAction::Closed}));
    // The listener lasts for one showing only: a cached popup that is opened again starts without
    // it, so callers must set it each time.
    EXPECT_FALSE(p->popupListener);
    EXPECT_EQ(p->actions, seen) << "the popup's own hook sees the same sequence";
}

TEST_F(PopupTest, AMissingTemplateOpensNothingAndSaysSo) {
    EXPECT_EQ(cg->openPopup("PopupNowhere"), nullptr);
    EXPECT_EQ(toastText(), "Coming soon!");
    // The template exists here but builds a Dialog, so the typed open gives null instead of a
    // wrongly cast pointer.
    EXPECT_EQ(cg->openPopupInternal<ProbePopup>(Dialog::ID_ONE_BUTTON), nullptr) << "wrong class";
}

TEST_F(PopupTest, ClearPopupCacheForgetsOnlyAKnownId) {
    ProbePopup* p = open();
    cg->clearPopupCache("");
    cg->clearPopupCache("PopupNowhere");
    EXPECT_TRUE(cg->isAlreadyShown("PopupProbe"));
    // Forgetting the id makes isAlreadyShown() report false although the popup is still active, so
    // its answer follows the cache and not the scene.
    cg->clearPopupCache("PopupProbe");
    EXPECT_FALSE(cg->isAlreadyShown("PopupProbe"));
    EXPECT_TRUE(p->activeInHierarchy()) << "the object itself is left alone";
}

// --- the one-time tutorial launcher -----------------------------------------------------

class ProbeTutorial : public TutorialDirector {
public:
    ProbeTutorial() : TutorialDirector("TutorialProbe") {}
};

TEST_F(PopupTest, AOneTimeTutorialStartsOncePerKeyEvenIfTheFirstNeverAppeared) {
    world->resources().registerFactory("TutorialProbe", [] { return std::make_unique<ProbeTutorial>(); });
    TutorialDirector* started = nullptr;
    int ended = 0;
    // The key is stored as 1 and saved during this call, before the 0.5 s delay has run. With a
    // null parent the tutorial ends up on the global canvas.
    EXPECT_TRUE(CanvasGlobal::loadOneTimeTutorial("tut_probe", "TutorialProbe", 0.5f, nullptr,
                                                  [&](TutorialDirector* t) { started = t; }, [&] { ++ended; }));
    EXPECT_EQ(services.plain.getInt("tut_probe"), 1);
    EXPECT_GT(services.plain.saves, 0);
    EXPECT_FALSE(CanvasGlobal::loadOneTimeTutorial("tut_probe", "TutorialProbe", 0.f, nullptr, nullptr, nullptr))
        << "counted from the first call, before anything showed";
    // At 0.4 s the 0.5 s delay is still running; the next 0.2 s carry the clock to 0.6 s, when the
    // tutorial must exist.
    seconds(0.4f);
    EXPECT_EQ(started, nullptr);
    seconds(0.2f);
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->parent(), cg->globalCanvas.get());
    started->endTut();
    // The repeated call must neither restart the end nor add a second callback, hence exactly one
    // `ended` after END_DELAY.
    started->endTut();
    seconds(TutorialDirector::END_DELAY + 0.1f);
    EXPECT_EQ(ended, 1);
}

TEST_F(PopupTest, ATutorialWhoseParentWentAwayIsDropped) {
    world->resources().registerFactory("TutorialProbe", [] { return std::make_unique<ProbeTutorial>(); });
    auto* parent = world->sceneRoot()->add<Node>("Layer");
    bool started = false;
    CanvasGlobal::loadOneTimeTutorial("tut_gone", "TutorialProbe", 0.2f, parent, [&](TutorialDirector*) { started = true; }, nullptr);
    // The parent goes during the 0.2 s delay, so the launcher must notice this when the delay ends
    // and neither create the tutorial nor call the start callback.
    parent->destroy();
    seconds(0.5f);
    EXPECT_FALSE(started);
}

}  // namespace
