/*
 * Answers text measurements from lazily filled caches, asking the fonts only on a miss and scaling
 * the stored em value by the requested size.
 */
#include "platform/sdl/SdlTextMetrics.h"

namespace platform::sdl {
namespace {
constexpr size_t kMaxEntries = 8192;
}

float SdlTextMetrics::width(std::string_view utf8, float size, bool bold) const {
    if (utf8.empty()) return 0;
    Cache& c = cache_[bold ? 1 : 0];
    if (auto it = c.find(utf8); it != c.end()) return it->second * size;
    if (c.size() >= kMaxEntries) c.clear();  // layouts are cached by the texts; a refill is cheap
    std::string key(utf8);
    float em = fonts_.widthEm(key, bold);
    c.emplace(std::move(key), em);
    return em * size;
}

float SdlTextMetrics::lineHeight(float size) const {
    // Zero means not measured yet; the first call fills it for all sizes.
    if (lineHeightEm_ == 0) lineHeightEm_ = fonts_.lineHeightEm();
    return lineHeightEm_ * size;
}

}  // namespace platform::sdl
