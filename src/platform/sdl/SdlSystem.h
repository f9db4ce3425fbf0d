#pragma once
#include <string>

#include "platform/Services.h"

namespace platform::sdl {

// Browser and mail through SDL_OpenURL, the screen saver switch and the preferred locale.
class SdlSystem : public SystemService {
public:
    bool openUrl(const std::string& url) override;
    void requestStoreReview() override;
    void keepScreenOn(bool on) override;
    std::string countryCode() const override;
    std::string languageCode() const override;
    std::string platformName() const override;

private:
    void loadLocale() const;
    mutable bool localeLoaded_ = false;
    mutable std::string country_, language_;
};

// No vibration motor on a desktop: calls are only logged.
class SdlHaptics : public Haptics {
public:
    void impact(int strength) override;
    void continuous(float intensity, float sharpness, float seconds) override;
};

}  // namespace platform::sdl
