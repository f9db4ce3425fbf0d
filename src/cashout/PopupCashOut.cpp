/*
 * Builds the cash-out list of one currency and keeps it current while it is open. setData throws
 * the old rows away, adds new ones from the stored state and the engine's items, then layoutList
 * stacks them and updateMyCash fills in the balance. Rows report a change of height through
 * onLayoutChanged, which leads back to layoutList. Redeem events refresh the balance and can
 * rebuild the whole list. Callbacks that may run later hold a Ref to the popup and check it first,
 * because the popup can be gone by then.
 */
#include "cashout/PopupCashOut.h"

#include "app/Format.h"
#include "app/PrefKeys.h"
#include "cashout/CashOutHelper.h"
#include "cashout/CashOutUi.h"
#include "platform/Services.h"
#include "platform/engine/World.h"
#include "reward_engine/RdmApi.h"
#include "reward_engine/ServerTimeHelper.h"
#include "ui/UiKit.h"

using namespace engine;
using namespace ::ui;
using Vantor::Currency;
namespace look = cashout::look;

namespace {
constexpr Vec2 PANEL_SIZE{1000, 1760};
constexpr Vec2 LIST_SIZE{960, 1380};
// From the panel's centre, with y growing downwards: the list covers 130 - 690 = -560 to 820
// inside panel edges at -880 and 880. The balance ends at -675 and the hint takes -670 to -590, so
// moving one of them means checking the others.
constexpr float LIST_Y = 130;
// Below the action button of a row (at x 280..300, y -100), on the row's own axes.
constexpr Vec2 FINGER_IN_ROW{300, 60};

// Held as a Ref, so instance() gives null once the popup is destroyed and callers have to test for
// it.
Ref<PopupCashOut>& lastCreated() {
    static Ref<PopupCashOut> r;
    return r;
}
}  // namespace

// Only the fixed parts are made here. The list stays empty and the balance blank until setData
// names the currency.
PopupCashOut::PopupCashOut() : Popup(CLASS_NAME) {
    hasAnimator = true;
    auto* p = addPanel(*this, "Panel", PANEL_SIZE, {0, 40});
    panel = p->ref();
    animatedPanel = panel;
    textTitle = addTitleBar(*p, "CASH OUT", PANEL_SIZE.x, PANEL_SIZE.y, look::PAYPAL, look::PAYPAL_DARK)->ref<Text>();
    Ref<PopupCashOut> self = ref<PopupCashOut>();
    addCloseButton(*p, "ButtonClose", {PANEL_SIZE.x * 0.5f - 50, -PANEL_SIZE.y * 0.5f + 50}, [self] {
        if (PopupCashOut* c = self.get()) c->onClickButtonClose();
    });
    textMyCash = addShadowedText(*p, "TextMyCash", "", 48, {880, 90}, {0, -PANEL_SIZE.y * 0.5f + 160})->ref<Text>();
    auto* view = p->add<ScrollView>("List", LIST_SIZE);
    view->setPosition({0, LIST_Y});
    list = view->ref<ScrollView>();
    contentLayout = view->content()->ref();
    view->content()->setName("ContentLayout");
}

PopupCashOut::~PopupCashOut() = default;

PopupCashOut* PopupCashOut::instance() { return lastCreated().get(); }

void PopupCashOut::onCreated() {
    lastCreated() = ref<PopupCashOut>();
    ServerTimeHelper::getServerTime();
}

// Listens only while active; each event started here needs its stop in onDeactivated.
void PopupCashOut::onActivated() {
    Popup::onActivated();
    EventRegister::StartEventListener<RedeemEmailSuccessEvent>(this);
    EventRegister::StartEventListener<CashOutRedeemChangedEvent>(this);
}

void PopupCashOut::onDeactivated() {
    Popup::onDeactivated();
    EventRegister::StopEventListener<RedeemEmailSuccessEvent>(this);
    EventRegister::StopEventListener<CashOutRedeemChangedEvent>(this);
}

