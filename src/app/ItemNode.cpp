/*
 * Switches two optional objects as a pair, testing each reference on its own before touching it.
 */
#include "app/ItemNode.h"

void ItemNode::setPositive(bool b) {
    if (auto* p = positive.get()) p->setActive(b);
    if (auto* n = negative.get()) n->setActive(!b);
}

void ItemNode::setInactive() {
    if (auto* p = positive.get()) p->setActive(false);
    if (auto* n = negative.get()) n->setActive(false);
}
