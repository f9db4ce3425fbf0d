#include "platform/engine/Renderer.h"

namespace engine {

// Headless estimate: DejaVu Sans averages a little over half an em per glyph. Counting code
// points (not bytes) keeps accented and non-Latin text from being measured several times too wide.
float TextMetrics::width(std::string_view utf8, float size, bool bold) const {
    size_t codePoints = 0;
    for (unsigned char ch : utf8)
        if ((ch & 0xC0) != 0x80) ++codePoints;
    return static_cast<float>(codePoints) * size * (bold ? 0.6f : 0.56f);
}

}  // namespace engine
