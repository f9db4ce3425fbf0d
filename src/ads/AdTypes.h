#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace Vantor {

enum class AdFormat { Interstitial = 0, Rewarded = 1, Banner = 2 };

// Which network serves a format. Only Morrowlink (the native advertising SDK) has an adapter;
// 1 and 2 are networks the priorities may name but this build cannot serve.
enum class AdService { None = 0, Reserved1 = 1, Reserved2 = 2, Morrowlink = 3 };

enum class AdStatus { LoadFailed = 0, LoadSucceeded = 1, ShowFailed = 2, ShowSucceeded = 3, Closed = 4, Rewarded = 5 };

// A status report of an adapter for one format, with the network's message (may be empty).
using AdStatusCallback = std::function<void(AdStatus status, const std::string& message)>;

// The texts analytics receives.
constexpr std::string_view enumName(AdFormat f) {
    switch (f) {
        case AdFormat::Interstitial: return "Interstitial";
        case AdFormat::Rewarded: return "Rewarded";
        case AdFormat::Banner: return "Banner";
    }
    return "";
}

constexpr std::string_view enumName(AdService s) {
    switch (s) {
        case AdService::None: return "None";
        case AdService::Reserved1: return "Reserved1";
        case AdService::Reserved2: return "Reserved2";
        case AdService::Morrowlink: return "Morrowlink";
    }
    return "";
}

constexpr std::string_view enumName(AdStatus s) {
    switch (s) {
        case AdStatus::LoadFailed: return "LoadFailed";
        case AdStatus::LoadSucceeded: return "LoadSucceeded";
        case AdStatus::ShowFailed: return "ShowFailed";
        case AdStatus::ShowSucceeded: return "ShowSucceeded";
        case AdStatus::Closed: return "Closed";
        case AdStatus::Rewarded: return "Rewarded";
    }
    return "";
}

}  // namespace Vantor
