/*
 * Lays out plain or marked-up text as positioned pieces and draws them. Setters only mark the
 * layout stale; layout() rebuilds it on demand, also when the node's size or the metrics have
 * changed. A rebuild turns the text into styled spans, cuts those into words, spaces and breaks,
 * fills lines through LineBuilder and finally shifts the pieces by alignment. Spans are cached
 * across rebuilds until the text or the rich text mode changes.
 */
#include "platform/engine/widgets/Text.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/World.h"

namespace engine {
namespace {

// Reads the length from the lead byte alone: 0xC3 shifted right by 5 is 6, so two bytes. The bytes
// after it are not checked, and the caller must limit the result to what is left of the string.
size_t codePointLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;  // stray continuation byte: step over it alone
}

// text is a view into the span's string, so the spans must stay unchanged while segments are in
// use; span is the index that leads back to the style.
struct Segment {
    enum Type { Word, Space, Break } type;
    int span;
    std::string_view text;
};

// Appends to out without clearing it. Runs end at span borders, so a word styled in two halves
// yields two Word segments. '\r' is dropped, which makes "\r\n" a single Break.
void splitSegments(const std::vector<RichSpan>& spans, std::vector<Segment>& out) {
    for (size_t si = 0; si < spans.size(); ++si) {
        std::string_view s = spans[si].text;
        size_t i = 0;
        while (i < s.size()) {
            char ch = s[i];
            if (ch == '\n') {
                out.push_back({Segment::Break, int(si), s.substr(i, 1)});
                ++i;
                continue;
            }
            if (ch == '\r') {
                ++i;
                continue;
            }
            bool space = ch == ' ' || ch == '\t';
            size_t j = i;
            while (j < s.size() && s[j] != '\n' && s[j] != '\r' && ((s[j] == ' ' || s[j] == '\t') == space)) ++j;
            out.push_back({space ? Segment::Space : Segment::Word, int(si), s.substr(i, j - i)});
            i = j;
        }
    }
}

// Builds lines piece by piece; pieces of one span that follow each other on a line merge.
// The layout's pieces and their strings are reused, so laying out again allocates nothing
// once a text has been laid out at its longest; finish() drops the pieces left over.
class LineBuilder {
public:
    LineBuilder(TextLayout& out, std::vector<float>& lineHeights, const TextMetrics& m, float maxWidth, float baseSize)
        : out_(out), m_(m), maxWidth_(maxWidth), baseSize_(baseSize), lineHeights_(lineHeights) {
        out_.lineWidths.clear();
        lineHeights_.clear();
    }

    void append(int span, std::string_view text, float width, float size, bool bold, const std::optional<Color>& color) {
        // Merging needs a piece already on this line, or text would be added to the end of the
        // previous one. The piece keeps its starting x, and its y is filled in after all lines are
        // known.
        if (used_ > lineStart_ && lastSpan_ == span) {
            out_.pieces[used_ - 1].text.append(text);
        } else {
            if (used_ == out_.pieces.size()) out_.pieces.emplace_back();
            TextPiece& p = out_.pieces[used_++];
            p.text.assign(text);
            p.topLeft = {x_, 0};
            p.size = size;
            p.bold = bold;
            p.color = color;
            p.line = line_;
            lastSpan_ = span;
        }
        x_ += width;
        hasContent_ = true;
    }
    void newLine() {
        out_.lineWidths.push_back(x_);
        float h = 0;
        for (size_t i = lineStart_; i < used_; ++i) h = std::max(h, m_.lineHeight(out_.pieces[i].size));
        // A line without pieces still takes up the height of the base font size.
        if (h == 0) h = m_.lineHeight(baseSize_);
        lineHeights_.push_back(h);
        lineStart_ = used_;
        x_ = 0;
        hasContent_ = false;
        ++line_;
    }
    void finish() { out_.pieces.resize(used_); }
    // A limit of 0 or less means no wrapping; the small tolerance absorbs rounding from summed
    // widths.
    bool fits(float w) const { return maxWidth_ <= 0 || x_ + w <= maxWidth_ + 1e-3f; }
    bool hasContent() const { return hasContent_; }
    float x() const { return x_; }
    const std::vector<float>& lineHeights() const { return lineHeights_; }

private:
    TextLayout& out_;
    const TextMetrics& m_;
    float maxWidth_, baseSize_;
    float x_ = 0;
    size_t lineStart_ = 0, used_ = 0;
    int line_ = 0, lastSpan_ = -1;
    bool hasContent_ = false;
    std::vector<float>& lineHeights_;
};

const TextMetrics& fallbackMetrics() {
    // One lasting instance keeps the address stable, which layout() compares to notice a change of
    // metrics.
    static const TextMetrics m;
    return m;
}

}  // namespace

