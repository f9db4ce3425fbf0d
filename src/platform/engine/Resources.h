#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace engine {

class Node;

// Templates loaded by path ("Popups/PopupMenu"): factories that build a fresh node tree.
class Resources {
public:
    using Factory = std::function<std::unique_ptr<Node>()>;
    void registerFactory(const std::string& path, Factory f) { factories_[path] = std::move(f); }
    bool has(const std::string& path) const { return factories_.count(path) != 0; }
    // Absent when nothing is registered under path.
    std::unique_ptr<Node> instantiate(const std::string& path) const;

private:
    std::map<std::string, Factory> factories_;
};

}  // namespace engine
