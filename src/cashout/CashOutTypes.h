/*
 * Gives the cash-out stages their numbers, their names and a checked way back from a stored
 * number. Stored values pass through itemStatusOf or status24hOf to become stages, and enumName
 * turns a stage into text. Renumbering a stage would change the meaning of values already stored.
 */
#pragma once
#include <optional>
#include <string_view>

// Stages of a cash-out item and of a currency's 24-hour redeem, stored as their numbers.
enum class RdmItemStatus { Redeem = 0, Delivery = 1, PreOrder = 2, Login = 3, Congrats = 4, Disappeared = 5 };

// Stages that share a name with RdmItemStatus have other numbers here: Login is 4 and not 3,
// Redeem is 1 and not 0. A number must be converted with the function of its own enumeration.
enum class Rdm24hStatus { NotStarted = 0, Redeem = 1, Pending = 2, Processing = 3, Login = 4, Successful = 5, Disappeared = 6 };

constexpr std::string_view enumName(RdmItemStatus s) {
    switch (s) {
        case RdmItemStatus::Redeem: return "Redeem";
        case RdmItemStatus::Delivery: return "Delivery";
        case RdmItemStatus::PreOrder: return "PreOrder";
        case RdmItemStatus::Login: return "Login";
        case RdmItemStatus::Congrats: return "Congrats";
        case RdmItemStatus::Disappeared: return "Disappeared";
    }
    // Reached only by a value outside the enumeration, such as an unchecked cast of a stored
    // number.
    return "";
}

constexpr std::string_view enumName(Rdm24hStatus s) {
    switch (s) {
        case Rdm24hStatus::NotStarted: return "NotStarted";
        case Rdm24hStatus::Redeem: return "Redeem";
        case Rdm24hStatus::Pending: return "Pending";
        case Rdm24hStatus::Processing: return "Processing";
        case Rdm24hStatus::Login: return "Login";
        case Rdm24hStatus::Successful: return "Successful";
        case Rdm24hStatus::Disappeared: return "Disappeared";
    }
    return "";
}

// A stored number as a stage; nothing when it is outside the enumeration.
constexpr std::optional<RdmItemStatus> itemStatusOf(int v) {
    // Disappeared has to stay the last stage, as it is the upper bound of this check.
    if (v < 0 || v > static_cast<int>(RdmItemStatus::Disappeared)) return std::nullopt;
    return static_cast<RdmItemStatus>(v);
}
constexpr std::optional<Rdm24hStatus> status24hOf(int v) {
    if (v < 0 || v > static_cast<int>(Rdm24hStatus::Disappeared)) return std::nullopt;
    return static_cast<Rdm24hStatus>(v);
}