Text::Text(std::string name, std::string text, float fontSize) : Node(std::move(name)), text_(std::move(text)), fontSize_(fontSize) {}

void Text::setText(std::string_view t) {
    if (t == text_) return;
    if (!changesOften_)
        if (World* w = World::currentOrNull()) {
            // Changes within one frame (a view being filled in) count once.
            const uint64_t frame = w->time().frameCount;
            // Counts a change that comes in a later frame than the last one but at most
            // kQuickChange frames after it. Once enough have been counted changesOften_ is set,
            // and setText() neither clears it nor keeps counting.
            if (changed_ && frame != lastChangeFrame_ && frame - lastChangeFrame_ <= kQuickChange) quickChanges_ += 1;
            changed_ = true;
            lastChangeFrame_ = frame;
            changesOften_ = quickChanges_ >= kQuickChangesToChangeOften;
        }
    text_.assign(t);
    // The stripped text and the spans are separate caches, each rebuilt when first needed.
    plainDirty_ = true;
    spansDirty_ = true;
    markDirty();
}

const std::string& Text::plainText() const {
    if (!richText_) return text_;
    if (plainDirty_) {
        plain_ = stripRichText(text_);
        plainDirty_ = false;
    }
    return plain_;
}

void Text::setFontSize(float s) {
    if (s == fontSize_) return;
    fontSize_ = s;
    markDirty();
}

void Text::setBold(bool b) {
    if (b == bold_) return;
    bold_ = b;
    markDirty();
}

void Text::setAlignment(HAlign h, VAlign v) {
    if (h == hAlign_ && v == vAlign_) return;
    hAlign_ = h;
    vAlign_ = v;
    markDirty();
}

void Text::setWordWrap(bool w) {
    if (w == wordWrap_) return;
    wordWrap_ = w;
    markDirty();
}

void Text::setRichText(bool on) {
    if (on == richText_) return;
    richText_ = on;
    plainDirty_ = true;
    spansDirty_ = true;
    markDirty();
}

void Text::setLineSpacing(float factor) {
    if (factor == lineSpacing_) return;
    lineSpacing_ = factor;
    markDirty();
}

void Text::setBestFit(bool on, float minSize) {
    if (on == bestFit_ && minSize == minSize_) return;
    bestFit_ = on;
    minSize_ = minSize;
    markDirty();
}

const TextMetrics& Text::metrics() const {
    World* w = World::currentOrNull();
    return w ? w->textMetrics() : fallbackMetrics();
}

const TextLayout& Text::layout() const {
    // The size and the metrics can change without passing through a setter here, so they are
    // compared with those of the last layout.
    if (dirty_ || layoutSize_ != size() || layoutMetrics_ != &metrics()) relayout();
    return layout_;
}

float Text::preferredWidth() const {
    TextLayout unwrapped;
    // Width 0 turns wrapping off, so only explicit line breaks split the text. The result goes
    // into a local layout and leaves the cached one alone; best fit is not considered.
    layoutAt(fontSize_, 0, unwrapped);
    float w = 0;
    for (float lw : unwrapped.lineWidths) w = std::max(w, lw);
    return w;
}

