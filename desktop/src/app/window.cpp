// The one application window on GLFW and OpenGL 3, with the toolkit's frame loop.
#include "desktop/app/window.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "desktop/app/create_app.h"
#include "desktop/app/icon.h"
#include "desktop/app/input_queue.h"
#include "desktop/compute/figure_textures.h"
#include "desktop/data/app_identity.h"
#include "desktop/pages/app_state.h"
#include "desktop/ui/fonts.h"
#include "desktop/ui/frame_loop.h"
#include "desktop/ui/frame_pacing.h"
#include "desktop/ui/theme.h"

namespace desktop {
namespace {

std::atomic<bool> g_stop_requested{false};

// Wakes the frame loop from any thread while the window system is up.
std::mutex g_wake_mutex;
bool g_window_system_up = false;

// Set by whatever wakes the loop on purpose, so a wake by the blink's timeout alone draws one
// frame and no more.
std::atomic<bool> g_woken{false};

void wake_frame_loop() {
  g_woken = true;
  std::lock_guard lock(g_wake_mutex);
  if (g_window_system_up) glfwPostEmptyEvent();
}

// SIGTERM and SIGINT are taken by one thread that sets the stop flag and wakes the loop, which
// sleeps in the window system's wait without a timeout. They are blocked everywhere else, in
// every thread started after this (the threads inherit the mask).
void take_stop_signals() {
  static std::once_flag once;
  std::call_once(once, [] {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals] {
      for (;;) {
        int signal = 0;
        if (sigwait(&signals, &signal) != 0) continue;
        g_stop_requested = true;
        wake_frame_loop();
      }
    }).detach();
  });
}

// The OpenGL driver keeps a shader cache under the home folder unless told not to; nothing of a
// run is written to disk, whatever the environment asked for.
void keep_driver_off_disk() {
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  setenv("MESA_GLSL_CACHE_DISABLE", "true", 1);
}

// GLFW reports failures through a callback; the last description is the reason shown.
std::string g_window_error;

void remember_error(int, const char* description) {
  g_window_error = description != nullptr ? description : "unknown error";
}

std::string failure(std::string_view fallback) {
  return g_window_error.empty() ? std::string(fallback) : g_window_error;
}

// Keys, characters, mouse buttons, wheel turns, pointer moves and the window's focus changes wait
// here and reach the toolkit in order, a frame's share at a time (see InputQueue).
InputQueue g_input;  // main thread only

void queue_key(GLFWwindow*, int key, int scancode, int action, int mods) {
  g_input.push(InputEvent::key(key, action, mods, scancode));
}
void queue_character(GLFWwindow*, unsigned int c) { g_input.push(InputEvent::typed(c)); }
void queue_button(GLFWwindow*, int button, int action, int mods) {
  g_input.push(InputEvent::button(button, action, mods));
}
void queue_move(GLFWwindow*, double x, double y) { g_input.push(InputEvent::move(x, y)); }
void queue_scroll(GLFWwindow*, double x, double y) { g_input.push(InputEvent::scroll(x, y)); }
void queue_focus(GLFWwindow*, int focused) { g_input.push(InputEvent::focus(focused != 0)); }

// The mouse as the events handed over so far leave it; the toolkit's own backend would read the
// buttons and the pointer as they are now, ahead of the events still queued.
struct FedMouse {
  bool down[ImGuiMouseButton_COUNT] = {};
  bool moved = false;
  ImVec2 at;
};
FedMouse g_mouse;  // main thread only

// Hands this frame's share of the queued input to the toolkit.
FedShare feed_input(GLFWwindow* window) {
  return g_input.feed([window](const InputEvent& e) {
    switch (e.kind) {
      case InputEvent::Kind::Key: ImGui_ImplGlfw_KeyCallback(window, e.code, e.scancode, e.action, e.mods); break;
      case InputEvent::Kind::Character: ImGui_ImplGlfw_CharCallback(window, e.character); break;
      case InputEvent::Kind::Button:
        if (e.code >= 0 && e.code < ImGuiMouseButton_COUNT) g_mouse.down[e.code] = e.action == GLFW_PRESS;
        break;
      case InputEvent::Kind::Move:
        g_mouse.moved = true;
        g_mouse.at = ImVec2(static_cast<float>(e.x), static_cast<float>(e.y));
        break;
      case InputEvent::Kind::Scroll: ImGui_ImplGlfw_ScrollCallback(window, e.x, e.y); break;
      case InputEvent::Kind::Focus: ImGui_ImplGlfw_WindowFocusCallback(window, e.action); break;
    }
  });
}

