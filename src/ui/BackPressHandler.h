#pragma once
#include <vector>

#include "platform/engine/Node.h"

// Something the back key can act on.
class BackPressListener {
public:
    virtual ~BackPressListener() = default;
    // true: handled, the listener leaves the back stack.
    virtual bool onBackPress() = 0;
};

inline constexpr bool BACK_PRESS_ENABLED = true;
inline constexpr bool BACK_PRESS_DISABLED = false;

// The back stack (last is the top) and the node that feeds it the back key once per frame.
// There is one handler: it lives in the global canvas.
class BackPressHandler : public engine::Node {
public:
    BackPressHandler() : Node("BackPressHandler") {}

    static std::vector<BackPressListener*> listeners;
    // Appends listener unless it is already in the stack.
    static void addListener(BackPressListener* listener);
    static void removeListener(BackPressListener* listener);
    // Offers one back press to the top listener; pressing back with an empty stack does nothing.
    static void dispatchBackPress();

    void onUpdate(float dt) override;
};
