/*
 * Puts the game in an SDL window and feeds it input. init() brings up video, window and renderer;
 * after that pumpEvents() turns SDL events into queued pointer, text and key input for the world,
 * and present() draws the world and shows the frame. window_ is the gate: those two and
 * screenshot() return at once while it is null, as before init() or after shutdown(). Audio waits
 * for the first present().
 */
#include "platform/sdl/SdlBackend.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/Log.h"

#ifndef QUINTILE_FONT_DIR
#define QUINTILE_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

namespace platform::sdl {

// Time starts here: seconds() counts from construction, so the logged start-up times include
// whatever runs before init().
SdlBackend::SdlBackend()
    : fonts_(QUINTILE_FONT_DIR), metrics_(fonts_), startCounter_(SDL_GetPerformanceCounter()),
      counterFrequency_(static_cast<double>(SDL_GetPerformanceFrequency())) {}

SdlBackend::~SdlBackend() { shutdown(); }

SdlBackend::Size SdlBackend::windowSizeFor(int displayHeight, int usableWidth, int usableHeight) {
    float limit = 0.9f * static_cast<float>(displayHeight);
    if (usableHeight > 0) limit = std::min(limit, static_cast<float>(usableHeight));
    // Rounds down to a whole step of 0.05: a limit of 0.52 of the reference height is 10.4 steps,
    // so the factor is 0.5. The 1e-3 keeps an exact multiple from dropping a step through float
    // rounding.
    float factor = std::floor(limit / engine::REFERENCE_HEIGHT / 0.05f + 1e-3f) * 0.05f;
    // A usable size of 0 means unknown and sets no bound. So far only the height was fitted, so a
    // narrow area takes further steps off.
    if (usableWidth > 0)
        while (factor > 0.05f && engine::REFERENCE_WIDTH * factor > usableWidth) factor -= 0.05f;
    // The steps above can end at 0 or about 0.05; the window then keeps a tenth of the reference
    // size, even where that exceeds the area.
    factor = std::max(factor, 0.1f);
    return {static_cast<int>(std::lround(engine::REFERENCE_WIDTH * factor)),
            static_cast<int>(std::lround(engine::REFERENCE_HEIGHT * factor))};
}

bool SdlBackend::displayNamed() {
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
        if (const char* s = SDL_getenv(v); s && *s) return true;
    return false;
}

bool SdlBackend::init(const BackendConfig& cfg) {
    // Hints go in before SDL_Init and the window and renderer calls, which read them. This one
    // lets the click that focuses the window reach the game too.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // SDL turns batching off when SDL_RENDER_DRIVER names a driver; the renderer relies on it.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log::error(std::string("SDL_Init: ") + SDL_GetError());
        if (!displayNamed()) log::error(NO_DISPLAY_MESSAGE);
        return false;
    }
    // From here on a failure leaves through shutdown(), which undoes the steps that were
    // completed.
    sdlInit_ = true;
    // With no display SDL falls back to drawing off screen: the game would run unseen.
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && !SDL_getenv("SDL_VIDEODRIVER") &&
                                                          (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
        log::error(NO_DISPLAY_MESSAGE);
        shutdown();
        return false;
    }

    SDL_DisplayMode mode{};
    int displayHeight = 1080;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.h > 0) displayHeight = mode.h;
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 0, 0};
    Size size = windowSizeFor(displayHeight, usable.w, usable.h);

    window_ = SDL_CreateWindow("Quintile", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        log::error(std::string("SDL_CreateWindow: ") + SDL_GetError());
        shutdown();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 270, 480);
    Uint32 flags = SDL_RENDERER_ACCELERATED | (cfg.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    sdlRenderer_ = SDL_CreateRenderer(window_, -1, flags);
    if (!sdlRenderer_) {
        log::warn(std::string("no accelerated renderer (") + SDL_GetError() + "), using the software renderer");
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!sdlRenderer_) {
        log::error(std::string("SDL_CreateRenderer: ") + SDL_GetError());
        shutdown();
        return false;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(sdlRenderer_, &info) == 0)
        log::info("window " + std::to_string(size.w) + "x" + std::to_string(size.h) + ", renderer " + info.name);
    renderer_ = std::make_unique<SdlRenderer>(sdlRenderer_, fonts_);
    SDL_StopTextInput();  // on only while a text field has the focus
    textInput_ = false;
    initDone_ = seconds();
    if (cfg.audio) audio_.openLater();  // opened after the first frame: it can take 100 ms
    return true;
}

// Order matters: renderer_ destroys its textures while the SDL renderer still exists, the SDL
// renderer goes before its window, and SDL_Quit comes last. Handles and flags are cleared on the
// way, so a failed init() and the destructor can both run it.
void SdlBackend::shutdown() {
    audio_.close();
    renderer_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    sdlRenderer_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (imageInit_) IMG_Quit();
    imageInit_ = false;
    if (sdlInit_) SDL_Quit();
    sdlInit_ = false;
}

double SdlBackend::seconds() const {
    return static_cast<double>(SDL_GetPerformanceCounter() - startCounter_) / counterFrequency_;
}

void SdlBackend::sleepUntil(double t) {
    // Waits whole milliseconds, rounded down: with 16.7 ms left it asks for 16. A time already
    // past returns at once, which also keeps a negative value out of the unsigned cast.
    double left = t - seconds();
    if (left > 0.001) SDL_Delay(static_cast<Uint32>(left * 1000.0));
}

