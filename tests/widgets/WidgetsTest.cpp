/*
 * Checks the engine's widgets by numbers that can be worked out by hand, without real fonts or a
 * screen. Text is measured by fixed-width metrics, drawing is caught by a recording renderer, and
 * pointer and key events go either straight to a widget's handler or through the world's input.
 * Queued input takes effect in the next frame, so those tests step a frame before they look. The
 * larger fixtures build on one that owns the metrics and the world, and the tables of cases run
 * through parameterised tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/World.h"
#include "platform/engine/widgets/Button.h"
#include "platform/engine/widgets/CanvasGroup.h"
#include "platform/engine/widgets/Image.h"
#include "platform/engine/widgets/InputField.h"
#include "platform/engine/widgets/RichText.h"
#include "platform/engine/widgets/ScrollView.h"
#include "platform/engine/widgets/Slider.h"
#include "platform/engine/widgets/Text.h"
#include "support/RecordingRenderer.h"

using namespace engine;
using testing_support::DrawCall;
using testing_support::RecordingRenderer;

namespace {

// Every code point is half the size wide (bold: 0.6); a line is exactly the size high.
class FixedMetrics : public TextMetrics {
public:
    // At size 20 a plain character is 10 wide and a bold one 12, so "hello" measures 50.
    float width(std::string_view s, float size, bool bold) const override {
        ++calls;
        size_t n = 0;
        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped. "hé" is three bytes but
        // counts as two characters.
        for (unsigned char c : s)
            if ((c & 0xC0) != 0x80) ++n;
        return n * size * (bold ? 0.6f : 0.5f);
    }
    float lineHeight(float size) const override { return size; }
    // Counts the width measurements, which shows whether a text was laid out again. Mutable
    // because width is const; lineHeight is not counted.
    mutable int calls = 0;
};

class WidgetsTest : public ::testing::Test {
protected:
    WidgetsTest() { world.setTextMetrics(&metrics); }
    Node& scene() { return *world.sceneRoot(); }
    void frame() { world.frame(1.f / 60.f); }

    // Declared before the world and so destroyed after it, since the world is given a pointer to
    // these metrics.
    FixedMetrics metrics;
    World world;
};

// Lines of a layout, rebuilt from its pieces.
std::vector<std::string> lines(const TextLayout& l) {
    std::vector<std::string> out;
    for (const auto& p : l.pieces) {
        // Grows the list up to the piece's line, so a line without pieces in between shows as an
        // empty string. An empty line at the end leaves no trace, as there is no piece to carry
        // its number.
        if (static_cast<size_t>(p.line) >= out.size()) out.resize(p.line + 1);
        out[p.line] += p.text;
    }
    return out;
}

// Takes three points for each triangle and sums half the absolute cross products, so the winding
// does not matter. Triangles that overlap count twice, which makes a correct total a check against
// overlap too.
float triangleArea(const std::vector<Vec2>& t) {
    float a = 0;
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        Vec2 u = t[i + 1] - t[i], v = t[i + 2] - t[i];
        a += std::fabs(u.x * v.y - u.y * v.x) * 0.5f;
    }
    return a;
}

// Starts inside out, so the first point sets all four edges. An empty list gives a large negative
// size, which fails a comparison with a real rect.
Rect bounds(const std::vector<Vec2>& pts) {
    float l = 1e9f, t = 1e9f, r = -1e9f, b = -1e9f;
    for (Vec2 p : pts) {
        l = std::min(l, p.x), t = std::min(t, p.y);
        r = std::max(r, p.x), b = std::max(b, p.y);
    }
    return {l, t, r - l, b - t};
}

// ---------------------------------------------------------------- rich text

struct PlainCase {
    const char* markup;
    const char* plain;
};

class RichTextPlain : public ::testing::TestWithParam<PlainCase> {};

// A tag counts only with a known name, a valid value and a partner. One that fails on any of these
// stays in the text as typed, together with its other half.
TEST_P(RichTextPlain, StripsOnlyTagsThatCount) {
    EXPECT_EQ(stripRichText(GetParam().markup), GetParam().plain);
}

// In these cases names ignore case, a hex colour has six or eight digits but not five, and a size
// needs a number. A closing tag pairs with the nearest open one of its name, so in "<b><b>x</b>"
// the outer tag is left over and stays as text.
INSTANTIATE_TEST_SUITE_P(Cases, RichTextPlain, ::testing::Values(
    PlainCase{"no tags", "no tags"},
    PlainCase{"<b>bold</b> rest", "bold rest"},
    PlainCase{"<size=60>a<color=#FF0000>b</color></size>c", "abc"},
    PlainCase{"<color=#11223344>x</color><color=red>y</color>", "xy"},
    PlainCase{"<COLOR=Yellow>y</color>", "y"},
    PlainCase{"<b>a<color=red>b</b>c</color>", "abc"},              // crossed tags still pair up
    PlainCase{"<b>unclosed", "<b>unclosed"},
    PlainCase{"stray</b> close", "stray</b> close"},
    PlainCase{"<i>unknown</i>", "<i>unknown</i>"},
    PlainCase{"<size=abc>x</size>", "<size=abc>x</size>"},
    PlainCase{"<size=>x</size>", "<size=>x</size>"},
    PlainCase{"<color=#12345>x</color>", "<color=#12345>x</color>"},
    PlainCase{"<color=nocolor>x</color>", "<color=nocolor>x</color>"},
    PlainCase{"a < b > c", "a < b > c"},
    PlainCase{"<<b>x</b>", "<x"},
    PlainCase{"<b>x</b", "<b>x</b"},
    PlainCase{"<b><b>x</b>", "<b>x"},                                // the inner pair counts
    PlainCase{"", ""}));

TEST(RichText, SpansCarryNestedStyles) {
    auto spans = parseRichText("<size=60>a<color=#FF000080>b<b>c</b></color></size>d");
    ASSERT_EQ(spans.size(), 4u);
    EXPECT_EQ(spans[0].text, "a");
    EXPECT_EQ(spans[0].size, 60);
    EXPECT_FALSE(spans[0].color);
    EXPECT_EQ(spans[1].text, "b");
    ASSERT_TRUE(spans[1].color);
    EXPECT_NEAR(spans[1].color->r, 1, 1e-6);
    // The last two hex digits are the alpha: 80 is 128 out of 255.
    EXPECT_NEAR(spans[1].color->a, 128 / 255.f, 1e-6);
    EXPECT_FALSE(spans[1].bold);
    EXPECT_EQ(spans[2].text, "c");
    EXPECT_TRUE(spans[2].bold);
    EXPECT_EQ(spans[2].size, 60);
    EXPECT_TRUE(spans[2].color);
    EXPECT_EQ(spans[3].text, "d");
    // Size 0 and an empty colour mean that no tag set them; the text that shows the span then uses
    // its own.
    EXPECT_EQ(spans[3].size, 0);
    EXPECT_FALSE(spans[3].color);
    EXPECT_FALSE(spans[3].bold);
}

TEST(RichText, MalformedTagsStayInTheSpanText) {
    auto spans = parseRichText("x<size=big>y</size><b>z</b>");
    // The rejected tags do not split the text: they join the x and the y in one span, and only the
    // bold part starts another.
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].text, "x<size=big>y</size>");
    EXPECT_EQ(spans[1].text, "z");
    EXPECT_TRUE(spans[1].bold);
}

// ---------------------------------------------------------------- text layout

TEST_F(WidgetsTest, TextWrapsAtSpacesWithinTheWidth) {
    // size 20: 10 units a character, 10 characters a line
    auto* t = scene().add<Text>("T", "hello world foo", 20.f);
    t->setSize({100, 200});
    // "hello world" would be 110 wide, so the line breaks after hello. The space at the break is
    // dropped: the first line is 50 wide and not 60.
    EXPECT_EQ(lines(t->layout()), (std::vector<std::string>{"hello", "world foo"}));
    EXPECT_EQ(t->layout().lineWidths, (std::vector<float>{50, 90}));
}

TEST_F(WidgetsTest, TextBreaksWordsLongerThanALine) {
    auto* t = scene().add<Text>("T", "ab abcdefghijklmnop", 20.f);
    t->setSize({100, 200});
    // The word of 16 characters first moves to a line of its own and is cut only there, into 10
    // and 6. It does not fill up the rest of the line behind "ab".
    EXPECT_EQ(lines(t->layout()), (std::vector<std::string>{"ab", "abcdefghij", "klmnop"}));
}

TEST_F(WidgetsTest, TextKeepsExplicitBreaksAndWordsAcrossTags) {
    auto* t = scene().add<Text>("T", "ab <color=red>cd</color>ef g\nij", 20.f);
    // Room for six characters. "ab cdef" would take seven, 70 units, while "cdef g" takes 60 and
    // fits.
    t->setSize({65, 200});
    // "cdef" is one word although it spans two styles: it moves to the next line whole.
    EXPECT_EQ(lines(t->layout()), (std::vector<std::string>{"ab", "cdef g", "ij"}));
}

TEST_F(WidgetsTest, TextWithoutWrapIsOneLinePerBreak) {
    auto* t = scene().add<Text>("T", "hello world foo\nbar", 20.f);
    t->setSize({50, 200});
    t->setWordWrap(false);
    EXPECT_EQ(lines(t->layout()), (std::vector<std::string>{"hello world foo", "bar"}));
    // The widest line has 15 characters of 10 units; the box of 50 plays no part without wrapping.
    EXPECT_FLOAT_EQ(t->preferredWidth(), 150);
}

struct AlignCase {
    HAlign h;
    VAlign v;
    Vec2 firstTopLeft;
};

class TextAlignment : public WidgetsTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(TextAlignment, PlacesLinesInTheRect) {
    // rect 200 x 100 centred on the origin; one line "abcd" 40 wide, 20 high
    auto* t = scene().add<Text>("T", "abcd", 20.f);
    t->setSize({200, 100});
    t->setAlignment(GetParam().h, GetParam().v);
    ASSERT_EQ(t->layout().pieces.size(), 1u);
    EXPECT_EQ(t->layout().pieces[0].topLeft, GetParam().firstTopLeft);
}

// The rect runs from -100 to 100 and from -50 to 50, with y pointing down. Centred, the line
// starts at -40 / 2 and -20 / 2; at the bottom right it starts at 100 - 40 and 50 - 20.
INSTANTIATE_TEST_SUITE_P(Cases, TextAlignment, ::testing::Values(
    AlignCase{HAlign::Left, VAlign::Top, {-100, -50}},
    AlignCase{HAlign::Center, VAlign::Middle, {-20, -10}},
    AlignCase{HAlign::Right, VAlign::Bottom, {60, 30}}));

TEST_F(WidgetsTest, MixedSizesShareTheLineBottom) {
    auto* t = scene().add<Text>("T", "a<size=40>B</size>", 20.f);
    t->setSize({200, 100});
    t->setAlignment(HAlign::Left, VAlign::Top);
    const auto& p = t->layout().pieces;
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].topLeft, Vec2(-100, -30));  // line box is 40 high; the small run sits low
    // The "a" is 10 wide at size 20, so the second run starts at -90.
    EXPECT_EQ(p[1].topLeft, Vec2(-90, -50));
    EXPECT_EQ(p[1].size, 40);
}

TEST_F(WidgetsTest, BestFitShrinksUntilTheTextFits) {
    auto* t = scene().add<Text>("T", "aaaa aaaa aaaa", 40.f);
    t->setSize({100, 60});
    t->setBestFit(true, 8);
    // Up to 22 "aaaa aaaa" (4.5 x size) fits a line, so two lines of 44 fit; from 23 on it
    // takes three lines, 69 or more.
    EXPECT_EQ(t->layout().fontSize, 22);
    EXPECT_EQ(lines(t->layout()).size(), 2u);
    // At size 30 each word needs a line of its own, 90 high in a box of 60, so no allowed size
    // fits.
    t->setBestFit(true, 30);
    EXPECT_EQ(t->layout().fontSize, 30);  // never below the minimum, even when it overflows
}

TEST_F(WidgetsTest, TextRelaysOutOnlyWhenSomethingChanges) {
    auto* t = scene().add<Text>("T", "some words here", 20.f);
    t->setSize({100, 100});
    RecordingRenderer r;
    world.render(r);
    int afterFirst = metrics.calls;
    // Makes sure the first render measured at all; otherwise the equality below would hold with
    // nothing counted.
    EXPECT_GT(afterFirst, 0);
    world.render(r);
    // A new colour moves no glyph and the text set next is the same as before, so neither is a
    // reason for a new layout.
    t->setColor(Color::rgb(0xFF0000));
    t->setText("some words here");
    world.render(r);
    EXPECT_EQ(metrics.calls, afterFirst) << "an unchanged text must not be measured again";

    // Each of these can change the layout. The count is read after a render, so it does not matter
    // whether the setter or the drawing does the measuring.
    for (auto change : std::vector<std::function<void()>>{
             [&] { t->setText("other words"); }, [&] { t->setSize({120, 100}); },
             [&] { t->setFontSize(22); }, [&] { t->setBold(true); }}) {
        int before = metrics.calls;
        change();
        world.render(r);
        EXPECT_GT(metrics.calls, before);
    }
}

// A text laid out again reuses its spans and pieces: whatever it showed before (more spans,
// longer pieces, more lines, rich text or not) must leave nothing behind.
TEST_F(WidgetsTest, TextLaidOutAgainMatchesAFreshLayout) {
    // The order matters: texts with many spans or lines come before shorter ones, and the empty
    // one follows the text with the most styles, so anything left over would show in the next
    // comparison.
    const std::vector<std::string> texts = {
        "Order Delivery Time: <size=40><color=#76C7FF>05h 03m 09s</color></size>",
        "short",
        "<b>a</b> <size=30>bb</size> <color=red>ccc</color> dddd eeeee ffffff\nnext line",
        "",
        "a longer plain text that wraps over several lines of the box",
        "Time left: <color=#46A6E5><size=50>25:01:01</size></color>",
        "x<size=big>y</size><b>z</b>",
    };
    auto* reused = scene().add<Text>("Reused", "", 24.f);
    reused->setSize({160, 200});
    reused->setBestFit(true, 8);
    // Compares floats exactly, as both layouts come from the same input and should go through the
    // same arithmetic.
    auto same = [&](const TextLayout& a, const TextLayout& b, const std::string& what) {
        EXPECT_EQ(a.fontSize, b.fontSize) << what;
        EXPECT_EQ(a.height, b.height) << what;
        EXPECT_EQ(a.lineWidths, b.lineWidths) << what;
        ASSERT_EQ(a.pieces.size(), b.pieces.size()) << what;
        for (size_t i = 0; i < a.pieces.size(); ++i) {
            EXPECT_EQ(a.pieces[i].text, b.pieces[i].text) << what;
            EXPECT_EQ(a.pieces[i].size, b.pieces[i].size) << what;
            EXPECT_EQ(a.pieces[i].bold, b.pieces[i].bold) << what;
            EXPECT_EQ(a.pieces[i].color, b.pieces[i].color) << what;
            EXPECT_EQ(a.pieces[i].line, b.pieces[i].line) << what;
            EXPECT_EQ(a.pieces[i].topLeft.x, b.pieces[i].topLeft.x) << what;
            EXPECT_EQ(a.pieces[i].topLeft.y, b.pieces[i].topLeft.y) << what;
        }
    };
    // On, off and on again, so the reused text is switched in both directions while it still holds
    // earlier content.
    for (bool rich : {true, false, true}) {
        reused->setRichText(rich);
        for (const std::string& text : texts) {
            reused->setText(text);
            // Has shown nothing before, so its layout is the reference for this text.
            auto* fresh = scene().add<Text>("Fresh", text, 24.f);
            fresh->setSize({160, 200});
            fresh->setBestFit(true, 8);
            fresh->setRichText(rich);
            same(reused->layout(), fresh->layout(), text + (rich ? " (rich)" : " (plain)"));
            fresh->destroy();
        }
    }
}

TEST_F(WidgetsTest, TextDrawsEachRunWithItsColourAndTheInheritedAlpha) {
    auto* group = scene().add<Node>("G");
    group->setAlpha(0.5f);
    auto* t = group->add<Text>("T", "a<color=#00FF0080>b</color><b>c</b>", 20.f);
    t->setSize({200, 100});
    t->setColor(Color(1, 0, 0, 0.8f));
    RecordingRenderer r;
    world.render(r);
    auto texts = r.of(DrawCall::Text);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0]->text, "a");
    // The text's own alpha of 0.8 times the group's 0.5.
    EXPECT_EQ(texts[0]->color, Color(1, 0, 0, 0.4f));
    EXPECT_EQ(texts[1]->text, "b");
    EXPECT_NEAR(texts[1]->color.g, 1, 1e-6);
    // The tag replaces the text's red, but its alpha is multiplied with the others: 0.502 x 0.8 x
    // 0.5, about 0.2.
    EXPECT_NEAR(texts[1]->color.a, 128 / 255.f * 0.8f * 0.5f, 1e-6);
    EXPECT_TRUE(texts[2]->bold);
    EXPECT_EQ(t->plainText(), "abc");
}

// A text set anew frame after frame (a count-up) is drawn as changing text; one set now and
// then, or several times while a view is filled in, keeps its line images.
TEST_F(WidgetsTest, TextChangingFrameAfterFrameIsDrawnAsChangingText) {
    struct Case {
        const char* what;
        // With framesApart at 0 all six steps fall in the same frame, which makes 30 sets in a row
        // for the last case.
        int framesApart, setsPerFrame;
        bool changesOften;
    } cases[] = {{"count-up", 1, 1, true}, {"countdown", 30, 1, true}, {"now and then", 31, 1, false}, {"filled in", 0, 5, false}};
    // The limit lies between 30 and 31 frames, about half a second. How many sets fall in one
    // frame does not count, only how close the frames with a set are.
    for (const Case& c : cases) {
        auto* t = scene().add<Text>("T", "0", 20.f);
        for (int step = 0; step < 6; ++step) {
            for (int k = 0; k < c.setsPerFrame; ++k) t->setText(std::to_string(step * 10 + k));
            for (int f = 0; f < c.framesApart; ++f) frame();
        }
        // Asked framesApart frames after the last set, so the countdown must still count as
        // changing 30 frames after its last step.
        EXPECT_EQ(t->changesOften(), c.changesOften) << c.what;
        t->destroy();
        frame();
    }
}

TEST_F(WidgetsTest, TextWithRichTextOffShowsTagsAsTyped) {
    auto* t = scene().add<Text>("T", "<b>x</b>", 20.f);
    t->setRichText(false);
    EXPECT_EQ(t->plainText(), "<b>x</b>");
    EXPECT_EQ(lines(t->layout()), (std::vector<std::string>{"<b>x</b>"}));
}

// ---------------------------------------------------------------- image

struct FillCase {
    Image::FillMethod method;
    bool fromEnd;
    float amount;
    float areaShare;
    Rect bounds;  // of the filled geometry, in a 100 x 100 image centred on the origin
};

class ImageFill : public WidgetsTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(ImageFill, CoversTheFilledShareOfTheShape) {
    const FillCase& c = GetParam();
    auto* img = scene().add<Image>("I", Color::white(), Vec2{100, 100});
    img->fillMethod = c.method;
    img->fillFromEnd = c.fromEnd;
    img->fillAmount = c.amount;
    std::vector<Vec2> tris;
    img->fillGeometry(tris);
    // Area and bounds are both needed: the area alone would not tell which side was filled, the
    // bounds alone would not tell an eighth from a quarter in the radial cases.
    EXPECT_NEAR(triangleArea(tris), c.areaShare * 100 * 100, 1.0);
    Rect b = bounds(tris);
    EXPECT_NEAR(b.x, c.bounds.x, 1e-3);
    EXPECT_NEAR(b.y, c.bounds.y, 1e-3);
    EXPECT_NEAR(b.w, c.bounds.w, 1e-3);
    EXPECT_NEAR(b.h, c.bounds.h, 1e-3);
}

// A quarter from the left covers x from -50 to -25, from the end 25 to 50. The radial fill starts
// at the top centre and runs clockwise, or the other way from the end. An eighth ends at the
// corner: a triangle of 50 x 50 / 2 = 1250, with the same bounds as the quarter.
INSTANTIATE_TEST_SUITE_P(Cases, ImageFill, ::testing::Values(
    FillCase{Image::FillMethod::Horizontal, false, 0.25f, 0.25f, {-50, -50, 25, 100}},
    FillCase{Image::FillMethod::Horizontal, true, 0.25f, 0.25f, {25, -50, 25, 100}},
    FillCase{Image::FillMethod::Vertical, false, 0.3f, 0.3f, {-50, 20, 100, 30}},   // from the bottom
    FillCase{Image::FillMethod::Vertical, true, 0.3f, 0.3f, {-50, -50, 100, 30}},
    FillCase{Image::FillMethod::Radial360, false, 0.25f, 0.25f, {0, -50, 50, 50}},  // top-right quarter
    FillCase{Image::FillMethod::Radial360, true, 0.25f, 0.25f, {-50, -50, 50, 50}}, // top-left
    FillCase{Image::FillMethod::Radial360, false, 0.5f, 0.5f, {0, -50, 50, 100}},
    FillCase{Image::FillMethod::Radial360, false, 0.125f, 0.125f, {0, -50, 50, 50}},
    FillCase{Image::FillMethod::Radial360, false, 0.75f, 0.75f, {-50, -50, 100, 100}}));

TEST_F(WidgetsTest, PartialFillFollowsTheShapeOutline) {
    auto* img = scene().add<Image>("I", Color::white(), Vec2{100, 60});
    img->shape = Image::Shape::Ellipse;
    img->fillAmount = 0.5f;
    std::vector<Vec2> tris;
    img->fillGeometry(tris);
    // Half of pi x 50 x 30 is about 2356. The tolerance leaves room for a curve made of straight
    // pieces.
    EXPECT_NEAR(triangleArea(tris), 3.14159f * 50 * 30 * 0.5f, 50);
    // The right edge may not pass the centre, so it is the left half that is filled.
    EXPECT_LE(bounds(tris).x + bounds(tris).w, 1e-3);

    img->shape = Image::Shape::RoundedRect;
    img->cornerRadius = 20;
    img->fillMethod = Image::FillMethod::Radial360;
    img->fillAmount = 1;
    // Uses the list from before without clearing it. The method must replace what is in it, or the
    // old half ellipse would add to the area.
    img->fillGeometry(tris);
    // Each rounded corner loses a square of 20 less a quarter circle, so four of them lose (4 -
    // pi) x 400, about 343 of 6000.
    float rounded = 100 * 60 - (4 - 3.14159f) * 20 * 20;
    EXPECT_NEAR(triangleArea(tris), rounded, 15);
}

TEST_F(WidgetsTest, ImageDrawCallsFollowShapeFillAndAlpha) {
    auto* group = scene().add<CanvasGroup>("G");
    group->setAlpha(0.5f);
    auto* img = group->add<Image>("I", Color(1, 1, 1, 0.6f), Vec2{100, 50});
    img->shape = Image::Shape::RoundedRect;
    img->cornerRadius = 10;
    RecordingRenderer r;
    world.render(r);
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0].kind, DrawCall::FillRect);
    EXPECT_EQ(r.calls[0].cornerRadius, 10);
    EXPECT_NEAR(r.calls[0].color.a, 0.3f, 1e-6);

    // A shape filled in part is drawn as triangles, while the full one above took a single rect
    // call.
    img->fillAmount = 0.5f;
    r.clear();
    world.render(r);
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0].kind, DrawCall::Triangles);

    // An amount of 0 must leave out the fill call altogether, not send an empty one.
    img->fillAmount = 0;
    img->outline = true;
    r.clear();
    world.render(r);
    ASSERT_EQ(r.calls.size(), 1u) << "nothing filled, the outline alone";
    EXPECT_EQ(r.calls[0].kind, DrawCall::StrokeRect);

    // The outline is still switched on from the step before, hence a fill and a ring.
    img->shape = Image::Shape::Ellipse;
    img->fillAmount = 1;
    r.clear();
    world.render(r);
    ASSERT_EQ(r.calls.size(), 2u);
    EXPECT_EQ(r.calls[0].kind, DrawCall::FillEllipse);
    EXPECT_EQ(r.calls[1].kind, DrawCall::Triangles);  // the ring
}

// ---------------------------------------------------------------- button

struct ClickCase {
    bool buttonInteractable;
    bool groupInteractable;
    bool clicks;
};

class ButtonClick : public WidgetsTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ButtonClick, RunsOnlyWhenInteractableInHierarchy) {
    auto* group = scene().add<CanvasGroup>("G");
    group->setInteractable(GetParam().groupInteractable);
    auto* holder = group->add<Node>("Holder");  // the group reaches through plain nodes
    auto* b = holder->add<Button>("ButtonOk", Vec2{200, 100});
    b->setInteractable(GetParam().buttonInteractable);
    int clicks = 0;
    b->onClick = [&] { ++clicks; };
    // Calls the handler directly, past the input's routing, so the button itself has to check
    // whether it may be clicked.
    b->onPointerClick(PointerEvent{});
    EXPECT_EQ(clicks, GetParam().clicks ? 1 : 0);
}

// All four combinations: only when both the button and the group allow it does the click run.
INSTANTIATE_TEST_SUITE_P(Cases, ButtonClick, ::testing::Values(
    ClickCase{true, true, true}, ClickCase{false, true, false},
    ClickCase{true, false, false}, ClickCase{false, false, false}));

TEST_F(WidgetsTest, ButtonPressShrinksAndReleaseRestoresThroughInput) {
    auto* b = scene().add<Button>("ButtonOk", Vec2{200, 100});
    b->setPosition({540, 960});
    // The press multiplies the scale by 0.95, here 2 to 1.9. Starting from 2 shows that the
    // release brings back the former scale and does not simply set 1.
    b->setScale(2);
    b->add<Image>("Bg", Color::white(), Vec2{200, 100})->raycastTarget = true;
    int clicks = 0;
    b->onClick = [&] { ++clicks; };
    Input& in = world.input();
    EXPECT_EQ(in.pointerDown(world.root(), {560, 970}), b);  // the image's hit bubbles to the button
    EXPECT_TRUE(b->pressed());
    EXPECT_EQ(b->scale(), Vec2(1.9f, 1.9f));
    in.pointerUp(world.root(), {560, 970});
    EXPECT_EQ(b->scale(), Vec2(2, 2));
    EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetsTest, ButtonLeavesAScaleChangedDuringThePress) {
    auto* b = scene().add<Button>("B", Vec2{200, 100});
    b->onPointerDown(PointerEvent{});
    b->setScale(1.5f);  // a tween took over
    b->onPointerUp(PointerEvent{});
    // The release restores the old scale only if the press's own value is still in place.
    // Otherwise it would undo what a tween set in the meantime.
    EXPECT_EQ(b->scale(), Vec2(1.5f, 1.5f));
}

TEST_F(WidgetsTest, DisabledButtonTintsItsGraphicAndIgnoresPresses) {
    auto* b = scene().add<Button>("B", Vec2{200, 100});
    auto* bg = b->add<Image>("Bg", Color::white(), Vec2{200, 100});
    RecordingRenderer r;
    world.render(r);
    EXPECT_EQ(bg->tint, Color::white());
    b->setInteractable(false);
    // Each look at the tint follows a render, the point by which it has to match the button's
    // state.
    world.render(r);
    EXPECT_EQ(bg->tint, b->disabledTint);
    // A press sent straight to the handler must neither mark the button as pressed nor shrink it.
    b->onPointerDown(PointerEvent{});
    EXPECT_FALSE(b->pressed());
    EXPECT_EQ(b->scale(), Vec2(1, 1));
}

// ---------------------------------------------------------------- slider

TEST_F(WidgetsTest, SliderValueFollowsThePointerAlongTheTrack) {
    auto* parent = scene().add<Node>("P");
    parent->setPosition({500, 500});
    parent->setScale(2);  // the track is 800 reference units wide on screen
    auto* s = parent->add<Slider>("S", Vec2{400, 40});
    std::vector<float> seen;
    s->onValueChanged = [&](float v) { seen.push_back(v); };
    // On screen the track runs from 100 to 900, so 300 lies 200 / 800 along it.
    s->onPointerDown({{300, 500}, {300, 500}, {}});   // a quarter in from the left
    EXPECT_FLOAT_EQ(s->value(), 0.25f);
    // The y of 520 is off the track's centre line and changes nothing, as a horizontal slider goes
    // by x alone: 600 / 800.
    s->onDrag({{700, 520}, {300, 500}, {400, 20}});   // three quarters
    EXPECT_FLOAT_EQ(s->value(), 0.75f);
    s->onDrag({{2000, 500}, {300, 500}, {}});         // past the end: clamped
    EXPECT_FLOAT_EQ(s->value(), 1.f);
    s->onDrag({{2100, 500}, {300, 500}, {}});         // no change, no callback
    EXPECT_EQ(seen, (std::vector<float>{0.25f, 0.75f, 1.f}));

    s->direction = Slider::Direction::BottomToTop;
    // The track reaches from 540 at the bottom to 460 at the top, so 480 gives 60 / 80. The value
    // was 1 before, so the new direction has to take effect for this to pass.
    s->onPointerDown({{500, 480}, {500, 480}, {}});   // 20 units above the centre of a 80-high track
    EXPECT_FLOAT_EQ(s->value(), 0.75f);

    s->setInteractable(false);
    // The centre would give 0.5, so an unchanged 0.75 shows that the drag was ignored.
    s->onDrag({{500, 500}, {}, {}});
    EXPECT_FLOAT_EQ(s->value(), 0.75f);
}

// ---------------------------------------------------------------- scroll view

class ScrollViewTest : public WidgetsTest {
protected:
    // The view covers y from 710 to 1210. Its content is 1500 high, which leaves 1000 to scroll,
    // and the frame at the end gives the view a chance to settle before a test begins.
    ScrollViewTest() {
        view = scene().add<ScrollView>("List", Vec2{400, 500});
        view->setPosition({540, 960});
        view->content()->setSize({400, 1500});
        item = view->content()->add<Button>("ButtonItem", Vec2{400, 100});
        // Counted from the content's centre, which lies 500 below the view's at the top of the
        // list: 960 + 500 - 400 = 1060.
        item->setPosition({0, -400});  // at 1060 on screen, in the lower half of the view
        item->onClick = [this] { ++clicks; };
        frame();
    }
    ScrollView* view = nullptr;
    Button* item = nullptr;
    int clicks = 0;
};

TEST_F(ScrollViewTest, ScrollToPlacesTheContent) {
    // Half the difference of the heights, (1500 - 500) / 2. Scrolling to the end moves the content
    // up by the whole 1000, to -500.
    EXPECT_FLOAT_EQ(view->content()->position().y, 500);  // top edges aligned
    view->scrollTo(1);
    EXPECT_FLOAT_EQ(view->content()->position().y, -500);  // bottom edges aligned
    view->scrollTo(0.5f);
    EXPECT_FLOAT_EQ(view->normalizedPosition(), 0.5f);
    EXPECT_FLOAT_EQ(view->content()->position().y, 0);
    // A position past the end is clamped to 1.
    view->scrollTo(7);
    EXPECT_FLOAT_EQ(view->normalizedPosition(), 1);
}

TEST_F(ScrollViewTest, DragOnTheViewScrollsAndStopsAtTheEnds) {
    // Without inertia the offset follows the pointer alone, so it can be compared with the
    // distance moved.
    view->inertia = false;
    world.input().pointerDown(world.root(), {540, 1180});  // empty space: the view is the handler
    world.input().pointerMove({540, 1080});
    // The pointer has gone up 200 in two moves, but only this second one scrolls.
    world.input().pointerMove({540, 980});
    // The move that passes the threshold only starts the drag.
    EXPECT_NEAR(view->scrollOffset().y, 100, 1e-3);
    // Far beyond the end: the offset stops at 1000, the content's height less the view's.
    world.input().pointerMove({540, -3000});
    EXPECT_FLOAT_EQ(view->scrollOffset().y, 1000);
    world.input().pointerUp(world.root(), {540, -3000});
}

TEST_F(ScrollViewTest, DraggingFromAButtonScrollsAndDoesNotClick) {
    Input& in = world.input();
    in.queuePointerDown({540, 1060});  // on the item
    frame();
    // Eight moves of 20 bring the pointer 160 up. The offset is only expected to pass 100, as the
    // first part of the way goes into starting the drag.
    for (float y = 1040; y >= 900; y -= 20) {
        in.queuePointerMove({540, y});
        frame();
    }
    EXPECT_TRUE(view->dragging());
    EXPECT_GT(view->scrollOffset().y, 100);
    EXPECT_FALSE(item->pressed()) << "the drag takes the press away from the button";
    in.queuePointerUp({540, 900});  // still on the item, which moved up with the content
    frame();
    EXPECT_EQ(clicks, 0);

    // A plain tap on the same button afterwards clicks again.
    view->scrollTo(0);
    // Back at the top, the item is at 1060 again. Press and release are queued for the same frame
    // and must still make a click.
    in.queuePointerDown({540, 1060});
    in.queuePointerUp({540, 1060});
    frame();
    EXPECT_EQ(clicks, 1);
}

TEST_F(ScrollViewTest, ContentIsDrawnInsideAClip) {
    RecordingRenderer r;
    view->content()->add<Image>("Row", Color::white(), Vec2{400, 100});
    world.render(r);
    // At least the push, one drawn image and the pop. The clip must open before the first draw and
    // close after the last, or content would show outside the view.
    ASSERT_GE(r.calls.size(), 3u);
    EXPECT_EQ(r.calls.front().kind, DrawCall::PushClip);
    // The view's left and top edges: 540 - 400 / 2 = 340 and 960 - 500 / 2 = 710.
    EXPECT_EQ(r.calls.front().rect.x, 340);
    EXPECT_EQ(r.calls.front().rect.y, 710);
    EXPECT_EQ(r.calls.front().rect.w, 400);
    EXPECT_EQ(r.calls.front().rect.h, 500);
    EXPECT_EQ(r.calls.back().kind, DrawCall::PopClip);
}

// ---------------------------------------------------------------- input field

class InputFieldTest : public WidgetsTest {
protected:
    InputFieldTest() {
        field = scene().add<InputField>("InputEmail", Vec2{600, 100});
        field->setPosition({540, 960});
        field->onValueChanged = [this](const std::string& s) { changes.push_back(s); };
        field->onEndEdit = [this](const std::string& s) { ends.push_back(s); };
        frame();
    }
    // Queues the text and runs the frame that delivers it. The text goes to the field only while
    // it has the focus.
    void type(const std::string& s) {
        world.input().queueText(s);
        frame();
    }
    InputField* field = nullptr;
    std::vector<std::string> changes, ends;
};

TEST_F(InputFieldTest, PressFocusesAndTypedTextArrivesThroughInput) {
    type("ignored");  // not focused yet
    EXPECT_EQ(field->text(), "");
    world.input().queuePointerDown({540, 960});
    world.input().queuePointerUp({540, 960});
    frame();
    ASSERT_TRUE(field->focused());
    type("hé");
    type("llo");
    world.input().queueKey(Key::Backspace);  // removes a whole character
    world.input().queueKey(Key::Left);
    world.input().queueKey(Key::Left);
    world.input().queueKey(Key::Backspace);  // the two-byte é
    // This one frame handles all four keys in order. Backspace makes "héll", two steps left put
    // the cursor behind the é, and the last key removes it. Moving the cursor changes no text and
    // so adds nothing to the changes.
    frame();
    EXPECT_EQ(field->text(), "hll");
    EXPECT_EQ(field->textComponent()->text(), "hll");
    EXPECT_EQ(changes, (std::vector<std::string>{"hé", "héllo", "héll", "hll"}));
    EXPECT_TRUE(ends.empty());

    // A press elsewhere ends the edit.
    world.input().queuePointerDown({10, 10});
    world.input().queuePointerUp({10, 10});
    frame();
    EXPECT_FALSE(field->focused());
    // The end of the edit reports the final text once; until here the list was empty.
    EXPECT_EQ(ends, (std::vector<std::string>{"hll"}));
}

TEST_F(InputFieldTest, EnterEndsTheEditOnce) {
    field->focus();
    type("abc");
    world.input().queueKey(Key::Enter);
    frame();
    EXPECT_FALSE(field->focused());
    // Enter also takes the focus away, and that must not report the end a second time.
    EXPECT_EQ(ends, (std::vector<std::string>{"abc"}));
}

struct FilterCase {
    InputField::ContentType type;
    int limit;
    const char* typed;
    const char* kept;
};

class InputFieldFilter : public InputFieldTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(InputFieldFilter, SetTextKeepsWhatTypingWould) {
    // Type and limit have to be in place before the text, since the filter works on what is being
    // set.
    field->contentType = GetParam().type;
    field->characterLimit = GetParam().limit;
    field->setText(GetParam().typed);
    EXPECT_EQ(field->text(), GetParam().kept);
}

using CT = InputField::ContentType;
// A limit of 0 means none. Tabs and line breaks are dropped, not turned into spaces. For an
// e-mail, spaces, a second @, a repeated dot, a dot at the start or right after the @, and the é
// all go, so ".jo@.x.é" leaves "jo@x.".
INSTANTIATE_TEST_SUITE_P(Cases, InputFieldFilter, ::testing::Values(
    FilterCase{CT::Standard, 0, "any text, ok", "any text, ok"},
    FilterCase{CT::Standard, 0, "tab\there\nnewline", "tabherenewline"},
    FilterCase{CT::Standard, 5, "héllo world", "héllo"},  // characters, not bytes
    FilterCase{CT::Email, 0, "Jo.Doe+tag@example.com", "Jo.Doe+tag@example.com"},
    FilterCase{CT::Email, 0, "jo doe@@ex..ample.com", "jodoe@ex.ample.com"},
    FilterCase{CT::Email, 0, ".jo@.x.é", "jo@x."},
    FilterCase{CT::Email, 8, "someone@example.com", "someone@"}));

TEST_F(InputFieldTest, SetTextNotifiesOnlyOnChangeAndShowsThePlaceholderWhenEmpty) {
    field->setPlaceholder("E-mail");
    field->setText("a@b.c");
    field->setText("a@b.c");
    field->setTextWithoutNotify("x@y.z");
    // Three sets, one notification: the second brought the same text and the third was told to
    // stay quiet.
    EXPECT_EQ(changes, (std::vector<std::string>{"a@b.c"}));
    EXPECT_FALSE(field->placeholderComponent()->visibleInHierarchy());
    field->setText("");
    EXPECT_TRUE(field->placeholderComponent()->visibleInHierarchy());
    EXPECT_EQ(field->placeholderComponent()->plainText(), "E-mail");
    field->endEdit();  // what the driver's "type" does after setting the text
    // The field never had the focus in this test, so endEdit must report the end without it, and
    // with an empty text too.
    EXPECT_EQ(ends, (std::vector<std::string>{""}));
}

}  // namespace
