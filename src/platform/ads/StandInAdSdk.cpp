/*
 * Answers the ad SDK bridge from local data. The constructor fills the device info once, from
 * fixed facts and two ids kept as files in the data folder. The attribution goes to the first
 * listener given, through the world's tweens when there is a world and directly otherwise.
 */
#include "platform/ads/StandInAdSdk.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include "platform/Log.h"
#include "platform/engine/World.h"

namespace platform {

namespace {
// Two hex digits per byte, so 16 bytes give 32 digits; a failed open or a short read gives an
// empty string.
std::string randomHex(size_t bytes) {
    std::string out;
    unsigned char buf[32];
    if (bytes > sizeof buf) bytes = sizeof buf;
    int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    bool ok = fd >= 0 && ::read(fd, buf, bytes) == static_cast<ssize_t>(bytes);
    if (fd >= 0) ::close(fd);
    if (!ok) return {};
    static const char* hex = "0123456789abcdef";
    for (size_t i = 0; i < bytes; ++i) {
        out += hex[buf[i] >> 4];
        out += hex[buf[i] & 15];
    }
    return out;
}

// A stable id for this installation, created on first run.
std::string loadOrCreateId(const std::string& path) {
    {
        std::ifstream in(path);
        std::string id;
        if (in && std::getline(in, id) && id.size() == 32) return id;
    }
    std::string id = randomHex(16);
    // Returned before the file is opened for writing, so the next run tries for a random id again.
    if (id.empty()) return "00000000000000000000000000000000";
    std::ofstream out(path, std::ios::trunc);
    out << id << '\n';
    return id;
}
}  // namespace

StandInAdSdk::StandInAdSdk(const std::string& dataDir) {
    info_.gameName = "Quintile";
    info_.packageName = "com.quintile.game";
    info_.appVersion = "1.0.0";
    std::string dir = dataDir.empty() ? std::string(".") : dataDir;
    info_.deviceId = loadOrCreateId(dir + "/device_id");
    std::string ad = loadOrCreateId(dir + "/advertising_id");
    // advertising ids read as a UUID
    info_.advertisingId = ad.substr(0, 8) + "-" + ad.substr(8, 4) + "-" + ad.substr(12, 4) + "-" + ad.substr(16, 4) + "-" +
                          ad.substr(20, 12);
    attribution.attributionId = "local";
    attribution.network = "Organic";
}

void StandInAdSdk::setAttributionListener(std::function<void(const Attribution&)> listener) {
    // An empty listener does not use up the single delivery.
    if (!listener || delivered_) return;
    delivered_ = true;
    // Copied now, so later changes to the public field do not reach this listener.
    Attribution a = attribution;
    auto deliver = [listener = std::move(listener), a] { listener(a); };
    if (auto* w = engine::World::currentOrNull()) w->tweens().delayedCall(0, deliver);
    else deliver();
}

void StandInAdSdk::logEvent(const std::string& name, const std::map<std::string, std::string>&) {
    if (debug_) log::debug("ad sdk event: " + name);
}

}  // namespace platform
