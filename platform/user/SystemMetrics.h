#pragma once

// Screen metrics. The screen size comes from the provider that the GUI layer installs
// (it knows the real screen); without one from the setting LUMORA_SCREEN_SIZE
// ("WIDTHxHEIGHT", e.g. "1280x720"), read on every call; else 1920 x 1080. Other indexes
// give 0, as unknown metrics do on the system.

#include "platform/kernel/WinTypes.h"

#include <functional>
#include <optional>

int GetSystemMetrics(int index);

namespace lumora::user {

// The provider answers the screen size, or nullopt to fall back to the setting. Install it
// before other threads ask; an empty function removes it.
void setScreenSizeProvider(std::function<std::optional<SIZE>()> provider);

// "WIDTHxHEIGHT" with both between 1 and 100000; nullopt for anything else.
std::optional<SIZE> parseScreenSize(const char* text);

} // namespace lumora::user