// After the backend's frame start: the buttons and the pointer of the events handed over. A
// pointer outside the window stays outside.
void apply_fed_mouse() {
  ImGuiIO& io = ImGui::GetIO();
  for (int i = 0; i < ImGuiMouseButton_COUNT; ++i) io.MouseDown[i] = g_mouse.down[i];
  if (g_mouse.moved && ImGui::IsMousePosValid(&io.MousePos)) io.MousePos = g_mouse.at;
}

}  // namespace

struct WindowSession {
  GLFWwindow* window = nullptr;
  std::unique_ptr<ImFontAtlas> atlas;  // shared with the toolkit context, which must go first
  GlTextureStore textures;
  RepaintHandle repaint;
  std::unique_ptr<AppState> app;  // none for the bare window
  bool dark = true;
  FrameLoop loop{false};
  CursorBlink blink;
};

namespace {

// Narrows what the frame draws to the rectangle `r` (display coordinates).
void clip_draw_data(ImDrawData& data, ImVec4 r) {
  for (int n = 0; n < data.CmdListsCount; ++n) {
    for (ImDrawCmd& cmd : data.CmdLists[n]->CmdBuffer) {
      ImVec4& c = cmd.ClipRect;
      c = ImVec4(std::max(c.x, r.x), std::max(c.y, r.y), std::min(c.z, r.z), std::min(c.w, r.w));
      c.z = std::max(c.z, c.x);
      c.w = std::max(c.w, c.y);
    }
  }
}

// A software rasteriser draws every pixel of every frame on the processor, and its back buffer
// keeps the last frame (hardware drivers promise nothing of the kind): there, a frame that only
// blinks the cursor is drawn over the focused field alone.
bool software_renderer() {
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (renderer == nullptr) return false;
  const std::string_view name(renderer);
  return name.find("llvmpipe") != std::string_view::npos || name.find("softpipe") != std::string_view::npos ||
         name.find("swrast") != std::string_view::npos;
}

// What start-up computes on the side: the rasterised font atlas and the icon.
struct Prepared {
  std::unique_ptr<ImFontAtlas> atlas;
  FontSet fonts;
  std::vector<std::uint8_t> icon;
};

// Runs while the window system and the OpenGL context start, which is most of the wait. The
// toolkit has no context yet, so nothing here touches shared toolkit state.
Prepared prepare() {
  Prepared p{std::make_unique<ImFontAtlas>(), {}, icon_pixels()};
  // The texture holds just the glyphs' rows: a power-of-two height would upload a third more
  // empty texture to the GPU on the first frame.
  p.atlas->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
  p.fonts = add_fonts(*p.atlas);
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  p.atlas->GetTexDataAsRGBA32(&pixels, &width, &height);  // builds the atlas
  return p;
}

}  // namespace

std::expected<WindowHandle, std::string> open_window(const LaunchOptions& options, bool with_app) {
  keep_driver_off_disk();  // before any thread that could read the environment starts
  take_stop_signals();
  g_stop_requested = false;
  std::future<Prepared> prepared = std::async(std::launch::async, prepare);
  glfwSetErrorCallback(remember_error);
  if (glfwInit() != GLFW_TRUE) return std::unexpected(failure("the window system is unavailable"));
  {
    std::lock_guard lock(g_wake_mutex);
    g_window_system_up = true;
  }

  const std::string title = window_title();
  const std::string id = app_id();
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHintString(GLFW_X11_CLASS_NAME, id.c_str());
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, id.c_str());
  GLFWwindow* window = glfwCreateWindow(WINDOW_WIDTH, WINDOW_HEIGHT, title.c_str(), nullptr, nullptr);
  if (window == nullptr) {
    std::string reason = failure("the window could not be created");
    {
      std::lock_guard lock(g_wake_mutex);
      g_window_system_up = false;
    }
    glfwTerminate();
    return std::unexpected(reason);
  }
  glfwSetWindowSizeLimits(window, WINDOW_MIN_WIDTH, WINDOW_MIN_HEIGHT, GLFW_DONT_CARE, GLFW_DONT_CARE);
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);

  Prepared side = prepared.get();
  {
    GLFWimage image{ICON_SIZE, ICON_SIZE, side.icon.data()};
    glfwSetWindowIcon(window, 1, &image);  // a window system without icons just ignores it
  }
  IMGUI_CHECKVERSION();
  ImGui::CreateContext(side.atlas.get());
  ImGuiIO& io = ImGui::GetIO();
  io.FontDefault = side.fonts.body;
  io.IniFilename = nullptr;  // nothing of a run is written to disk
  io.LogFilename = nullptr;
  ImGui_ImplGlfw_InitForOpenGL(window, true);
  hold_toolkit_repeat(io);
  g_input.clear();
  g_mouse = FedMouse{};
  // In place of the toolkit's callbacks, which feed_input calls in the events' order.
  glfwSetKeyCallback(window, queue_key);
  glfwSetCharCallback(window, queue_character);
  glfwSetMouseButtonCallback(window, queue_button);
  glfwSetCursorPosCallback(window, queue_move);
  glfwSetScrollCallback(window, queue_scroll);
  glfwSetWindowFocusCallback(window, queue_focus);
  ImGui_ImplOpenGL3_Init("#version 330 core");

  WindowHandle session(new WindowSession{});
  session->window = window;
  session->atlas = std::move(side.atlas);
  session->repaint = RepaintHandle(&wake_frame_loop);
  session->loop = FrameLoop(software_renderer());
  if (with_app) {
    session->app = create_app(options, WindowServices{side.fonts, session->repaint, &session->textures});
  } else {
    session->dark = start_dark(options.theme);
    apply_theme(session->dark);
  }
  return session;
}

