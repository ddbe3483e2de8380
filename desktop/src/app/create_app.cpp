// The application's creator.
#include "desktop/app/create_app.h"

#include <string>
#include <string_view>
#include <utility>

#include "desktop/compute/compute_threads.h"
#include "desktop/data/app_identity.h"
#include "desktop/pages/open_page.h"
#include "desktop/pages/top_bar.h"
#include "desktop/ui/theme.h"

namespace desktop {
namespace {

// Splits the value at its first slash: "biomedical_science/x" gives model "biomedical_science" and
// capability "x"; with no slash the whole value is the model and the capability is empty.
void open_option(AppState& app, std::string_view value) {
  const size_t slash = value.find('/');
  const std::string_view model = value.substr(0, slash);
  const std::string_view capability = slash == std::string_view::npos ? std::string_view() : value.substr(slash + 1);
  // A model other than MODEL_ID leaves the view as it was.
  if (model != MODEL_ID) return;
  if (capability.empty())
    app.view = ModelOverviewView{MODEL_ID};
  else
    open_capability(app, MODEL_ID, capability, true);
}

}  // namespace

std::unique_ptr<AppState> create_app(LaunchOptions options, WindowServices services, ThreadStarter start_thread) {
  // The theme is applied here, before any page is drawn.
  const bool dark = start_dark(options.theme);
  apply_theme(dark);

  auto [sender, receiver] = make_reply_channel();
  // A null starter falls back to spawn_detached.
  ThreadStarter start = start_thread != nullptr ? start_thread : &spawn_detached;
  start([] { warm_up(); });  // not started: the first search or compute loads the data itself

  auto app = std::make_unique<AppState>();
  app->reply_sender = std::move(sender);
  app->reply_receiver = std::move(receiver);
  app->dark = dark;
  app->fonts = services.fonts;
  app->repaint = std::move(services.repaint);
  app->textures = services.textures;

  // --ask takes precedence, so --open is ignored when both are given. The question is put in the
  // ask box first, because ask_from_box is handed only the state.
  if (options.ask) {
    app->ask_text = std::move(*options.ask);
    ask_from_box(*app);
  } else if (options.open) {
    open_option(*app, *options.open);
  }
  return app;
}

}  // namespace desktop
