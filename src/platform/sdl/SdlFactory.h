#pragma once
#include <memory>
#include <string>

#include "platform/Backend.h"

namespace platform::sdl {

std::unique_ptr<Backend> createBackend();
// The per-user data folder (SDL's preference path); "./quintile-data" when SDL cannot tell.
std::string prefPath();

}  // namespace platform::sdl
