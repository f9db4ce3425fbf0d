/*
 * Builds the whole star prompt once, in the constructor, and afterwards just switches prepared
 * parts on and off. A tap on a star goes to onTriggerStar, which derives the lit stars, the sound,
 * the text and the offered button from that one index and leaves the score in ratedStars. The two
 * answer buttons then hand over to the system service, mark the player as rated through
 * RatingHelper and close. resetLook brings back the untouched state, at the end of construction
 * and on each activation, so a popup that opens again shows no earlier score.
 */
#include "ads/PopupRating.h"

#include <algorithm>
#include <cmath>

#include "ads/RatingHelper.h"
#include "platform/Services.h"
#include "platform/engine/World.h"
#include "ui/CanvasGlobal.h"
#include "ui/SoundManager.h"
#include "ui/SoundSynth.h"
#include "ui/UiKit.h"

using namespace engine;
using namespace ui;

namespace {
constexpr Vec2 PANEL_SIZE{900, 1000};
constexpr int STAR_COUNT = 5;
constexpr float STAR_SIZE = 150;

// A five-pointed star as a triangle fan, point up.
std::vector<Vec2> starTriangles(float size) {
    // For size 150 the tips lie 75 from the centre and the notches 33.75.
    const float outer = size * 0.5f, inner = outer * 0.45f;
    std::vector<Vec2> rim;
    for (int k = 0; k < 10; ++k) {
        // Starts at -90 degrees, which is up because y grows downwards, and steps 36 degrees, so
        // even k gives a tip and odd k a notch.
        const float a = (-90.f + 36.f * k) * 3.14159265f / 180.f;
        const float r = k % 2 ? inner : outer;
        // Unshifted, a star of size 150 reaches 75 up but only about 61 down, as its lower tips
        // sit at 54 degrees. Moving it down by 6 roughly centres it in its box.
        rim.push_back({r * std::cos(a), r * std::sin(a) + size * 0.04f});
    }
    std::vector<Vec2> tris;
    // Ten triangles of three points each, all sharing the shifted centre; the modulo joins the
    // last rim point to the first.
    for (int k = 0; k < 10; ++k) {
        tris.push_back({0, size * 0.04f});
        tris.push_back(rim[k]);
        tris.push_back(rim[(k + 1) % 10]);
    }
    return tris;
}

// Rising notes, one per star; registered once per audio service.
std::vector<int> ratingClips() {
    static platform::Audio* registeredWith = nullptr;
    static std::vector<int> clips;
    platform::Audio* audio = platform::services().audio;
    // Services are compared by address, so a replaced audio service gets its own clips. Without
    // any service on the first call both pointers are null and the empty list is returned.
    if (audio == registeredWith) return clips;
    registeredWith = audio;
    clips.clear();
    if (audio && audio->available())
        for (int i = 0; i < STAR_COUNT; ++i)
            clips.push_back(audio->registerClip("rating_star_" + std::to_string(i + 1), synth::mergeStreak(i + 1),
                                                synth::SAMPLE_RATE));
    return clips;
}
}  // namespace

void RatingStar::setActiveLook(bool b) {
    if (Node* p = positive.get()) p->setActive(b);
    if (Node* n = negative.get()) n->setActive(!b || keepNegativeOnActive);
}

