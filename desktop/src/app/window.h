// The one application window: opening it, the frame loop, and closing it on request.
#pragma once

#include <expected>
#include <string>

#include "desktop/app/cli.h"

namespace desktop {

inline constexpr int WINDOW_WIDTH = 1320;
inline constexpr int WINDOW_HEIGHT = 860;
inline constexpr int WINDOW_MIN_WIDTH = 760;
inline constexpr int WINDOW_MIN_HEIGHT = 520;

// Opens the window and runs its frames on the calling thread until the user closes it or the
// process is asked to terminate (SIGTERM, SIGINT). Fails, with the window layer's own
// description, when the window or its OpenGL context cannot be made.
std::expected<void, std::string> run_window(const LaunchOptions& options);

}  // namespace desktop
