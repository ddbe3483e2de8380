// The one application window: opening it, the frame loop, and closing it on request.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "desktop/app/cli.h"

namespace desktop {

struct AppState;
class FrameLoop;

inline constexpr int WINDOW_WIDTH = 1320;
inline constexpr int WINDOW_HEIGHT = 860;
inline constexpr int WINDOW_MIN_WIDTH = 760;
inline constexpr int WINDOW_MIN_HEIGHT = 520;

// Opens the window and runs its frames on the calling thread until the user closes it or the
// process is asked to terminate (SIGTERM, SIGINT). Fails, with the window layer's own
// description, when the window or its OpenGL context cannot be made.
std::expected<void, std::string> run_window(const LaunchOptions& options);

// The steps of run_window, for a caller that drives the frames itself (the start-up benchmark).
// One session at a time, on the thread that opened it.
// Closing the window is the session's release.
struct WindowSession;
struct CloseWindow {
  void operator()(WindowSession* session) const;
};
using WindowHandle = std::unique_ptr<WindowSession, CloseWindow>;
// With `with_app` false the window draws its panels empty: the bare window start-up is
// measured against.
std::expected<WindowHandle, std::string> open_window(const LaunchOptions& options, bool with_app = true);
// Draws and shows one frame; false, drawing nothing, once the window was asked to close.
bool draw_frame(WindowSession& session);
// Sleeps until an event, a repaint request or a stop request arrives; keeps drawing a few
// frames after each event, and keeps animating while a computation runs.
void wait_for_events(WindowSession& session);

// What a session holds, for the tests that drive a real window through the window system's
// callbacks as the session installed them: the application (none for the bare window) and the
// frame loop.
AppState* session_app(WindowSession& session);
const FrameLoop& session_frame_loop(const WindowSession& session);

}  // namespace desktop