namespace {

// The bare window: its three panels without content.
void draw_bare_panels(bool dark) {
  const Palette p = palette(dark);
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(vp->WorkPos);
  ImGui::SetNextWindowSize(vp->WorkSize);
  ImGui::PushStyleColor(ImGuiCol_WindowBg,
                        ImVec4(p.background.r / 255.0f, p.background.g / 255.0f, p.background.b / 255.0f, 1.0f));
  ImGui::Begin("##bare", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
  ImGui::End();
  ImGui::PopStyleColor();
}

}  // namespace

bool draw_frame(WindowSession& session) {
  if (glfwWindowShouldClose(session.window) != GLFW_FALSE || g_stop_requested) return false;
  const FedShare share = feed_input(session.window);
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  apply_fed_mouse();
  steer_key_repeats(ImGui::GetIO(), share.repeated);
  ImGui::NewFrame();
  session.blink.before_widgets(glfwGetTime());
  const bool dark = session.app ? session.app->dark : session.dark;
  if (session.app)
    session.app->update();
  else
    draw_bare_panels(dark);
  ImGui::Render();
  session.blink.after_frame(glfwGetTime());
  const ImVec4 field = session.blink.field_rect();
  const bool field_only = session.loop.after_frame(FrameFacts{.handed_over = share.handed_over,
                                                              .next_frame_due = share.next_frame_due,
                                                              .layout = layout_fingerprint(),
                                                              .field_noted = field.z > field.x && field.w > field.y});
  if (field_only) clip_draw_data(*ImGui::GetDrawData(), ImVec4(field.x - 2, field.y - 2, field.z + 2, field.w + 2));

  const Palette p = palette(dark);
  int width = 0, height = 0;
  glfwGetFramebufferSize(session.window, &width, &height);
  glViewport(0, 0, width, height);
  if (!field_only) {  // else the panels' fills cover what is drawn
    glClearColor(p.background.r / 255.0f, p.background.g / 255.0f, p.background.b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  glfwSwapBuffers(session.window);
  return true;
}

void wait_for_events(WindowSession& session) {
  const CapabilityPage* page = session.app ? open_page(*session.app) : nullptr;
  const double now = glfwGetTime();
  const bool blinking = session.blink.blinking();
  const NextStep step = session.loop.next(RestFacts{.busy = page != nullptr && page->busy,
                                                    .blinking = blinking,
                                                    .until_switch = blinking ? session.blink.until_switch(now) : 0.0});
  if (step.draw_at_once) {
    glfwPollEvents();
    session.loop.after_wake(WakeFacts{.woken = g_woken.exchange(false)});
    return;
  }
  g_woken = false;
  if (step.timeout)
    glfwWaitEventsTimeout(*step.timeout);
  else
    glfwWaitEvents();
  session.loop.after_wake(WakeFacts{.woken = g_woken, .input_queued = !g_input.empty(), .slept = glfwGetTime() - now});
}

AppState* session_app(WindowSession& session) { return session.app.get(); }

const FrameLoop& session_frame_loop(const WindowSession& session) { return session.loop; }

void CloseWindow::operator()(WindowSession* session) const {
  // Threads still running may ask for a frame until the last moment; they must find no window.
  session->repaint.disconnect();
  {
    std::lock_guard lock(g_wake_mutex);
    g_window_system_up = false;
  }
  session->app.reset();  // releases the page's textures while the context is current
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
  glfwDestroyWindow(session->window);
  glfwTerminate();
  delete session;
}

std::expected<void, std::string> run_window(const LaunchOptions& options) {
  auto session = open_window(options);
  if (!session) return std::unexpected(std::move(session).error());
  while (draw_frame(**session)) wait_for_events(**session);
  return {};
}

}  // namespace desktop
