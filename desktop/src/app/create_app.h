// The application's creator: the theme, the reply channel, the warm-up thread and the state the
// window starts with, and what --ask and --open ask for.
#pragma once

#include <memory>

#include "desktop/app/cli.h"
#include "desktop/compute/start_compute.h"
#include "desktop/pages/app_state.h"

namespace desktop {

// What the window gives the application: the fonts already installed in the GUI context, the
// handle through which threads ask for a frame, and where figure textures are made.
struct WindowServices {
  FontSet fonts;
  RepaintHandle repaint;
  TextureStore* textures = nullptr;
};

// Called once the GUI context exists, before the first frame. Applies the theme to the current
// context, starts the warm-up thread (through `start_thread`, spawn_detached when null; a thread
// that cannot start is not reported), then asks the --ask question or, without one, opens what
// --open names: "biomedical_science" alone, or followed by "/" and nothing, the overview; with
// a capability after the "/", its page, computed at once. Any other --open value is ignored.
std::unique_ptr<AppState> create_app(LaunchOptions options, WindowServices services,
                                     ThreadStarter start_thread = nullptr);

}  // namespace desktop
