/*
 * Turns markup into styled spans, or into plain text, in two passes. The tokenizer cuts the source
 * into text and well-formed tags, then marks the tags that pair up; the public functions walk the
 * tokens in order and print the raw characters of those that found no partner. Tokens are views
 * into the caller's markup, so they mean something only during the call, although the vectors
 * holding them stay allocated per thread.
 */
#include "platform/engine/widgets/RichText.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>

namespace engine {
namespace {

enum class TagKind { Size, Color, Bold };
// Sizes the array of stacks that tokenize() indexes by TagKind, so a new kind has to raise it too.
constexpr int kKinds = 3;

// Text tokens keep the default kind and are never matched; size and color carry a value only on
// opening tags of that kind.
struct Token {
    enum Type { Text, Open, Close } type = Text;
    TagKind kind = TagKind::Bold;
    std::string_view raw;  // the source characters, printed when the tag does not count
    float size = 0;
    Color color;
    bool matched = false;
};

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

std::string_view unquote(std::string_view v) {
    // The length check keeps a lone quote from counting as both ends. Mixed quotes are left in
    // place, so "12' then fails to parse as a number.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
    return v;
}

std::optional<float> parseSize(std::string_view v) {
    v = unquote(v);
    float f = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), f);
    // The end check refuses trailing characters such as 12px. Writing !(f > 0) also turns away
    // NaN, which from_chars can produce, and the upper bound turns away infinity.
    if (ec != std::errc() || end != v.data() + v.size() || !(f > 0) || f > 10000) return std::nullopt;
    return f;
}

// Interprets "<...>" (without the brackets) as a tag of ours, or returns false.
bool parseTag(std::string_view body, Token& t) {
    if (!body.empty() && body.front() == '/') {
        std::string_view name = body.substr(1);
        t.type = Token::Close;
        if (iequals(name, "b")) t.kind = TagKind::Bold;
        else if (iequals(name, "size")) t.kind = TagKind::Size;
        else if (iequals(name, "color")) t.kind = TagKind::Color;
        else return false;
        return true;
    }
    t.type = Token::Open;
    if (iequals(body, "b")) {
        t.kind = TagKind::Bold;
        return true;
    }
    // The name is everything before the first '=', spaces included, so "size =20" is not
    // recognised and stays text.
    size_t eq = body.find('=');
    if (eq == std::string_view::npos) return false;
    std::string_view name = body.substr(0, eq), value = body.substr(eq + 1);
    if (iequals(name, "size")) {
        auto s = parseSize(value);
        if (!s) return false;
        t.kind = TagKind::Size;
        t.size = *s;
        return true;
    }
    if (iequals(name, "color")) {
        auto c = parseColor(unquote(value));
        if (!c) return false;
        t.kind = TagKind::Color;
        t.color = *c;
        return true;
    }
    return false;
}

// Fills out (cleared first); its capacity and the scratch stacks are kept between calls.
void tokenize(std::string_view s, std::vector<Token>& out) {
    out.clear();
    // textStart marks the first character not yet emitted. A refused tag leaves it alone and so
    // joins the text around it: in "a<x>b<b>" the flush at index 5 emits "a<x>b" as one token.
    size_t textStart = 0, i = 0;
    auto flushText = [&](size_t end) {
        if (end <= textStart) return;
        Token t;
        t.raw = s.substr(textStart, end - textStart);
        out.push_back(t);
    };
    while (i < s.size()) {
        if (s[i] != '<') {
            ++i;
            continue;
        }
        size_t close = s.find_first_of("<>", i + 1);
        if (close == std::string_view::npos || s[close] == '<') {  // "a < b" or "<<b>": this '<' is text
            ++i;
            continue;
        }
        Token t;
        if (parseTag(s.substr(i + 1, close - i - 1), t)) {
            flushText(i);
            t.raw = s.substr(i, close - i + 1);
            out.push_back(t);
            textStart = close + 1;
        }
        i = close + 1;
    }
    flushText(s.size());
    // Pair each closing tag with the innermost open tag of its kind.
    thread_local std::array<std::vector<size_t>, kKinds> open;
    // Openings without a partner leave their indices behind from the previous call, and those
    // would point into the wrong token list.
    for (auto& stack : open) stack.clear();
    for (size_t k = 0; k < out.size(); ++k) {
        Token& t = out[k];
        auto& stack = open[static_cast<int>(t.kind)];
        // Text tokens pick a stack through their default kind but enter neither branch. With one
        // stack per kind, <b><size=30>x</b></size> matches all four tags, while in <b><b>x</b>
        // only the second opening is matched and the first is printed.
        if (t.type == Token::Open) {
            stack.push_back(k);
        } else if (t.type == Token::Close && !stack.empty()) {
            out[stack.back()].matched = true;
            t.matched = true;
            stack.pop_back();
        }
    }
}

