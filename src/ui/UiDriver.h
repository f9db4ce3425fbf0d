#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Node.h"

// How the driver finds interface nodes by name. A name may be a path "A/B/N": the node named
// N with an ancestor named B, itself below an ancestor named A.
namespace ui::driver {

// Every node under root matching the path, in drawing order (so the last is the top-most).
std::vector<engine::Node*> findAll(engine::Node& root, std::string_view path);
// The top-most active node matching the path under the world root; nullptr when none.
engine::Node* findTopActive(std::string_view path);

}  // namespace ui::driver
