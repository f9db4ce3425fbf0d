#pragma once
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/engine/Renderer.h"
#include "platform/sdl/SdlFonts.h"

namespace platform::sdl {

// Text measurement with SDL_ttf. Widths scale linearly with size, so the cache keeps one
// width in ems per (text, bold).
class SdlTextMetrics : public engine::TextMetrics {
public:
    explicit SdlTextMetrics(SdlFonts& fonts) : fonts_(fonts) {}
    float width(std::string_view utf8, float size, bool bold) const override;
    float lineHeight(float size) const override;

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
        size_t operator()(const std::string& s) const { return std::hash<std::string_view>{}(s); }
    };
    using Cache = std::unordered_map<std::string, float, Hash, std::equal_to<>>;
    SdlFonts& fonts_;
    mutable Cache cache_[2];
    mutable float lineHeightEm_ = 0;
};

}  // namespace platform::sdl
