/*
 * Serves the engine's system and haptics calls on desktop, through SDL where it has a counterpart
 * and with a log line where it has none. Country and language share one locale lookup, made by
 * whichever getter is called first and kept for the object's lifetime. Both stay empty when SDL
 * reports no locale.
 */
#include "platform/sdl/SdlSystem.h"

#include <SDL.h>

#include <cctype>

#include "platform/Log.h"

namespace platform::sdl {
namespace {

// What a log line may show of an address: the scheme and the host, never a path, a query or
// the mailbox of a mailto:.
std::string describeUrl(const std::string& url) {
    size_t colon = url.find(':');
    if (colon == std::string::npos) return "(no scheme)";
    std::string scheme = url.substr(0, colon);
    if (scheme == "mailto") {
        size_t q = url.find('?', colon + 1);
        // The count stops just before the '?', so a subject or body in the query stays out of the
        // log.
        return "mailto:" + log::maskEmail(url.substr(colon + 1, q == std::string::npos ? std::string::npos : q - colon - 1));
    }
    size_t hostStart = url.compare(colon, 3, "://") == 0 ? colon + 3 : colon + 1;
    size_t hostEnd = url.find_first_of("/?#", hostStart);
    return scheme + "://" + url.substr(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
}

std::string lower(std::string s) {
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which
    // bytes above 127 are where char is signed.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

bool SdlSystem::openUrl(const std::string& url) {
    if (url.empty()) return false;
    bool ok = SDL_OpenURL(url.c_str()) == 0;
    if (ok) log::info("opened " + describeUrl(url));
    else log::warn("cannot open " + describeUrl(url) + ": " + SDL_GetError());
    return ok;
}

void SdlSystem::requestStoreReview() { log::info("store review requested (no store on this platform)"); }

void SdlSystem::keepScreenOn(bool on) {
    if (on) SDL_DisableScreenSaver();
    else SDL_EnableScreenSaver();
}

void SdlSystem::loadLocale() const {
    if (localeLoaded_) return;
    // Set before asking SDL, so a failed lookup isn't repeated either.
    localeLoaded_ = true;
    SDL_Locale* locales = SDL_GetPreferredLocales();
    if (!locales) return;
    // SDL lists locales by preference and ends the list with a null language; just the first entry
    // is used.
    if (locales[0].language) {
        language_ = lower(locales[0].language);
        if (locales[0].country) {
            country_ = locales[0].country;
            for (char& c : country_) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    SDL_free(locales);
    // Already lowercased, so "C" and "POSIX" match here too.
    if (language_ == "c" || language_ == "posix") language_.clear();
}

std::string SdlSystem::countryCode() const {
    loadLocale();
    return country_;
}

std::string SdlSystem::languageCode() const {
    loadLocale();
    return language_;
}

std::string SdlSystem::platformName() const {
    std::string p = SDL_GetPlatform();
    // Lowercasing alone would give "mac os x".
    if (p == "Mac OS X") return "macos";
    return lower(p);
}

void SdlHaptics::impact(int strength) { log::debug("haptics: impact " + std::to_string(strength)); }

void SdlHaptics::continuous(float intensity, float sharpness, float seconds) {
    log::debug("haptics: continuous " + std::to_string(intensity) + " " + std::to_string(sharpness) + " " + std::to_string(seconds) + "s");
}

}  // namespace platform::sdl
