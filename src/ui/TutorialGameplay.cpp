#include "ui/TutorialGameplay.h"

#include <cmath>

#include "app/PrefKeys.h"
#include "board/Cell.h"
#include "board/GameController.h"
#include "board/GameScene.h"
#include "platform/Services.h"
#include "platform/engine/World.h"
#include "platform/engine/widgets/Image.h"
#include "platform/engine/widgets/Text.h"
#include "ui/CanvasGlobal.h"
#include "ui/CanvasLocal.h"
#include "ui/UiKit.h"

using namespace engine;
using namespace ui;

namespace {
// The dim: the night colour of the page rather than black, and strong, so that every tile under
// it goes equally dark; under a lighter black one the yellow and lime tiles still glared.
constexpr Color DIM_COLOR = Color::rgb(0x0B0D1A);
constexpr float DIM_ALPHA = 0.86f;
constexpr Vec2 HINT_PANEL{1000, 210};
constexpr Vec2 SKIP_SIZE{220, 100};

float worldScale(const Node& n) {
    const Affine m = n.worldMatrix();
    return std::sqrt(m.a * m.a + m.b * m.b);
}

// A picture of the tile: its face and number, nothing of its behaviour.
void drawTileCopy(Node& copy, const Cell& cell) {
    copy.setSize({Cell::TILE_SIZE, Cell::TILE_SIZE});
    auto* face = copy.add<CellFace>("Icon");
    face->setSize({Cell::TILE_SIZE, Cell::TILE_SIZE});
    if (cell.imgIcon) {
        face->face = cell.imgIcon->face;
        face->cornerRadius = cell.imgIcon->cornerRadius;
    }
    if (const Text* src = cell.textNumber) {
        auto* t = face->add<Text>("Number", src->text(), src->fontSize());
        t->setSize(src->size());
        t->setPosition(src->position());
        t->setColor(src->color());
        t->setBold(src->bold());
        t->setRichText(false);
        t->setWordWrap(false);
        t->setBestFit(true, 40);
    }
}
}  // namespace

TutorialGameplay::TutorialGameplay() : TutorialDirector(CLASS_NAME) {
    TutorialItem* page = addPage("PageTapTile");
    auto* dim = addImage(*page, "Dim", DIM_COLOR.withAlpha(DIM_ALPHA), size());
    dim->raycastTarget = true;  // the board below takes no press while the page shows

    auto* container = page->add<Node>("CellContainer");
    cellContainer = container->ref();
    // The pointer at the tile to tap, bobbing towards it.
    auto* hand = container->add<Node>("Pointer");
    hand->setPosition({70, 110});
    auto* arrow = addPolygon(*hand, "Arrow", palette::GOLD,
                             {{0, -70}, {-42, -14}, {42, -14}, {-16, -16}, {16, -16}, {-16, 60}, {16, -16}, {16, 60}, {-16, 60}});
    arrow->setRotation(-30);
    world().tweens().moveYTo(*hand, 140, 0.45f).setEase(Ease::InOutSine).setLoops(-1, LoopType::Yoyo).setUnscaled();

    auto* panel = addPanel(*page, "HintPanel", HINT_PANEL, {0, HINT_Y_BELOW_BOARD - REFERENCE_HEIGHT * 0.5f});
    hintPanel = panel->ref();
    const float textWidth = HINT_PANEL.x - SKIP_SIZE.x - 100;
    auto* text = addText(*panel, "TextHint", "Tap this tile: three or more equal neighbours merge into the next number!", 48,
                         {textWidth, 180}, {-HINT_PANEL.x * 0.5f + 30 + textWidth * 0.5f, 0}, palette::TEXT, true);
    text->setWordWrap(true);
    // Skip rides with the caption, which is always placed clear of the tile to tap and its
    // pointer; in a corner of the screen it sat on the HUD's counters. Set here: the tile
    // copies added later are buttons too.
    page->buttonSkip = addButton(*panel, "ButtonSkip", "Skip", SKIP_SIZE, {HINT_PANEL.x * 0.5f - 30 - SKIP_SIZE.x * 0.5f, 0},
                                 ButtonStyle::Grey, nullptr)
                           ->ref<Button>();
}

void TutorialGameplay::setData(const std::vector<Cell*>& tutCells) {
    Node* container = cellContainer.get();
    if (!container || tutCells.empty() || !tutCells.front()) return;
    const Vec2 focusAt = tutCells.front()->worldPosition();
    container->setWorldPosition(focusAt);
    if (Node* panel = hintPanel.get()) {
        // The pointer hangs below the tile: from the middle row down there is no room under it.
        const bool lower = focusAt.y > GAME_BOARD_Y - Cell::TILE_SIZE;
        panel->setWorldPosition({REFERENCE_WIDTH * 0.5f, lower ? HINT_Y_ABOVE_BOARD : HINT_Y_BELOW_BOARD});
    }
    const float containerScale = worldScale(*container);
    Ref<TutorialGameplay> self = ref<TutorialGameplay>();
    for (size_t i = 0; i < tutCells.size(); ++i) {
        const Cell* cell = tutCells[i];
        if (!cell) continue;
        Node* copy = nullptr;
        if (i == 0) {
            // Advances on release, so that the press and the release both land on the copy.
            auto* focus = container->add<Button>("TutorialCellFocus");
            focus->pressedScale = 1;
            focus->onClick = [self] {
                if (TutorialGameplay* t = self.get()) t->nextTut();
            };
            cellFocus = focus->ref();
            copy = focus;
        } else {
            copy = container->add<Node>("TutorialCell");
        }
        drawTileCopy(*copy, *cell);
        copy->setWorldPosition(cell->worldPosition());
        copy->setRotation(0);
        if (containerScale > 0) copy->setScale(worldScale(*cell) / containerScale);
        copy->setAsFirstSibling();  // behind the pointer and the copies made before it
    }
}

std::vector<board::Place> TutorialGameplay::findListTipCellForTutorial(const board::Grid& numbers) {
    board::SearchWork work;
    if (!board::findTipCell(numbers, work)) return {};
    return work.tip;
}

bool TutorialGameplay::checkToShowGameplayTutorial(GameController& gc) {
    auto* store = platform::services().plain;
    if (store && store->getInt(PrefKeys::TUT_GAMEPLAY, 0) > 0) return false;
    // Attempted once per installation, even when nothing is shown now.
    if (store) {
        store->setInt(PrefKeys::TUT_GAMEPLAY, 1);
        store->save();
    }
    const auto places = findListTipCellForTutorial(gc.numbers());
    if (places.empty()) return false;
    std::vector<Cell*> cells;
    for (board::Place p : places) {
        Cell* c = gc.cellAt(p.row, p.col);
        if (!c) return false;
        cells.push_back(c);
    }
    Node* parent = CanvasLocal::instanceTransform();
    if (!parent) parent = CanvasGlobal::instanceTransform();
    if (!parent) return false;
    // No hint under the tutorial: its glow would show as a frame around the tile's copy. The
    // board hints again once the tapped tile's turn has ended.
    gc.stopFindTipCell();
    gc.turnOffTipCellShaking();
    auto* tut = parent->add<TutorialGameplay>();
    tut->setData(cells);
    Ref<GameController> boardRef = gc.ref<GameController>();
    const board::Place focus = places.front();
    tut->onTutEndedOrSkipped = [boardRef, focus] {
        GameController* g = boardRef.get();
        if (!g) return;
        if (Cell* c = g->cellAt(focus.row, focus.col)) g->clickCell(*c);
    };
    return true;
}
