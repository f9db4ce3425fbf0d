#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"

namespace engine {

// A stretch of text with one style. Members left unset inherit the Text's own style.
struct RichSpan {
    std::string text;
    float size = 0;                // 0: the Text's font size
    std::optional<Color> color;    // unset: the Text's colour
    bool bold = false;             // or'ed with the Text's own bold flag
    bool operator==(const RichSpan&) const = default;
};

// Markup with <size=N>, <color=#RRGGBB|#RRGGBBAA|name> and <b>, each closed by its own closing
// tag. A tag only counts when it is well formed and closed later (closing tags match the
// innermost open tag of their own kind, so crossed tags still work); anything else, unknown
// tags included, stays in the text as typed.
std::vector<RichSpan> parseRichText(std::string_view markup);
// The same into out, reusing its spans and their strings: a label rewritten every second
// (a countdown) allocates nothing once it has been laid out.
void parseRichText(std::string_view markup, std::vector<RichSpan>& out);
// The text with every counted tag removed.
std::string stripRichText(std::string_view markup);
// "#RRGGBB", "#RRGGBBAA" or a colour name ("red", "white", ...); nullopt when not a colour.
std::optional<Color> parseColor(std::string_view value);

}  // namespace engine
