/*
 * Creates the SDL backend and finds the folder where per-user data is kept.
 */
#include "platform/sdl/SdlFactory.h"

#include <SDL.h>

#include "platform/sdl/SdlBackend.h"

namespace platform::sdl {

std::unique_ptr<Backend> createBackend() { return std::make_unique<SdlBackend>(); }

std::string prefPath() {
    // SDL answers without initialising any subsystem.
    if (char* p = SDL_GetPrefPath("Quintile", "Quintile")) {
        std::string s = p;
        SDL_free(p);
        // Drops SDL's trailing slash, so both results end without one.
        if (!s.empty() && s.back() == '/') s.pop_back();
        return s;
    }
    return "./quintile-data";
}

}  // namespace platform::sdl