void Text::layoutAt(float baseSize, float maxWidth, TextLayout& out) const {
    out.fontSize = baseSize;
    if (spansDirty_) {
        spansDirty_ = false;
        if (richText_) {
            parseRichText(text_, spans_);
        } else {
            // Plain text becomes one unstyled span, and empty text none. The fields are reset
            // because the span may still hold style from an earlier rich text parse.
            spans_.resize(text_.empty() ? 0 : 1);
            if (!spans_.empty()) {
                spans_[0].text.assign(text_);
                spans_[0].size = 0;
                spans_[0].color.reset();
                spans_[0].bold = false;
            }
        }
    }
    const TextMetrics& m = metrics();
    // Sizes from tags shrink along with the base size: with a font size of 40, a tag of 60 is laid
    // out at 30 when best fit tries 20.
    float tagScale = fontSize_ > 0 ? baseSize / fontSize_ : 1;
    auto sizeOf = [&](int span) { return spans_[span].size > 0 ? spans_[span].size * tagScale : baseSize; };
    auto boldOf = [&](int span) { return spans_[span].bold || bold_; };
    auto widthOf = [&](const Segment& s) { return m.width(s.text, sizeOf(s.span), boldOf(s.span)); };

    // Scratch kept between layouts (one thread lays out): no allocation once warmed up.
    thread_local std::vector<Segment> segs;
    thread_local std::vector<float> lineHeights, lineTop;
    segs.clear();
    splitSegments(spans_, segs);
    LineBuilder lb(out, lineHeights, m, maxWidth, baseSize);
    size_t pendingBegin = 0, pendingEnd = 0;  // spaces waiting for the next word on the line
    bool keepLeading = true;                   // spaces at the text start or after '\n' are kept
    for (size_t i = 0; i < segs.size();) {
        const Segment& s = segs[i];
        if (s.type == Segment::Break) {
            // Spaces waiting before the break are dropped, so they don't widen the line and upset
            // its alignment.
            lb.newLine();
            pendingBegin = pendingEnd = 0;
            keepLeading = true;
            ++i;
            continue;
        }
        if (s.type == Segment::Space) {
            // A space segment right after another one, as happens at a span border, extends the
            // waiting run instead of starting a new one.
            if (pendingEnd != i) pendingBegin = i;
            pendingEnd = i + 1;
            ++i;
            continue;
        }
        // A word runs over consecutive word segments, possibly of several spans.
        size_t wordEnd = i;
        // Measured as a whole, so a change of style inside a word is not a place to wrap.
        float wordWidth = 0;
        while (wordEnd < segs.size() && segs[wordEnd].type == Segment::Word) wordWidth += widthOf(segs[wordEnd++]);
        float spaceWidth = 0;
        for (size_t k = pendingBegin; k < pendingEnd; ++k) spaceWidth += widthOf(segs[k]);
        bool withSpaces = lb.hasContent() || keepLeading;
        // With a limit of 100, x at 60, a space of 10 and a word of 40, the sum of 110 moves the
        // word to a new line and drops the space. An empty line is never left for a new one here,
        // which would only add a blank line.
        if (lb.hasContent() && !lb.fits(spaceWidth + wordWidth)) {
            lb.newLine();
            withSpaces = false;
        }
        if (withSpaces)
            for (size_t k = pendingBegin; k < pendingEnd; ++k)
                lb.append(segs[k].span, segs[k].text, widthOf(segs[k]), sizeOf(segs[k].span), boldOf(segs[k].span), spans_[segs[k].span].color);
        pendingBegin = pendingEnd = 0;
        keepLeading = false;
        bool tooLong = maxWidth > 0 && wordWidth > maxWidth;
        for (size_t k = i; k < wordEnd; ++k) {
            const Segment& w = segs[k];
            float size = sizeOf(w.span);
            bool bold = boldOf(w.span);
            if (!tooLong) {
                lb.append(w.span, w.text, widthOf(w), size, bold, spans_[w.span].color);
                continue;
            }
            // Longer than a whole line: break between characters.
            for (size_t c = 0; c < w.text.size();) {
                // The limit keeps a sequence cut short at the end of the segment from reading past
                // it.
                size_t n = std::min(codePointLength(static_cast<unsigned char>(w.text[c])), w.text.size() - c);
                std::string_view cp = w.text.substr(c, n);
                float cw = m.width(cp, size, bold);
                // A character wider than the whole line is still placed on an empty one, so the
                // loop cannot keep opening lines.
                if (lb.hasContent() && !lb.fits(cw)) lb.newLine();
                lb.append(w.span, cp, cw, size, bold, spans_[w.span].color);
                c += n;
            }
        }
        i = wordEnd;
    }
    // Closes the last line even when nothing is on it: empty text has one line, and a trailing
    // '\n' adds an empty one.
    lb.newLine();
    lb.finish();

    // Vertical placement: every piece sits on the bottom of its line box so mixed sizes share a baseline.
    const auto& heights = lb.lineHeights();
    out.height = 0;
    for (float h : heights) out.height += h * lineSpacing_;
    float w = size().x, h = size().y;
    // The node's centre is the origin. In a height of 200, text 60 high starts at -100 for top,
    // -30 for middle and 40 for bottom.
    float top = vAlign_ == VAlign::Top ? -h * 0.5f : vAlign_ == VAlign::Bottom ? h * 0.5f - out.height : -out.height * 0.5f;
    lineTop.resize(heights.size());
    float y = top;
    for (size_t l = 0; l < heights.size(); ++l) {
        lineTop[l] = y;
        y += heights[l] * lineSpacing_;
    }
    for (TextPiece& p : out.pieces) {
        float lw = out.lineWidths[p.line];
        float x0 = hAlign_ == HAlign::Left ? -w * 0.5f : hAlign_ == HAlign::Right ? w * 0.5f - lw : -lw * 0.5f;
        // Until now x counted from the start of the line; this turns it into a local position.
        p.topLeft.x += x0;
        p.topLeft.y = lineTop[p.line] + heights[p.line] - m.lineHeight(p.size);
    }
}

