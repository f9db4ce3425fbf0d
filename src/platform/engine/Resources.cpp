/*
 * Looks up the factory registered under a path and calls it; an unknown path or empty factory
 * gives null.
 */
#include "platform/engine/Resources.h"

#include "platform/engine/Node.h"

namespace engine {

std::unique_ptr<Node> Resources::instantiate(const std::string& path) const {
    auto it = factories_.find(path);
    if (it == factories_.end() || !it->second) return nullptr;
    return it->second();
}

}  // namespace engine
