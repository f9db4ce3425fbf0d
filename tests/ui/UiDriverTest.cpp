/*
 * Sends the driver's JSON commands to a live interface and checks what happens in the world as
 * well as the wording of the answers. Commands go through the fixture's in-process driver, except
 * in the test of popup conditions, which also makes a fresh driver for each probe. Popups and
 * dialogs animate, so simulated time has to be stepped between opening, pressing and closing them.
 */
#include "UiFixture.h"
#include "platform/engine/widgets/Button.h"
#include "platform/engine/widgets/InputField.h"
#include "ui/UiKit.h"

using namespace engine;

namespace {

class UiDriverTest : public UiFixture {
protected:
    // An answer without the key gives an empty string, so a search for a reason finds nothing and
    // the expectation fails instead of the lookup throwing.
    std::string error(const app::Driver::Json& answer) { return answer.value("error", std::string{}); }
    app::Driver::Json clickAnswer(const std::string& name) { return run({{"cmd", "click"}, {"name", name}}); }
};

TEST_F(UiDriverTest, ClickPressesTheTopMostMatchAndAPathNarrowsIt) {
    int one = 0, two = 0;
    // Both dialogs hold a button named ButtonLeft, so the bare name has two matches.
    cg->showDialogOneButton("One", "first", "A")->setActionOnButtonClick([&] { ++one; });
    cg->showDialogTwoButton("Two", "second", "B", "C")->setActionOnLeftButtonClick([&] { ++two; });
    seconds(0.5f);
    ASSERT_TRUE(click("ButtonLeft"));
    EXPECT_EQ(two, 1) << "the dialog opened last is on top";
    // The path picks the lower dialog's button, but the other dialog still lies over it. The press
    // must be refused, not forced through: the count of 1 at the end would otherwise be 2.
    auto covered = clickAnswer("DialogOneButton/ButtonLeft");
    EXPECT_FALSE(covered.value("ok", true));
    EXPECT_NE(error(covered).find("covered"), std::string::npos) << error(covered);
    seconds(1.f);  // the top dialog has closed
    ASSERT_TRUE(click("DialogOneButton/ButtonLeft"));
    EXPECT_EQ(one, 1);
}

TEST_F(UiDriverTest, ClickExplainsWhyItCannotPress) {
    auto* layer = world->sceneRoot()->add<Node>("Layer");
    layer->setPosition({540, 960});
    // Still an active node, so its name is found; the answer must blame the alpha and not claim
    // that there is no such node.
    auto* hidden = ui::addButton(*layer, "ButtonHidden", "x", {200, 100}, {0, -400}, ui::ButtonStyle::Blue, [] {});
    hidden->setAlpha(0);
    auto* off = ui::addButton(*layer, "ButtonOff", "x", {200, 100}, {0, -200}, ui::ButtonStyle::Blue, [] {});
    off->setInteractable(false);
    auto* label = ui::addText(*layer, "JustText", "hello", 40, {200, 60}, {0, 0});
    (void)label;
    ui::addButton(*layer, "ButtonFine", "x", {200, 100}, {0, 200}, ui::ButtonStyle::Blue, [] {});
    frames(1);
    struct Case {
        const char* name;
        const char* why;
    };
    for (Case c : {Case{"ButtonNowhere", "no active node"}, Case{"ButtonHidden", "not visible"},
                   Case{"ButtonOff", "not interactable"}, Case{"JustText", "covered"}}) {
        SCOPED_TRACE(c.name);
        auto a = clickAnswer(c.name);
        // The default of true makes an answer without a verdict fail here, so silence cannot pass
        // for a refusal.
        EXPECT_FALSE(a.value("ok", true));
        EXPECT_NE(error(a).find(c.why), std::string::npos) << error(a);
    }
    EXPECT_TRUE(click("Layer/ButtonFine"));
    EXPECT_FALSE(click("Elsewhere/ButtonFine")) << "the path must match";
    // An empty name is refused; it does not match just any node.
    EXPECT_FALSE(clickAnswer("").value("ok", true));
}

TEST_F(UiDriverTest, ALabelInsideAButtonPressesTheButton) {
    int presses = 0;
    auto* layer = world->sceneRoot()->add<Node>("Layer");
    layer->setPosition({540, 960});
    ui::addButton(*layer, "ButtonBig", "Press", {400, 140}, {}, ui::ButtonStyle::Green, [&] { ++presses; });
    frames(1);
    EXPECT_TRUE(click("ButtonBig/Label"));
    EXPECT_EQ(presses, 1);
}

TEST_F(UiDriverTest, TextsListsTheVisibleLabelsUnderANode) {
    cg->showDialogTwoButton("Title", "Content", "No", "Yes");
    seconds(0.5f);
    auto a = run({{"cmd", "texts"}, {"under", "DialogTwoButton"}});
    ASSERT_TRUE(a.value("ok", false));
    const auto& t = a["texts"];
    EXPECT_EQ(t["TextTitle"], "Title");
    EXPECT_EQ(t["TextContent"], "Content");
    // Both buttons caption themselves with a node named Label. The first keeps the bare key, so
    // the keys also show the order of the buttons.
    EXPECT_EQ(t["Label"], "No");
    EXPECT_EQ(t["Label#2"], "Yes") << "a repeated name is numbered";
    EXPECT_FALSE(t.contains("TextTitleShadow")) << "shadows are not labels";
    EXPECT_FALSE(run({{"cmd", "texts"}, {"under", "Nowhere"}}).value("ok", true));
}

TEST_F(UiDriverTest, TheSnapshotListsPopupsOldestFirstAndTheToast) {
    auto s = run({{"cmd", "state"}});
    EXPECT_EQ(s["popups"], app::Driver::Json::array());
    // On a Json that is not const, operator[] yields null for a missing key too, so this holds for
    // a null toast and for one left out.
    EXPECT_TRUE(s["toast"].is_null());
    cg->showPopupMenu();
    cg->showDialogOneButton("", "hi", "Ok");
    cg->showToast("Saved", 1.5f);
    // No frame has run since the three calls, so popups and toast must be listed from the moment
    // they are shown.
    s = run({{"cmd", "state"}});
    EXPECT_EQ(s["popups"], (app::Driver::Json{"PopupMenu", "DialogOneButton"}));
    EXPECT_EQ(s["toast"], "Saved");
}

TEST_F(UiDriverTest, PopupConditionsWaitForTheOpeningToFinish) {
    auto untilNow = [this](const std::string& what) {
        // A condition that holds answers at once; otherwise the driver keeps the command
        // pending and asks for frames (its answer then says nothing yet).
        std::ostringstream out;
        // The probe's input is empty: the command goes in through execute, not as a line.
        app::LineSource src(std::make_unique<std::istringstream>());
        app::Driver probe(src, out, app::Driver::Host{});
        probe.execute({{"cmd", "until"}, {"what", what}, {"timeout", 0}});
        probe.afterFrame(0);
        // Empty output stands for yes. Nothing is written when the condition holds at once, while
        // a command left pending with a timeout of 0 has written its answer by the end of
        // afterFrame.
        return out.str().empty();
    };
    EXPECT_TRUE(untilNow("no-popup"));
    cg->showPopupMenu();
    EXPECT_FALSE(untilNow("popup:PopupMenu")) << "its buttons are still popping in";
    // A popup that is still opening already counts as a popup, so for a while neither condition
    // holds.
    EXPECT_FALSE(untilNow("no-popup"));
    seconds(1.5f);
    EXPECT_TRUE(untilNow("popup:PopupMenu"));
    EXPECT_FALSE(untilNow("popup:PopupGameOver"));
    // Sent without the fixture's back(), which would also run the frame that handles the key and
    // so skip the state checked next.
    run({{"cmd", "back"}});
    EXPECT_TRUE(untilNow("popup:PopupMenu")) << "the key is seen on the next frame";
    frames(1);
    EXPECT_FALSE(untilNow("popup:PopupMenu")) << "closing";
    seconds(0.5f);
    EXPECT_TRUE(untilNow("no-popup"));
}

TEST_F(UiDriverTest, TypeReplacesTheTextOfAnInputField) {
    auto* field = world->sceneRoot()->add<InputField>("InputEmail", Vec2{600, 100});
    field->setPosition({540, 960});
    frames(1);
    EXPECT_TRUE(run({{"cmd", "type"}, {"name", "InputEmail"}, {"text", "a@b.co"}}).value("ok", false));
    EXPECT_EQ(field->text(), "a@b.co");
    EXPECT_FALSE(run({{"cmd", "type"}, {"name", "Nowhere"}, {"text", "x"}}).value("ok", true));
}

}  // namespace
