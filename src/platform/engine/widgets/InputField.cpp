/*
 * Edits a single line of UTF-8 text, with the caret held as a byte offset that stays on a code
 * point boundary. Typed text is filtered by insert and keys erase or move the caret; edits then go
 * through changed, which updates the child labels before it reports the value. The focus itself
 * lives in the world's input: gaining it opens an edit and losing it closes the edit through
 * onFocusChanged. Drawing lays out the labels afresh, then paints the box and the blinking caret.
 */
#include "platform/engine/widgets/InputField.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/World.h"

namespace engine {
namespace {

size_t utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    // Stray continuation bytes and invalid lead bytes count as length 1, which decode turns into
    // U+FFFD.
    return 1;
}

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes one code point; malformed input yields U+FFFD and consumes one byte.
char32_t decode(std::string_view s, size_t i, size_t& len) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    len = utf8Length(c);
    if (len == 1) return c < 0x80 ? c : 0xFFFD;
    if (i + len > s.size()) {
        len = 1;
        return 0xFFFD;
    }
    // Strips the length bits from the lead byte. For the bytes C3 A9 the mask is 0x1F, leaving 3;
    // adding the low six bits of A9 gives 0xE9.
    char32_t cp = c & (0xFF >> (len + 1));
    for (size_t k = 1; k < len; ++k) {
        unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if (!isContinuation(cc)) {
            len = 1;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    return cp;
}

size_t countCodePoints(std::string_view s) {
    size_t n = 0;
    // Every code point has exactly one byte that is not a continuation, so a two-byte letter
    // counts once towards characterLimit.
    for (unsigned char c : s)
        if (!isContinuation(c)) ++n;
    return n;
}

}  // namespace

InputField::InputField(std::string name, Vec2 size) : Node(std::move(name)) {
    setSize(size);
    raycastTarget = true;
    placeholderNode_ = add<Text>("Placeholder", "", 44);
    textNode_ = add<Text>("Text", "", 44);
    for (Text* t : {placeholderNode_, textNode_}) {
        t->setRichText(false);  // what the user types is shown as typed
        t->setWordWrap(false);
        t->setAlignment(HAlign::Left, VAlign::Middle);
    }
    textNode_->setColor(Color::rgb(0x202020));
    placeholderNode_->setColor(Color::rgb(0x8A8F9C));
    refreshChildren();
}

void InputField::setPlaceholder(std::string_view p) { placeholderNode_->setText(p); }
const std::string& InputField::placeholder() const { return placeholderNode_->text(); }

bool InputField::focused() const {
    World* w = World::currentOrNull();
    return w && w->input().focused() == this;
}

void InputField::focus() {
    World* w = World::currentOrNull();
    if (w && interactableInHierarchy()) w->input().setFocus(this);
}

void InputField::onFocusChanged(bool nowFocused) {
    if (nowFocused) {
        editing_ = true;
        caret_ = text_.size();
        return;
    }
    // Without an open edit there is nothing to report, so onEndEdit runs once per edit.
    if (!editing_) return;
    editing_ = false;
    if (onEndEdit) {
        auto handler = onEndEdit;  // may destroy this field
        handler(text_);
    }
}

void InputField::endEdit() {
    World* w = World::currentOrNull();
    if (w && w->input().focused() == this) {
        w->input().setFocus(nullptr);  // reports through onFocusChanged
        return;
    }
    // Opens an edit artificially, so that onEndEdit is also reported for a field that does not
    // hold the focus.
    editing_ = true;
    onFocusChanged(false);
}

void InputField::onPointerClick(const PointerEvent&) {
    if (!focused()) focus();
}

void InputField::onDeactivated() {
    // Giving up the focus closes the edit, so a field hidden while typing still reports its end.
    if (focused()) World::currentOrNull()->input().setFocus(nullptr);  // focused() implies a world
}

bool InputField::accepts(char32_t cp, std::string_view before, std::string_view after) const {
    // Refuses control characters, line breaks and tabs included, and the U+FFFD that decode
    // returns for malformed bytes.
    if (cp < 0x20 || cp == 0x7F || cp == 0xFFFD) return false;
    if (contentType == ContentType::Standard) return true;
    // Email: the characters an address may hold, one '@', no ".." and no '.' next to the '@'.
    if (cp >= 0x80) return false;
    char c = static_cast<char>(cp);
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (plain || std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos) return true;
    // The null character stands for no neighbour. In "a.b" a second dot is refused on either side
    // of the first, and a dot is never accepted at the very start.
    char prev = before.empty() ? '\0' : before.back(), next = after.empty() ? '\0' : after.front();
    if (c == '@') return before.find('@') == std::string_view::npos && after.find('@') == std::string_view::npos && prev != '.' && next != '.';
    if (c == '.') return !before.empty() && prev != '.' && next != '.' && prev != '@' && next != '@';
    return false;
}

bool InputField::insert(std::string_view utf8) {
    bool any = false;
    size_t count = countCodePoints(text_);
    for (size_t i = 0; i < utf8.size();) {
        size_t len = 1;
        char32_t cp = decode(utf8, i, len);
        // Checked before each code point, so text that is too long is cut at the limit and not
        // refused as a whole.
        if (characterLimit > 0 && count >= static_cast<size_t>(characterLimit)) break;
        // Taken anew on each turn, because the insertion below can move the string's storage.
        std::string_view whole(text_);
        if (accepts(cp, whole.substr(0, caret_), whole.substr(caret_))) {
            text_.insert(caret_, utf8.substr(i, len));
            caret_ += len;
            ++count;
            any = true;
        }
        // A refused code point is skipped and the rest still goes in: pasting "a b@c" into an
        // Email field gives "ab@c".
        i += len;
    }
    return any;
}

void InputField::changed() {
    // The labels are updated first, and the handler is called last from a copy, since it may
    // replace onValueChanged or destroy this field.
    refreshChildren();
    if (onValueChanged) {
        auto handler = onValueChanged;
        handler(text_);
    }
}

void InputField::setTextWithoutNotify(std::string_view t) {
    // The old text goes before the new is read, so t must not be a view into this field's own
    // text. The new text passes the same filter and limit as typing.
    text_.clear();
    caret_ = 0;
    insert(t);
    caret_ = text_.size();
    refreshChildren();
}

void InputField::setText(std::string_view t) {
    std::string before = text_;
    setTextWithoutNotify(t);
    // Compares the filtered result, so input that reduces to the present text reports nothing.
    if (text_ != before) changed();
}

void InputField::onTextInput(const std::string& utf8) {
    if (!interactableInHierarchy()) return;
    if (insert(utf8)) changed();
}

void InputField::onKey(Key key) {
    if (!interactableInHierarchy()) return;
    switch (key) {
        case Key::Backspace: {
            if (caret_ == 0) return;
            // Steps back to the lead byte. With 61 C3 A9 and the caret at 3, start goes from 2 to
            // 1 and both bytes of the last letter are erased.
            size_t start = caret_ - 1;
            while (start > 0 && isContinuation(static_cast<unsigned char>(text_[start]))) --start;
            text_.erase(start, caret_ - start);
            caret_ = start;
            changed();
            return;
        }
        case Key::Delete: {
            if (caret_ >= text_.size()) return;
            size_t end = caret_ + 1;
            while (end < text_.size() && isContinuation(static_cast<unsigned char>(text_[end]))) ++end;
            text_.erase(caret_, end - caret_);
            changed();
            return;
        }
        case Key::Left:
            // The decrement sits in the test, so the caret moves at least one byte and stops on a
            // lead byte. Moving needs no refresh here, since draw lays out the labels again.
            while (caret_ > 0 && isContinuation(static_cast<unsigned char>(text_[--caret_]))) {}
            return;
        case Key::Right:
            if (caret_ < text_.size()) {
                ++caret_;
                while (caret_ < text_.size() && isContinuation(static_cast<unsigned char>(text_[caret_]))) ++caret_;
            }
            return;
        case Key::Home: caret_ = 0; return;
        case Key::End: caret_ = text_.size(); return;
        case Key::Enter:
        // Nothing may touch the field after endEdit, as the onEndEdit handler can destroy it.
        case Key::Escape: endEdit(); return;
    }
}

void InputField::refreshChildren() {
    Vec2 sz = size();
    float innerW = std::max(0.f, sz.x - 2 * padding);
    textNode_->setText(text_);
    placeholderNode_->setAlpha(text_.empty() ? 1.f : 0.f);
    // Keep the caret in view: slide the text left once it runs past the right edge.
    World* w = World::currentOrNull();
    // Without a world there are no text metrics, so the caret counts as 0 and the text is not
    // shifted.
    float caretX = 0;
    if (w) caretX = w->textMetrics().width(std::string_view(text_).substr(0, caret_), textNode_->fontSize(), textNode_->bold());
    // With an inner width of 200 and the caret at 260, the text slides left by 60.
    float shift = std::max(0.f, caretX - innerW);
    for (Text* t : {placeholderNode_, textNode_}) t->setSize({innerW, sz.y});
    placeholderNode_->setPosition({0, 0});
    textNode_->setPosition({-shift, 0});
}

void InputField::draw(Renderer& r, const DrawState& s) {
    // Repeated on every draw because the size, padding or caret may have changed without a call to
    // changed.
    refreshChildren();
    Rect lr = localRect();
    bool on = focused();
    Color bg = backgroundColor;
    bg.a *= s.alpha * (interactableInHierarchy() ? 1.f : 0.6f);
    if (bg.a > 0) r.fillRect(s.world, lr, bg, cornerRadius);
    Color oc = on ? focusedOutlineColor : outlineColor;
    oc.a *= s.alpha;
    if (oc.a > 0) r.strokeRect(s.world, lr, oc, on ? 4.f : 2.f, cornerRadius);
    if (!on) return;
    World* w = World::currentOrNull();
    // Shown in the first half of each second. Unscaled time keeps it blinking when timeScale is 0.
    if (w && std::fmod(w->time().unscaledTime, 1.0) >= 0.5) return;  // blink
    float caretX = w ? w->textMetrics().width(std::string_view(text_).substr(0, caret_), textNode_->fontSize(), textNode_->bold()) : 0;
    float innerW = std::max(0.f, lr.w - 2 * padding);
    // Measured from the centre and capped at the right edge, to match the shift in
    // refreshChildren: with width 200 and the caret at 260, x is 100.
    float x = -innerW * 0.5f + std::min(caretX, innerW);
    float h = textNode_->fontSize() * 1.1f;
    Color cc = caretColor;
    cc.a *= s.alpha;
    r.fillRect(s.world, {x - 1.5f, -h * 0.5f, 3.f, h}, cc);
}

}  // namespace engine