void Text::relayout() const {
    dirty_ = false;
    layoutSize_ = size();
    layoutMetrics_ = &metrics();
    float maxWidth = wordWrap_ ? size().x : 0;
    layoutAt(fontSize_, maxWidth, layout_);
    if (!bestFit_ || size().x <= 0 || size().y <= 0) return;
    auto fits = [&](const TextLayout& l) {
        // Width is checked as well as height, because lines can be too wide when wrapping is off
        // or a single character exceeds the limit.
        if (l.height > size().y + 1e-3f) return false;
        for (float lw : l.lineWidths)
            if (lw > size().x + 1e-3f) return false;
        return true;
    };
    if (fits(layout_)) return;
    // Binary search over whole sizes, which relies on smaller text fitting whenever larger text
    // does. With a font size of 40 and a minimum of 10 it searches 10 to 39 and tries 24 first.
    // best starts at the minimum, which is used even if nothing fits.
    int lo = std::max(1, int(std::ceil(minSize_))), hi = int(std::ceil(fontSize_)) - 1, best = lo;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        layoutAt(float(mid), maxWidth, trial_);
        if (fits(trial_)) {
            best = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    // The last size tried need not be the best one, so the chosen size is laid out again into the
    // cached layout.
    layoutAt(float(best), maxWidth, layout_);
}

void Text::draw(Renderer& r, const DrawState& s) {
    float baseAlpha = color_.a * s.alpha;
    if (baseAlpha <= 0) return;
    const TextLayout& l = layout();
    for (const TextPiece& p : l.pieces) {
        Color c = p.color ? *p.color : color_;
        // A tag's alpha multiplies with the Text's own: 0.5 and 0.5 draw at 0.25. For untagged
        // pieces baseAlpha already contains the colour's alpha, so the factor is 1.
        c.a = (p.color ? c.a : 1.f) * baseAlpha;
        if (c.a <= 0) continue;
        if (changesOften_) r.drawChangingText(s.world, p.topLeft, p.text, p.size, c, p.bold);
        else r.drawText(s.world, p.topLeft, p.text, p.size, c, p.bold);
    }
}

}  // namespace engine