void PopupCashOut::OnEvent(RedeemEmailSuccessEvent) { updateMyCash(); }

// A negative itemIndex stands for the 24-hour cash-out, any other for an item's row.
void PopupCashOut::OnEvent(CashOutRedeemChangedEvent e) {
    if (e.currency != currency) return;
    updateMyCash();
    // An accepted 24-hour cash-out brings its row; rows of items look again by themselves.
    if (e.itemIndex < 0) {
        // These four states must stay the same as those in setData. A state listed only here would
        // rebuild the list on every such event without ever producing the row that ends it.
        const auto s = CashOutHelper::getRdm24hStatus(currency);
        const bool runs = s == Rdm24hStatus::Pending || s == Rdm24hStatus::Processing || s == Rdm24hStatus::Login ||
                          s == Rdm24hStatus::Successful;
        // With the row already there nothing is rebuilt, so the list keeps its rows.
        if (runs && !item24h) setData(currency);
    }
}

void PopupCashOut::clearList() {
    if (ItemCashOut24h* r = item24h.get()) r->destroy();
    item24h.reset();
    for (auto& r : rows)
        if (ILvCashOut* row = r.get()) row->destroy();
    rows.clear();
}

// Can be called again on an open popup: the old rows are destroyed first, so nothing is doubled.
void PopupCashOut::setData(Currency c) {
    currency = c;
    const bool pp = c == Currency::PayPal;
    if (Text* t = textTitle.get()) t->setText(pp ? "PAYPAL CASH OUT" : "AMAZON CASH OUT");
    clearList();
    Node* content = contentLayout.get();
    if (!content) return;
    // Rows may report a new height while they are being filled. layoutList returns at once as long
    // as this is set, and the single call after the loop places everything. The early return above
    // comes before it, so the flag cannot stay set.
    building_ = true;
    Ref<PopupCashOut> self = ref<PopupCashOut>();
    auto relayout = [self] {
        if (PopupCashOut* p = self.get()) p->layoutList();
    };

    const auto s = CashOutHelper::getRdm24hStatus(c);
    if (s == Rdm24hStatus::Pending || s == Rdm24hStatus::Processing || s == Rdm24hStatus::Login || s == Rdm24hStatus::Successful) {
        auto* row = content->add<ItemCashOut24h>(c);
        // Set before the row's setData, so that a change of height made there already has
        // somewhere to go.
        row->onLayoutChanged = relayout;
        item24h = row->ref<ItemCashOut24h>();
        row->setData(c);
    }
    const std::string name(Vantor::enumName(c));
    // A null list leaves the popup without item rows; the 24-hour row and the balance are still
    // shown.
    if (const std::vector<RdmItem>* items = RdmApi::GetAllItems(name)) {
        rows.reserve(items->size());
        // Each row gets its index in the engine's list, not its place in rows: five items give
        // four rows with the indices 1 to 4, and rows[0] belongs to index 1.
        for (size_t i = 1; i < items->size(); ++i) {
            auto* row = content->add<ILvCashOut>(c, static_cast<int>(i));
            row->onLayoutChanged = relayout;
            rows.push_back(row->ref<ILvCashOut>());
            row->setData((*items)[i], c, static_cast<int>(i));
        }
    }
    building_ = false;
    layoutList();
    updateMyCash();

    auto* store = platform::services().plain;
    // The hint is for PayPal only. It is marked as shown before the delay starts, so a popup
    // closed within that half second has used it up too.
    if (pp && store && store->getInt(PrefKeys::TUT_CASHOUT_PP, 0) <= 0) {
        store->setInt(PrefKeys::TUT_CASHOUT_PP, 1);
        store->save();
        world()
            .tweens()
            .delayedCall(TUTORIAL_DELAY,
                         [self] {
                             if (PopupCashOut* p = self.get()) p->showTutorial();
                         })
            .setUnscaled(true)
            .setOwner(this);
    }
}

