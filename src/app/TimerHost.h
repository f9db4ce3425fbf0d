#pragma once
#include "platform/engine/Node.h"

namespace app {

// The long-lived node that hosts timed steps of static helpers (the boot object), so that
// they survive the screen that started them. nullptr before boot (tests): steps then run unowned.
engine::Node* timerHost();
void setTimerHost(engine::Node* host);

}  // namespace app