struct NamedColor {
    std::string_view name;
    uint32_t rgb;
};
constexpr NamedColor kNamed[] = {
    {"aqua", 0x00FFFF},     {"black", 0x000000},  {"blue", 0x0000FF},   {"brown", 0xA52A2A},
    {"cyan", 0x00FFFF},     {"darkblue", 0x0000A0}, {"fuchsia", 0xFF00FF}, {"green", 0x008000},
    {"grey", 0x808080},     {"gray", 0x808080},   {"lightblue", 0xADD8E6}, {"lime", 0x00FF00},
    {"magenta", 0xFF00FF},  {"maroon", 0x800000}, {"navy", 0x000080},   {"olive", 0x808000},
    {"orange", 0xFFA500},   {"purple", 0x800080}, {"red", 0xFF0000},    {"silver", 0xC0C0C0},
    {"teal", 0x008080},     {"white", 0xFFFFFF},  {"yellow", 0xFFFF00},
};

}  // namespace

std::optional<Color> parseColor(std::string_view v) {
    if (!v.empty() && v.front() == '#') {
        std::string_view hex = v.substr(1);
        // Only six or eight digits pass, so the short form #FFF is not a colour.
        if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
        uint32_t value = 0;
        auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
        if (ec != std::errc() || end != hex.data() + hex.size()) return std::nullopt;
        if (hex.size() == 6) return Color::rgb(value);
        // With eight digits the last byte is the alpha: #FF000080 gives rgb 0xFF0000 and alpha
        // 128/255, about 0.5.
        return Color::rgb(value >> 8, (value & 0xFF) / 255.f);
    }
    for (const auto& n : kNamed)
        if (iequals(v, n.name)) return Color::rgb(n.rgb);
    return std::nullopt;
}

std::vector<RichSpan> parseRichText(std::string_view markup) {
    std::vector<RichSpan> spans;
    parseRichText(markup, spans);
    return spans;
}

// Keeps a stack of open sizes and of open colours, whose top is the current style, and a depth
// count for bold. The markup must not point into out's own strings, since they are overwritten
// while the tokens still refer to the markup.
void parseRichText(std::string_view markup, std::vector<RichSpan>& out) {
    thread_local std::vector<Token> tokens;
    thread_local std::vector<float> sizes;
    thread_local std::vector<Color> colors;
    tokenize(markup, tokens);
    sizes.clear();
    colors.clear();
    // Counts the spans written so far. out is not cleared up front, so that its old strings keep
    // their capacity.
    size_t used = 0;
    int bold = 0;
    for (const Token& t : tokens) {
        // Matched tags of one kind are always properly nested, so the pops below never meet an
        // empty stack. Unmatched tags fall through and are handled as text.
        if (t.type != Token::Text && t.matched) {
            bool opening = t.type == Token::Open;
            switch (t.kind) {
                case TagKind::Size: if (opening) sizes.push_back(t.size); else sizes.pop_back(); break;
                case TagKind::Color: if (opening) colors.push_back(t.color); else colors.pop_back(); break;
                case TagKind::Bold: bold += opening ? 1 : -1; break;
            }
            continue;
        }
        const float size = sizes.empty() ? 0 : sizes.back();
        const std::optional<Color> color = colors.empty() ? std::nullopt : std::optional<Color>(colors.back());
        const bool isBold = bold > 0;
        // Neighbours of equal style share a span, so a tag printed as text does not split its
        // surroundings: "a<b>c" without a closing tag becomes a single span.
        if (used > 0 && out[used - 1].size == size && out[used - 1].color == color && out[used - 1].bold == isBold) {
            out[used - 1].text.append(t.raw);
            continue;
        }
        if (used == out.size()) out.emplace_back();
        // The slot may hold a span from an earlier call, so each of its four members has to be
        // assigned.
        RichSpan& span = out[used++];
        span.text.assign(t.raw);
        span.size = size;
        span.color = color;
        span.bold = isBold;
    }
    // Drops spans left over from a longer earlier result.
    out.resize(used);
}

std::string stripRichText(std::string_view markup) {
    std::string out;
    // The tokens are separate slices of the markup, so the result can't outgrow it.
    out.reserve(markup.size());
    thread_local std::vector<Token> tokens;
    tokenize(markup, tokens);
    for (const Token& t : tokens)
        if (t.type == Token::Text || !t.matched) out.append(t.raw);
    return out;
}

}  // namespace engine
