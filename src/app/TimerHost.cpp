/*
 * Holds one replaceable reference to the host node; passing nullptr clears it.
 */
#include "app/TimerHost.h"

namespace app {
namespace {
engine::Ref<engine::Node> g_host;
}
engine::Node* timerHost() { return g_host.get(); }
void setTimerHost(engine::Node* host) { g_host = host ? host->ref() : engine::Ref<engine::Node>(); }
}  // namespace app
