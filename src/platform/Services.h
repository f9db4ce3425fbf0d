#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/PrefStore.h"
#include "platform/Settings.h"
#include "platform/net/Http.h"

namespace platform {

class AdNetwork;  // the ad formats (platform/ads/AdNetwork.h)

// The native advertising SDK's bridge: static device information, install attribution, an
// event log and a debug switch. The ad formats themselves live behind AdNetwork.
struct DeviceInfo {
    std::string gameName, packageName, appVersion, deviceId, advertisingId;
};
struct Attribution {
    std::string attributionId, network, campaign, adGroup, creative;
};
class AdSdkBridge {
public:
    virtual ~AdSdkBridge() = default;
    virtual DeviceInfo deviceInfo() const = 0;
    // Called exactly once with the install attribution, on a later frame than this call.
    virtual void setAttributionListener(std::function<void(const Attribution&)> listener) = 0;
    virtual void logEvent(const std::string& name, const std::map<std::string, std::string>& params) = 0;
    virtual void setDebug(bool on) = 0;
    virtual bool debug() const = 0;
};

// One named parameter of an analytics event: a text or a 64-bit integer.
struct AnalyticsParam {
    std::string name;
    std::variant<std::string, int64_t> value;
};

// Hosted analytics service.
class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;
    // Answers on a later frame with the dependency status ("available" when usable).
    virtual void checkDependencies(std::function<void(const std::string& status)> done) = 0;
    // Parameters in the order given; none is an event without parameters.
    virtual void logEvent(const std::string& name, const std::vector<AnalyticsParam>& params) = 0;
    virtual void setUserProperty(const std::string& name, const std::string& value) = 0;
};

class Haptics {
public:
    virtual ~Haptics() = default;
    virtual void impact(int strength) = 0;  // 0 light, 1 medium, 2 heavy
    virtual void continuous(float intensity, float sharpness, float seconds) = 0;
};

// Effect channels, a music channel and a master volume. Clips are registered as PCM
// (synthesised by the game) and played by id.
class Audio {
public:
    virtual ~Audio() = default;
    virtual bool available() const = 0;
    virtual int registerClip(const std::string& name, std::vector<float> monoSamples, int sampleRate) = 0;  // -1 on failure
    virtual int play(int clip, float volume, bool loop = false) = 0;  // a channel id, or -1
    virtual void stop(int channel) = 0;
    virtual void setChannelVolume(int channel, float volume) = 0;
    virtual void pauseAll() = 0;
    virtual void resumeAll() = 0;
    virtual void playMusic(int clip, float volume) = 0;
    virtual void setMusicVolume(float volume) = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual bool musicPlaying() const = 0;
    virtual void setMasterVolume(float volume) = 0;
};

// Browser, e-mail, store review, screen and locale.
class SystemService {
public:
    virtual ~SystemService() = default;
    virtual bool openUrl(const std::string& url) = 0;  // web pages and mailto:
    virtual void requestStoreReview() = 0;
    virtual void keepScreenOn(bool on) = 0;
    virtual std::string countryCode() const = 0;   // "" when unknown
    virtual std::string languageCode() const = 0;  // "" when unknown
    virtual std::string platformName() const = 0;  // "android", "ios", "linux"
};

// Every platform service the game reaches. Set once at start-up (tests set their own).
struct Services {
    PrefStore* plain = nullptr;
    PrefStore* encrypted = nullptr;
    Settings settings;
    std::string dataDir;
    bool headless = true;
    // A store's saved values could not be read at start and it began empty: the player is told
    // once (and the flag cleared) when the game scene first shows.
    bool savedDataLost = false;
    HttpClient* http = nullptr;
    AdSdkBridge* adSdk = nullptr;
    AdNetwork* adNetwork = nullptr;
    AnalyticsService* analytics = nullptr;
    Haptics* haptics = nullptr;
    Audio* audio = nullptr;
    SystemService* system = nullptr;
};

Services& services();
void setServices(Services* s);  // nullptr restores an empty set

}  // namespace platform
