/*
 * Builds the loading screen and runs it. buildScene creates the canvas with its parts switched off
 * and hands the list of them to a controller node, which turns them on in order and then asks for
 * the game scene. Canvas and controller are siblings joined only by a reference: the canvas is
 * kept across the scene load, and the controller's destruction starts its fade-out.
 */
#include "app/LoadingScene.h"

#include "app/InitScript.h"
#include "app/PrefKeys.h"
#include "app/SceneHelper.h"
#include "board/SuitData.h"
#include "platform/Log.h"
#include "platform/Services.h"
#include "platform/engine/World.h"
#include "platform/engine/widgets/Image.h"
#include "platform/engine/widgets/Text.h"
#include "ui/CanvasGlobal.h"

using namespace engine;

void LoadingScene::onCreated() {
    // Without this the canvas would go away with the scene, and onDestroyed would have nothing
    // left to fade.
    if (CanvasGroup* c = rootCanvas.get()) world().dontDestroyOnLoad(*c);
    if (auto* store = platform::services().plain) {
        int sessions = store->getInt(PrefKeys::SESSIONS, 0);
        store->setInt(PrefKeys::SESSIONS, sessions + 1);
        store->save();
    }
}

void LoadingScene::onFirstFrame() { startLoading(); }

void LoadingScene::startLoading() {
    Tween seq = world().tweens().sequence();
    float t = 0;
    for (auto& r : objectsToLoad) {
        // The reference is captured by value and looked up when the step runs, so an object
        // destroyed in the meantime is skipped.
        seq.appendCallback([r] {
            if (Node* n = r.get()) n->setActive(true);
        });
        t += STEP_SECONDS;
        seq.appendInterval(STEP_SECONDS);
    }
    // Here t is the time taken by the steps. The ten objects staged by buildScene take about 1
    // second, so 2 more are added; with well over thirty objects no padding is needed.
    if (t < MIN_SECONDS) seq.appendInterval(MIN_SECONDS - t);
    seq.appendCallback([] { world().scenes().loadSceneAsync(SceneHelper::SN_GAME); });
    seq.setOwner(this);
}

void LoadingScene::onDestroyed() {
    // The loading screen outlives the scene by a short fade.
    CanvasGroup* c = rootCanvas.get();
    if (!c) return;
    Ref<CanvasGroup> r = rootCanvas;
    // The callback holds a copy of the reference instead of this, because the controller is gone
    // by the time the fade ends.
    world().tweens().fadeTo(*c, 0, 0.5f).onComplete([r] {
        if (CanvasGroup* g = r.get()) g->destroy();
    });
}


void LoadingScene::buildScene(Node& root) {
    root.add<InitScript>();
    root.add<CanvasGlobal>();

    auto canvas = std::make_unique<CanvasGroup>("LoadingCanvas");
    canvas->setPosition({REFERENCE_WIDTH / 2, REFERENCE_HEIGHT / 2});
    canvas->setSize({REFERENCE_WIDTH, REFERENCE_HEIGHT});
    auto* bg = canvas->add<Image>("Background", Color::rgb(0x1B1F3B), Vec2{REFERENCE_WIDTH, REFERENCE_HEIGHT});
    bg->raycastTarget = true;

    std::vector<Ref<Node>> staged;
    // Switches a part off and queues it; the order of these calls is the order in which
    // startLoading reveals the parts.
    auto stage = [&](Node* n) {
        n->setActive(false);
        staged.push_back(n->ref());
    };
    // Five tiles spelling the game's idea: numbers that climb, in the board's own looks.
    const std::vector<SuitData>& looks = defaultSuitList();
    for (int i = 0; i < 5; ++i) {
        // The index wraps around when there are fewer than five looks; the list must hold at least
        // one.
        const SuitData& look = looks[static_cast<size_t>(i) % looks.size()];
        auto* tile = canvas->add<Image>("Tile" + std::to_string(i + 1), look.face, Vec2{150, 150});
        tile->shape = Image::Shape::RoundedRect;
        tile->cornerRadius = 28;
        // Centres the row: x runs through -350, -175, 0, 175 and 350, which leaves gaps of 25
        // between tiles 150 wide.
        tile->setPosition({(i - 2) * 175.f, -380});
        auto* num = tile->add<Text>("Number", std::to_string(i + 1), 86);
        num->setSize({150, 150});
        num->setBold(true);
        num->setColor(look.text);
        stage(tile);
    }
    auto* title = canvas->add<Text>("Title", "QUINTILE", 132);
    title->setSize({1000, 180});
    title->setPosition({0, -130});
    title->setBold(true);
    stage(title);
    auto* tagline = canvas->add<Text>("Tagline", "Tap. Match three. Climb.", 52);
    tagline->setSize({1000, 80});
    tagline->setPosition({0, 10});
    tagline->setColor(Color::rgb(0xB8C0FF));
    stage(tagline);

    auto* barBack = canvas->add<Image>("ProgressBack", Color::rgb(0x2E3466), Vec2{640, 36});
    barBack->shape = Image::Shape::RoundedRect;
    barBack->cornerRadius = 18;
    barBack->setPosition({0, 520});
    stage(barBack);
    // The fill is not staged itself, since it is a child of barBack, which is.
    auto* bar = barBack->add<Image>("ProgressFill", Color::rgb(0x5EDB8A), Vec2{640, 36});
    bar->shape = Image::Shape::RoundedRect;
    bar->cornerRadius = 18;
    bar->fillAmount = 0;
    auto* loadingText = canvas->add<Text>("LoadingText", "Loading...", 44);
    loadingText->setSize({640, 70});
    loadingText->setPosition({0, 590});
    loadingText->setColor(Color::rgb(0x8890C8));
    stage(loadingText);
    auto* version = canvas->add<Text>("Version", "v1.0.0", 32);
    version->setSize({300, 50});
    version->setPosition({0, 900});
    version->setColor(Color::rgb(0x5A6199));
    stage(version);

    auto* canvasRaw = static_cast<CanvasGroup*>(root.addChild(std::move(canvas)));
    Ref<Image> barRef = bar->ref<Image>();
    // The bar follows time alone, from empty to full over MIN_SECONDS, and does not track the
    // steps of startLoading.
    world().tweens()
        .value(0.f, 1.f, MIN_SECONDS, [barRef](float v) {
            if (Image* b = barRef.get()) b->fillAmount = v;
        })
        .setOwner(bar);

    auto ctrl = std::make_unique<LoadingScene>();
    // Both fields are filled before the controller joins the tree, because onCreated and
    // onFirstFrame read them.
    ctrl->rootCanvas = canvasRaw->ref<CanvasGroup>();
    ctrl->objectsToLoad = std::move(staged);
    root.addChild(std::move(ctrl));
}
