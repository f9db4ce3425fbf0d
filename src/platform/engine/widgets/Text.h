#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Node.h"
#include "platform/engine/Renderer.h"
#include "platform/engine/widgets/RichText.h"

namespace engine {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

// One laid-out stretch of a line, drawn with one drawText call. Positions are local to the
// Text node (centre origin, y down); size is after best fit.
struct TextPiece {
    std::string text;
    Vec2 topLeft;
    float size = 0;
    bool bold = false;
    std::optional<Color> color;  // unset: the Text's colour
    int line = 0;
};

struct TextLayout {
    std::vector<TextPiece> pieces;
    std::vector<float> lineWidths;
    float height = 0;      // of every line together
    float fontSize = 0;    // the base size used (below fontSize() when best fit shrank it)
};

// A text box: rich text wrapped within the node's width and aligned in its rect. The layout
// is cached and only redone when the text, the style, the node size or the metrics change.
class Text : public Node {
public:
    explicit Text(std::string name = {}, std::string text = {}, float fontSize = 48);

    const std::string& text() const { return text_; }
    void setText(std::string_view t);
    // The text with rich-text tags removed: what a reader sees.
    const std::string& plainText() const;

    float fontSize() const { return fontSize_; }
    void setFontSize(float s);
    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }  // does not touch the layout
    bool bold() const { return bold_; }
    void setBold(bool b);
    HAlign hAlign() const { return hAlign_; }
    VAlign vAlign() const { return vAlign_; }
    void setAlignment(HAlign h, VAlign v = VAlign::Middle);
    bool wordWrap() const { return wordWrap_; }
    void setWordWrap(bool w);
    bool richText() const { return richText_; }
    void setRichText(bool on);
    float lineSpacing() const { return lineSpacing_; }
    void setLineSpacing(float factor);  // multiplies every line's height
    // Shrinks the font (tags scale with it) down to minSize until the text fits the rect.
    void setBestFit(bool on, float minSize = 10);
    bool bestFit() const { return bestFit_; }

    // Its content has changed again and again, frames apart (a count-up, a countdown, a
    // counter): it is drawn as changing text from then on.
    bool changesOften() const { return changesOften_; }

    const TextLayout& layout() const;
    // Width of the widest line with no wrapping, and height of the current layout.
    float preferredWidth() const;
    float preferredHeight() const { return layout().height; }

    void draw(Renderer& r, const DrawState& s) override;

private:
    void markDirty() { dirty_ = true; }
    void relayout() const;
    void layoutAt(float baseSize, float maxWidth, TextLayout& out) const;
    const TextMetrics& metrics() const;

    std::string text_;
    float fontSize_;
    Color color_ = Color::white();
    bool bold_ = false, wordWrap_ = true, richText_ = true, bestFit_ = false;
    float minSize_ = 10, lineSpacing_ = 1;
    HAlign hAlign_ = HAlign::Center;
    VAlign vAlign_ = VAlign::Middle;

    // cache
    mutable bool dirty_ = true, plainDirty_ = true, spansDirty_ = true;
    mutable std::vector<RichSpan> spans_;
    mutable TextLayout trial_;  // best fit's trial sizes, kept so a relayout reuses its storage
    mutable std::string plain_;
    mutable TextLayout layout_;
    mutable Vec2 layoutSize_{-1, -1};
    mutable const TextMetrics* layoutMetrics_ = nullptr;
    // Content changes: how many came within kQuickChange frames of the one before.
    static constexpr uint64_t kQuickChange = 30;
    static constexpr int kQuickChangesToChangeOften = 3;
    uint64_t lastChangeFrame_ = 0;
    int quickChanges_ = 0;
    bool changed_ = false, changesOften_ = false;
};

}  // namespace engine
