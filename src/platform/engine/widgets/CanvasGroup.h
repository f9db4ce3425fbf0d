#pragma once
#include "platform/engine/Node.h"

namespace engine {

// Groups a subtree: the node's alpha fades everything below it, interactable=false makes
// every control below it ignore clicks, blocksRaycasts=false lets touches pass through it.
class CanvasGroup : public Node {
public:
    explicit CanvasGroup(std::string name = {}) : Node(std::move(name)) {}

    void setInteractable(bool on) { interactable_ = on; }
    void setBlocksRaycasts(bool on) { blocksRaycasts_ = on; }
    bool groupInteractable() const override { return interactable_; }
    bool groupBlocksRaycasts() const override { return blocksRaycasts_; }

private:
    bool interactable_ = true, blocksRaycasts_ = true;
};

}  // namespace engine
