// The one application window on GLFW and OpenGL 3, with the toolkit's frame loop.
#include "desktop/app/window.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <csignal>
#include <future>
#include <memory>
#include <vector>

#include "desktop/app/fonts.h"
#include "desktop/app/icon.h"
#include "desktop/app/theme.h"
#include "desktop/data/app_identity.h"

namespace desktop {
namespace {

volatile std::sig_atomic_t g_stop_requested = 0;

void request_stop(int) { g_stop_requested = 1; }

// GLFW reports failures through a callback; the last description is the reason shown.
std::string g_window_error;

void remember_error(int, const char* description) {
  g_window_error = description != nullptr ? description : "unknown error";
}

std::string failure(std::string_view fallback) {
  return g_window_error.empty() ? std::string(fallback) : g_window_error;
}

// The signal only sets a flag; the frame loop wakes often enough to notice it.
constexpr double IDLE_WAKE_SECONDS = 0.25;

ImU32 u32(Rgb c) { return IM_COL32(c.r, c.g, c.b, 255); }

// What the layout keeps from frame to frame.
struct LayoutState {
  float side_width = 330.0f;
};

constexpr ImGuiWindowFlags PANEL_FLAGS = ImGuiWindowFlags_NoTitleBar |
                                         ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                         ImGuiWindowFlags_NoSavedSettings |
                                         ImGuiWindowFlags_NoBringToFrontOnFocus;

// Opens one panel window with its fill, outline and inner margin; the caller ends it.
void begin_panel(const char* id, ImVec2 pos, ImVec2 size, Rgb fill, const Rgb* outline,
                 ImVec2 margin, ImGuiWindowFlags extra) {
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, outline != nullptr ? 1.0f : 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, margin);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, u32(fill));
  ImGui::PushStyleColor(ImGuiCol_Border, u32(outline != nullptr ? *outline : fill));
  ImGui::Begin(id, nullptr, PANEL_FLAGS | extra);
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(3);
}

// The top bar, the resizable side panel and the central area. The pages fill them in.
void draw_layout(LayoutState& layout, const Palette& p) {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const float top_height = std::max(20.0f, ImGui::GetFrameHeight()) + 2 * 9.0f;

  begin_panel("##top", vp->WorkPos, ImVec2(vp->WorkSize.x, top_height), p.panel, &p.border,
              ImVec2(14.0f, 9.0f), ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoScrollbar);
  ImGui::End();

  const float below = vp->WorkSize.y - top_height;
  const float widest = std::max(250.0f, std::min(560.0f, vp->WorkSize.x));
  layout.side_width = std::clamp(layout.side_width, 250.0f, widest);
  ImGui::SetNextWindowSizeConstraints(ImVec2(250.0f, below), ImVec2(widest, below));
  ImGui::SetNextWindowPos(ImVec2(vp->WorkPos.x, vp->WorkPos.y + top_height));
  ImGui::SetNextWindowSize(ImVec2(layout.side_width, below));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(12.0f, 12.0f));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, u32(p.panel));
  ImGui::PushStyleColor(ImGuiCol_Border, u32(p.border));
  ImGui::Begin("##side", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(3);
  layout.side_width = ImGui::GetWindowWidth();  // where the user dragged the edge to
  ImGui::End();

  const float left = vp->WorkPos.x + layout.side_width;
  begin_panel("##central", ImVec2(left, vp->WorkPos.y + top_height),
              ImVec2(std::max(0.0f, vp->WorkSize.x - layout.side_width), below), p.background,
              nullptr, ImVec2(20.0f, 14.0f), ImGuiWindowFlags_NoResize);
  ImGui::End();
}

void install_signal_handlers() {
  struct sigaction action {};
  action.sa_handler = request_stop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace

struct WindowSession {
  GLFWwindow* window = nullptr;
  std::unique_ptr<ImFontAtlas> atlas;  // shared with the toolkit context, which must go first
  FontSet fonts;
  bool dark = true;
  LayoutState layout;
};

namespace {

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

std::expected<WindowHandle, std::string> open_window(const LaunchOptions& options) {
  install_signal_handlers();
  std::future<Prepared> prepared = std::async(std::launch::async, prepare);
  glfwSetErrorCallback(remember_error);
  if (glfwInit() != GLFW_TRUE) return std::unexpected(failure("the window system is unavailable"));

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
    glfwTerminate();
    return std::unexpected(reason);
  }
  glfwSetWindowSizeLimits(window, WINDOW_MIN_WIDTH, WINDOW_MIN_HEIGHT, GLFW_DONT_CARE,
                          GLFW_DONT_CARE);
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
  ImGui_ImplOpenGL3_Init("#version 330 core");

  WindowHandle session(
      new WindowSession{window, std::move(side.atlas), side.fonts, start_dark(options.theme), {}});
  apply_theme(session->dark);
  return session;
}

bool draw_frame(WindowSession& session) {
  if (glfwWindowShouldClose(session.window) != GLFW_FALSE || g_stop_requested != 0) return false;
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  ImGui::NewFrame();
  const Palette p = palette(session.dark);
  draw_layout(session.layout, p);
  ImGui::Render();

  int width = 0, height = 0;
  glfwGetFramebufferSize(session.window, &width, &height);
  glViewport(0, 0, width, height);
  glClearColor(p.background.r / 255.0f, p.background.g / 255.0f, p.background.b / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  glfwSwapBuffers(session.window);
  return true;
}

void wait_for_events() {
  // Sleep until something happens; the timeout only lets a stop request be seen.
  glfwWaitEventsTimeout(IDLE_WAKE_SECONDS);
}

void CloseWindow::operator()(WindowSession* session) const {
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
  while (draw_frame(**session)) wait_for_events();
  return {};
}

}  // namespace desktop
