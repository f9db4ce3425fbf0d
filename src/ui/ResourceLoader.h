#pragma once
#include <memory>
#include <string>

#include "platform/engine/Node.h"
#include "platform/engine/World.h"

// Where popup templates live in the resource registry, and loading by path.
class ResourceLoader {
public:
    static constexpr const char* POPUP_FOLDER = "Popups";

    // "Popups/" + customId, or "Popups/" + T's class name when customId is empty.
    static std::string getPathPopup(const std::string& id) { return std::string(POPUP_FOLDER) + "/" + id; }
    template <class T>
    static std::string getPathPopup(const std::string& customId = {}) {
        return getPathPopup(customId.empty() ? std::string(T::CLASS_NAME) : customId);
    }

    // A fresh instance of the template at path (no caching); nullptr when nothing is
    // registered there or it is not a T.
    template <class T>
    static std::unique_ptr<T> load(const std::string& path) {
        auto node = engine::world().resources().instantiate(path);
        if (!node) return nullptr;
        if (!dynamic_cast<T*>(node.get())) return nullptr;
        return std::unique_ptr<T>(static_cast<T*>(node.release()));
    }
};
