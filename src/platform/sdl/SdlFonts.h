#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct _TTF_Font;
typedef struct _TTF_Font TTF_Font;

namespace platform::sdl {

// DejaVu Sans and Sans Bold, read once into memory on first use and opened per pixel size.
class SdlFonts {
public:
    explicit SdlFonts(std::string dir);
    ~SdlFonts();
    SdlFonts(const SdlFonts&) = delete;
    SdlFonts& operator=(const SdlFonts&) = delete;

    // The face at a pixel size; nullptr when the font files cannot be read.
    TTF_Font* font(int pixelSize, bool bold);
    // Width and line height in ems, measured on an unhinted face so that they scale linearly
    // with the size.
    float widthEm(const std::string& utf8, bool bold);
    float lineHeightEm();
    // Whether the pair is kerned (read on a face so large that any kerning shows); false when
    // the fonts cannot be read.
    bool kerned(uint32_t first, uint32_t second, bool bold);

private:
    bool load();
    TTF_Font* open(int pixelSize, bool bold, bool hinted);

    std::string dir_;
    bool tried_ = false, ok_ = false, ttfInit_ = false;
    std::vector<uint8_t> data_[2];
    std::unordered_map<int, TTF_Font*> fonts_[2];
    TTF_Font* measureFont_[2] = {nullptr, nullptr};
    TTF_Font* kerningFont_[2] = {nullptr, nullptr};
    int measureHeight_ = 0;
};

}  // namespace platform::sdl
