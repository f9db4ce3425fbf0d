/*
 * Nests both layers at construction, so the two pointers are set from the start.
 */
#include "ui/CFxIcon.h"

CFxIcon::CFxIcon(std::string name) : Node(std::move(name)) {
    jumpLayer = add<Node>("JumpLayer");
    iconLayer = jumpLayer->add<Node>("IconLayer");
}
