/*
 * Hands out the installed service set, or a shared empty one when none is set.
 */
#include "platform/Services.h"

namespace platform {
namespace {
Services g_empty;
Services* g_current = nullptr;
}  // namespace
Services& services() { return g_current ? *g_current : g_empty; }
void setServices(Services* s) { g_current = s; }
}  // namespace platform
