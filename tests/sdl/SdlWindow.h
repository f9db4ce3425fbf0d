#pragma once
// A small window with an accelerated renderer that draws to textures, for pixel tests of the
// SDL renderer; the test is skipped where there is none (no display, software only).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

class SdlWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("pixels", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 270, 480, 0);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        r_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        SDL_RendererInfo info{};
        if (!r_ || SDL_GetRendererInfo(r_, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) || !SDL_RenderTargetSupported(r_))
            GTEST_SKIP() << "no accelerated renderer with render targets";
    }
    void TearDown() override {
        if (r_) SDL_DestroyRenderer(r_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Clears to black as the backend does, runs draw, and reads the output back (ARGB).
    std::vector<Uint32> frame(const std::function<void()>& draw) {
        SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
        SDL_RenderClear(r_);
        draw();
        SDL_GetRendererOutputSize(r_, &w_, &h_);
        std::vector<Uint32> px(static_cast<size_t>(w_) * h_);
        EXPECT_EQ(SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w_ * 4), 0) << SDL_GetError();
        return px;
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* r_ = nullptr;
    int w_ = 0, h_ = 0;  // of the last frame read
};
