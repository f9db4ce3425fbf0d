// The yardstick for the desktop game's memory: a bare SDL2 program with the same window, the
// same renderer set-up and the same fonts loaded, drawing as many shapes and texts a frame as
// the game does mid-chain (BareLoop.h). Prints its resident memory at its first frame and at
// each second given:  BareSdlProgram [SECONDS ...]  (default 60).
// Run under xvfb-run; bench/desktop_rss.sh runs it beside the game.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "BareLoop.h"
#include "platform/sdl/SdlBackend.h"

namespace {

long residentKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// 264 shapes and 40 texts over the window, numbers and labels at the sizes the HUD uses.
std::vector<bare::Draw> draws(int w, int h, int frame) {
    std::vector<bare::Draw> out;
    for (int i = 0; i < 264; ++i) {
        bare::Draw d;
        const float x = static_cast<float>((i * 37 + frame * 3) % w), y = static_cast<float>((i * 53) % h);
        d.box = {x, y, 20.f + static_cast<float>(i % 5) * 12.f, 20.f + static_cast<float>(i % 7) * 9.f};
        d.color = {static_cast<Uint8>(40 + i % 200), 90, 200, 220};
        out.push_back(d);
    }
    const char* labels[] = {"Score", "Best", "Level 12", "Free spin", "Daily reward", "x2", "$1.50", "Next in 04:32"};
    const int sizes[] = {12, 14, 16, 18, 20, 24, 28, 32, 40, 48};
    for (int i = 0; i < 40; ++i) {
        bare::Draw d;
        d.text = true;
        d.utf8 = i % 2 ? std::to_string(1000 + i * 37) : labels[i % 8];
        d.px = sizes[i % 10];
        d.bold = i % 3 == 0;
        d.box = {static_cast<float>((i * 61) % (w - 60)), static_cast<float>((i * 97) % (h - 40)), 0, 0};
        out.push_back(d);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<double> at;
    for (int i = 1; i < argc; ++i) at.push_back(std::atof(argv[i]));
    if (at.empty()) at.push_back(60);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_DisplayMode mode{};
    int displayHeight = 1080;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.h > 0) displayHeight = mode.h;
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 0, 0};
    const auto size = platform::sdl::SdlBackend::windowSizeFor(displayHeight, usable.w, usable.h);
    SDL_Window* window = SDL_CreateWindow("Bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* r = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!r) {
        std::fprintf(stderr, "no renderer: %s\n", SDL_GetError());
        return 1;
    }
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(r, &w, &h);
    {
        bare::Loop loop(r);
        const auto start = std::chrono::steady_clock::now();
        size_t next = 0;
        for (int frame = 0; next < at.size(); ++frame) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {}
            loop.prepare(draws(w, h, frame));
            loop.frame();
            const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (frame == 0) std::printf("bare first frame: rss %ld kB\n", residentKb());
            if (t >= at[next]) std::printf("bare at %.0f s: rss %ld kB\n", at[next++], residentKb());
            std::fflush(stdout);
            SDL_Delay(16);
        }
    }
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