void PopupCashOut::updateMyCash() {
    const double cash = RdmApi::GetCash(std::string(Vantor::enumName(currency)));
    look::setText(textMyCash, app::formatString("My cash <color=#FFDA28><size=56>{0:#,##0.#0}</size></color> USD", cash));
}

// Positions are row centres measured from the content's centre. Two rows of 200 and 300 need 224 +
// 324 = 548, raised to the view's 1380. The first then starts at -690 with its centre at -590, the
// second starts at -466 with its centre at -316.
void PopupCashOut::layoutList() {
    if (building_) return;
    ScrollView* view = list.get();
    Node* content = contentLayout.get();
    if (!view || !content) return;
    std::vector<std::pair<Node*, float>> shown;
    shown.reserve(rows.size() + 1);
    if (ItemCashOut24h* r = item24h.get(); r && r->activeSelf()) shown.emplace_back(r, r->rowHeight());
    for (auto& ref : rows)
        if (ILvCashOut* r = ref.get(); r && r->activeSelf()) shown.emplace_back(r, r->rowHeight());
    float total = 0;
    for (auto& [n, h] : shown) total += h + ROW_GAP;
    // Never shorter than the view: otherwise a short list would be centred in it instead of
    // starting at the top.
    total = std::max(total, view->size().y);
    content->setSize({view->size().x, total});
    float top = -total * 0.5f;
    for (auto& [n, h] : shown) {
        n->setPosition({0, top + h * 0.5f});
        top += h + ROW_GAP;
    }
    // The content's height may have changed, so the same relative scroll position is applied again
    // to the new height.
    view->scrollTo(view->normalizedPosition());
}

void PopupCashOut::showTutorial() {
    Node* p = panel.get();
    // The call comes after a delay, so the hint may have been dismissed meanwhile.
    if (!p || tutorialText || tutorialDismissed_) return;
    auto* hint = addShadowedText(*p, "TextTutorialCashOut", "Reach an amount and press REDEEM to cash it out!", 46, {860, 80},
                                 {0, -PANEL_SIZE.y * 0.5f + 250}, palette::GOLD);
    hint->setWordWrap(true);
    tutorialText = hint->ref();
    // The finger points at the first item's button from below and scrolls with its row: above
    // the items may stand the 24-hour row, whose texts it must not cover.
    ILvCashOut* first = nullptr;
    for (auto& r : rows)
        if (ILvCashOut* row = r.get(); row && row->activeSelf()) {
            first = row;
            break;
        }
    // Without a visible item row the text stays alone, with no finger.
    if (!first) return;
    auto* finger = first->add<Node>("TutorialFinger");
    finger->setPosition(FINGER_IN_ROW);
    // Three points make a triangle: the head with its tip up at y -70, then the two halves of the
    // shaft, 32 wide. The shaft starts at -16, 2 above the head's base at -14, so no gap shows
    // between them.
    addPolygon(*finger, "Arrow", palette::GOLD,
               {{0, -70}, {-42, -14}, {42, -14}, {-16, -16}, {16, -16}, {-16, 60}, {16, -16}, {16, 60}, {-16, 60}});
    // Swings between y 60 and 90 without end; only destroying the finger stops it.
    world().tweens().moveYTo(*finger, finger->position().y + 30, 0.45f).setEase(Ease::InOutSine).setLoops(-1, LoopType::Yoyo).setUnscaled();
    tutorialFinger = finger->ref();
}

// Works on the last created popup and does nothing when there is none. The dismissal holds for
// that popup's lifetime, since setData does not clear it.
void PopupCashOut::checkToRemoveTutorial() {
    PopupCashOut* p = instance();
    if (!p) return;
    p->tutorialDismissed_ = true;  // also when it has not appeared yet
    if (Node* t = p->tutorialText.get()) t->destroy();
    if (Node* f = p->tutorialFinger.get()) f->destroy();
    p->tutorialText.reset();
    p->tutorialFinger.reset();
}