PopupRating::PopupRating() : Popup(CLASS_NAME) {
    hasAnimator = true;
    auto* panel = addPanel(*this, "Panel", PANEL_SIZE);
    animatedPanel = panel->ref();
    addTitleBar(*panel, "RATE US", PANEL_SIZE.x, PANEL_SIZE.y, faceColor(ButtonStyle::Orange), lipColor(ButtonStyle::Orange));
    // The handlers hold this reference instead of a bare this, and the star handler checks it
    // before every use.
    Ref<PopupRating> self = ref<PopupRating>();
    auto call = engine::memberCalls(self);
    addCloseButton(*panel, "ButtonClose", {PANEL_SIZE.x * 0.5f - 50, -PANEL_SIZE.y * 0.5f + 50}, call(&PopupRating::onClickButtonClose));
    addText(*panel, "TextQuestion", std::string("How do you like ") + RatingHelper::PRODUCT_NAME + "?", 54, {780, 90},
            {0, -290}, palette::TEXT, true);

    for (int i = 0; i < STAR_COUNT; ++i) {
        auto* star = panel->add<RatingStar>("Star" + std::to_string(i + 1));
        star->setSize({STAR_SIZE, STAR_SIZE});
        // Centres at -330, -165, 0, 165 and 330: the middle star is on the panel's axis and
        // neighbours are 15 apart.
        star->setPosition({(i - 2) * 165.f, -110});
        star->negative = addPolygon(*star, "Off", palette::HEART_EMPTY, starTriangles(STAR_SIZE))->ref();
        star->positive = addPolygon(*star, "On", palette::GOLD, starTriangles(STAR_SIZE))->ref();
        star->onClick = withClickSound([self, i] {
            if (PopupRating* p = self.get()) p->onTriggerStar(i);
        });
        stars.push_back(star->ref<RatingStar>());
    }

    // The three texts share one position, so exactly one of them may be active at a time;
    // resetLook and onTriggerStar keep to that.
    textTapStar = addText(*panel, "TextTapStar", "Tap a star to rate us", 46, {780, 80}, {0, 70}, palette::TEXT_MUTED, true)
                      ->ref<Text>();
    textDoRate = addText(*panel, "TextDoRate", "Thank you! Would you rate us in the store?", 46, {780, 120}, {0, 70},
                         palette::GOLD, true)
                     ->ref<Text>();
    textDoFeedback = addText(*panel, "TextDoFeedback", "Sorry to hear that. Tell us what we can do better.", 46,
                             {780, 120}, {0, 70}, palette::TEXT_MUTED, true)
                         ->ref<Text>();

    auto* choice = panel->add<ItemNode>("NodeButtonRateFeedback");
    choice->setPosition({0, 290});
    Node* rate = addButton(*choice, "ButtonRate", "RATE", {520, 140}, {}, ButtonStyle::Green, call(&PopupRating::onClickButtonRate));
    Node* feedback = addButton(*choice, "ButtonSendFeedback", "SEND FEEDBACK", {600, 140}, {}, ButtonStyle::Blue,
                               call(&PopupRating::onClickButtonSendFeedback));
    choice->positive = rate->ref();
    choice->negative = feedback->ref();
    nodeButtonRate_Feedback = choice->ref<ItemNode>();

    ratingSounds = ratingClips();
    // Has to come last: it works through the references stored above and skips those still empty.
    resetLook();
}

void PopupRating::resetLook() {
    ratedStars = 0;
    for (auto& s : stars)
        if (RatingStar* star = s.get()) star->setActiveLook(false);
    // The rate choice is the default even though no star is picked yet, which is why
    // onClickButtonRate must cope with a score of zero.
    if (ItemNode* n = nodeButtonRate_Feedback.get()) n->setPositive(true);
    if (Text* t = textTapStar.get()) t->setActive(true);
    if (Text* t = textDoRate.get()) t->setActive(false);
    if (Text* t = textDoFeedback.get()) t->setActive(false);
}

void PopupRating::onActivated() {
    Popup::onActivated();
    resetLook();
    RatingHelper::setDayRequestRating();
}

void PopupRating::onTriggerStar(int index) {
    if (stars.empty()) return;
    // Keeps any index usable below: with five stars, 7 becomes 4 and -1 becomes 0.
    index = std::clamp(index, 0, static_cast<int>(stars.size()) - 1);
    // Every star is set again, so a later, lower tap also turns stars off. Index 2 lights the
    // first three, makes ratedStars 3 and leads to feedback; index 3 makes it 4 and leads to the
    // store.
    for (size_t i = 0; i < stars.size(); ++i)
        if (RatingStar* s = stars[i].get()) s->setActiveLook(static_cast<int>(i) <= index);
    // The clip list is empty without audio, so its size is checked separately from the number of
    // stars.
    if (SoundManager* sm = SoundManager::instance; sm && index < static_cast<int>(ratingSounds.size()))
        sm->playClip(ratingSounds[index]);
    ratedStars = index + 1;
    // The reminder to pick a star has done its job.
    if (CanvasGlobal* cg = CanvasGlobal::instance) cg->hideToast(NO_STAR_MESSAGE);
    if (Text* t = textTapStar.get()) t->setActive(false);
    if (Text* t = textDoRate.get()) t->setActive(ratedStars > 3);
    if (Text* t = textDoFeedback.get()) t->setActive(ratedStars < 4);
    if (ItemNode* n = nodeButtonRate_Feedback.get()) n->setPositive(ratedStars > 3);
}

void PopupRating::onClickButtonRate() {
    // A second click while the popup is closing would otherwise send the request again.
    if (isClosing()) return;
    if (ratedStars <= 0) {
        if (CanvasGlobal* cg = CanvasGlobal::instance) cg->showToast(NO_STAR_MESSAGE, 1.5f);
        return;
    }
    if (auto* sys = platform::services().system) sys->requestStoreReview();
    RatingHelper::setRated();
    Close();
}

// Needs no check for a score: this choice is selected only after onTriggerStar has seen one to
// three stars.
void PopupRating::onClickButtonSendFeedback() {
    if (isClosing()) return;
    const std::string link =
        RatingHelper::feedbackMailLink(platform::services().settings.supportEmail, RatingHelper::PRODUCT_NAME);
    if (auto* sys = platform::services().system) sys->openUrl(link);
    RatingHelper::setRated();
    Close();
}
