// The platform of a real terminal: the page shown through the terminal
// library, input read and decoded by the kit's own decoder.
#pragma once

#include <memory>

#include "kit/platform.h"

std::shared_ptr<Platform> MakeTerminalPlatform();
