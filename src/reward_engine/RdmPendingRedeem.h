#pragma once
#include <string>

// A redeem request whose outcome is not known yet: written to the encrypted store before the
// request leaves, and kept until an answer from the server for the same request id settles it.
struct RdmPendingRedeem {
    std::string requestId;  // random, made by the client; sent as Idempotency-Key
    std::string kind;       // "item" (an item of the configuration) or "all" (the whole balance)
    std::string currency;   // "PayPal" or "Amazon"
    std::string itemName;   // the item's name ("AllAmount" for kind "all")
    double itemValue = 0;   // what the accepted request deducts
    int itemIndex = -1;     // the item's position in the currency's item list; -1 for "all"
    double amount = 0;      // the balance when the request was made
    long long time = 0;     // wall-clock seconds since 1970 when the request was made
};