engine::Vec2 SdlBackend::toReference(int x, int y) const {
    // Mouse positions come in window units; the renderer works in output pixels (high DPI).
    int ww = 1, wh = 1, pw = 1, ph = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(sdlRenderer_, &pw, &ph);
    // A window 540 units wide with 1080 output pixels gives sx = 2, so a click at x = 100 becomes
    // pixel 200; the renderer then takes off the letterbox offset and scale.
    float sx = ww > 0 ? float(pw) / ww : 1.f, sy = wh > 0 ? float(ph) / wh : 1.f;
    return renderer_->toReference({x * sx, y * sy});
}

void SdlBackend::syncTextInput(engine::World& w) {
    engine::Node* f = w.input().focused();
    bool want = f && f->acceptsFocus();
    if (want == textInput_) return;
    textInput_ = want;
    if (want) SDL_StartTextInput();
    else SDL_StopTextInput();
}

bool SdlBackend::pumpEvents(engine::World& w) {
    if (!window_) return false;
    // Pointer positions are mapped through the renderer's view, so it must match the window before
    // the first event is read.
    renderer_->updateView();
    engine::Input& in = w.input();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: closeRequested_ = true; break;
            // A reset loses what was drawn into target textures, so the renderer must not go on
            // copying its kept picture.
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET: renderer_->forgetKept(); break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) closeRequested_ = true;
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) renderer_->updateView();
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT) {
                    mouseDown_ = true;
                    in.queuePointerDown(toReference(e.button.x, e.button.y));
                }
                break;
            case SDL_MOUSEMOTION:
                // Moves count only during a drag, and a release only after a press, so hovering
                // never reaches the input queue.
                if (mouseDown_) in.queuePointerMove(toReference(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
                    mouseDown_ = false;
                    in.queuePointerUp(toReference(e.button.x, e.button.y));
                }
                break;
            case SDL_TEXTINPUT: in.queueText(e.text.text); break;
            case SDL_KEYDOWN: {
                SDL_Keycode k = e.key.keysym.sym;
                // As of the last syncTextInput(): a focus change during this loop counts from the
                // next call.
                bool typing = textInput_;
                if (k == SDLK_ESCAPE || k == SDLK_AC_BACK) {
                    if (e.key.repeat) break;
                    // With a field focused the back key first closes the edit.
                    if (typing) in.queueKey(engine::Key::Escape);
                    else in.queueBack();
                    break;
                }
                if (!typing) break;
                if ((e.key.keysym.mod & KMOD_CTRL) && k == SDLK_v) {
                    if (char* clip = SDL_GetClipboardText()) {
                        // Pasted text goes the same way as typed text; the clipboard copy is the
                        // caller's to release with SDL_free.
                        in.queueText(clip);
                        SDL_free(clip);
                    }
                    break;
                }
                // Printable characters arrive as SDL_TEXTINPUT, so only editing keys are handled
                // here. Their repeats pass, so a held Backspace keeps deleting.
                switch (k) {
                    case SDLK_BACKSPACE: in.queueKey(engine::Key::Backspace); break;
                    case SDLK_DELETE: in.queueKey(engine::Key::Delete); break;
                    case SDLK_RETURN:
                    case SDLK_KP_ENTER: in.queueKey(engine::Key::Enter); break;
                    case SDLK_LEFT: in.queueKey(engine::Key::Left); break;
                    case SDLK_RIGHT: in.queueKey(engine::Key::Right); break;
                    case SDLK_HOME: in.queueKey(engine::Key::Home); break;
                    case SDLK_END: in.queueKey(engine::Key::End); break;
                    default: break;
                }
                break;
            }
            default: break;
        }
    }
    syncTextInput(w);
    // closeRequested_ is never cleared, so once a close is asked for, every later call returns
    // false too.
    return !closeRequested_;
}

void SdlBackend::renderFrame(engine::World& w) {
    // This black is what shows in the bars around the reference area.
    SDL_SetRenderDrawColor(sdlRenderer_, 0, 0, 0, 255);
    SDL_RenderClear(sdlRenderer_);
    renderer_->beginFrame();
    w.render(*renderer_);
    renderer_->endFrame();
}

void SdlBackend::present(engine::World& w) {
    if (!window_) return;
    double drawStart = seconds();
    renderFrame(w);
    SDL_RenderPresent(sdlRenderer_);
    if (!firstFrameLogged_) {
        firstFrameLogged_ = true;
        firstPresentedAt_ = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        double now = seconds();
        log::info("first frame after " + std::to_string(static_cast<int>(now * 1000)) + " ms (drawn in " +
                  std::to_string(static_cast<int>((now - drawStart) * 1000)) + " ms, window ready after " +
                  std::to_string(static_cast<int>(initDone_ * 1000)) + " ms)");
        // Runs once, after the time above was taken, so opening the device neither delays the
        // first frame nor shows in its logged time.
        audio_.openPending();
    }
}

bool SdlBackend::screenshot(engine::World& w, const std::string& path) {
    if (!window_) return false;
    if (!imageInit_) imageInit_ = (IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) != 0;
    // The back buffer is undefined after a present, so draw the frame again before reading it.
    renderFrame(w);
    // Only the reference area is read, without the bars. It is measured in output pixels, so on a
    // high DPI display the image can be larger than the window's size in screen units.
    SDL_Rect vp = renderer_->viewport();
    if (vp.w <= 0 || vp.h <= 0) return false;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, vp.w, vp.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return false;
    bool ok = SDL_RenderReadPixels(sdlRenderer_, &vp, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0;
    if (!ok) log::warn(std::string("screenshot: ") + SDL_GetError());
    if (ok && IMG_SavePNG(s, path.c_str()) != 0) {
        log::warn(std::string("screenshot: ") + IMG_GetError());
        ok = false;
    }
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace platform::sdl
