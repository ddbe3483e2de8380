// Random sequences of window events through the window's input queue into the real pages: fed
// in one burst they must leave the fields, the focus, the page and the answer exactly as the
// same events fed one at a time, with a person's pause after each.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "desktop/app/input_queue.h"
#include "desktop/pages/open_page.h"
#include "desktop/ui/theme.h"
#include "frame_fixture.h"

namespace desktop::frame_test {
namespace {

// How many sequences, and from which seed: fixed, so a failure names a sequence that can be
// run again.
constexpr uint32_t FIRST_SEED = 1;
constexpr int SEQUENCES = 2000;
// Frames of a person's pause after each event of the slow run.
constexpr int PAUSE_FRAMES = 1;

// The open page and its form's texts and target, as one line.
std::string page_line(AppState& app) {
  std::string line = page_key(app);
  if (const CapabilityPage* page = open_page(app)) {
    for (const InputRow& r : page->form.rows) line += " \"" + r.value_text + "\" \"" + r.unit_text + "\"";
    line += " -> " + page->form.target.value_or("(none)");
  }
  return line;
}

// Each compute asked for, as the page and form it was asked with: an answer is a function of
// them, so equal requests make equal answers without waiting for a worker to draw figures.
std::vector<std::string> g_requests;
AppState* g_app = nullptr;
bool note_request(std::function<void()>) {
  g_requests.push_back(page_line(*g_app));
  return true;  // the page stays busy, alike in both runs
}

// What the oracle compares: the open page with every text of its form, the focused widget, the
// texts of the ask box and the search field, and the computes asked for.
struct Observed {
  std::string page;
  std::string ask, search;
  ImGuiID focus = 0;
  std::vector<std::string> requests;
  friend bool operator==(const Observed&, const Observed&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Observed& o) {
    out << "page " << o.page << ", ask \"" << o.ask << "\", search \"" << o.search << "\", focus " << o.focus
        << ", computes:";
    for (const std::string& r : o.requests) out << " [" << r << "]";
    return out;
  }
};

// A short name per event, to print a failing sequence.
std::string name_of(const InputEvent& e) {
  switch (e.kind) {
    case InputEvent::Kind::Character: return "'" + std::string(1, static_cast<char>(e.character)) + "'";
    case InputEvent::Kind::Button: return e.action == GLFW_PRESS ? "b+" : "b-";
    case InputEvent::Kind::Move:
      return "m(" + std::to_string(static_cast<int>(e.x)) + "," + std::to_string(static_cast<int>(e.y)) + ")";
    case InputEvent::Kind::Scroll: return e.y > 0 ? "w+" : "w-";
    case InputEvent::Kind::Key: break;
  }
  return "k" + std::to_string(e.code) +
         (e.action == GLFW_RELEASE  ? "-"
          : e.action == GLFW_REPEAT ? "*"
                                    : "+") +
         (e.mods != 0 ? "^" + std::to_string(e.mods) : "");
}

// Where the sequences click: the page's four fields, the ask box and the search field.
struct Targets {
  std::vector<ImVec2> fields;
  ImVec2 page;  // over the page, for the wheel
};

// Draws sequences of what a person does: characters typed, editing and navigation keys, Ctrl+A,
// Tab and Shift+Tab, Enter and Esc, two keys rolled over (the second pressed before the first is
// released), keys held until the window system repeats them, clicks into fields and wheel turns.
class Sequences {
 public:
  Sequences(uint32_t seed, const Targets& targets) : rng_(seed), targets_(targets) {}

  std::vector<InputEvent> next() {
    events_.clear();
    last_click_ = ImVec2(-100, -100);
    const int steps = 1 + pick(14);
    for (int i = 0; i < steps; ++i) step();
    return events_;
  }

 private:
  static constexpr char TYPED[] = "0123456789.kglbmcx";
  static constexpr int EDITING[] = {GLFW_KEY_BACKSPACE, GLFW_KEY_DELETE, GLFW_KEY_LEFT,
                                    GLFW_KEY_RIGHT,     GLFW_KEY_HOME,   GLFW_KEY_END};

  int pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

  static int key_of(char c) { return c >= 'a' && c <= 'z' ? c - 'a' + GLFW_KEY_A : c; }
  void key(int k, int action, int mods = 0) { events_.push_back(InputEvent::key(k, action, mods)); }
  void character(char c) { events_.push_back(InputEvent::typed(static_cast<unsigned char>(c))); }

  // A key that brings a character, an editing key, or one that moves the focus.
  struct Key {
    int code;
    char c;  // 0 for none
  };
  Key any_key() {
    static constexpr int MOVING[] = {GLFW_KEY_TAB, GLFW_KEY_ENTER, GLFW_KEY_ESCAPE};
    switch (pick(5)) {
      case 0:
      case 1: {
        const char c = TYPED[pick(sizeof(TYPED) - 1)];
        return {key_of(c), c};
      }
      case 2:
      case 3: return {EDITING[pick(std::size(EDITING))], 0};
      default: return {MOVING[pick(std::size(MOVING))], 0};
    }
  }
  void press(const Key& k) {
    key(k.code, GLFW_PRESS);
    if (k.c != 0) character(k.c);
  }
  void tap(int k, int mods = 0) {
    key(k, GLFW_PRESS, mods);
    key(k, GLFW_RELEASE, mods);
  }
  void chord(int modifier, int bit, int k) {
    key(modifier, GLFW_PRESS, 0);
    tap(k, bit);
    key(modifier, GLFW_RELEASE, bit);
  }

  void step() {
    switch (pick(16)) {
      case 0:
      case 1:
      case 2:
      case 3: {  // typing
        const int n = 1 + pick(4);
        for (int i = 0; i < n; ++i) {
          const char c = TYPED[pick(sizeof(TYPED) - 1)];
          press({key_of(c), c});
          key(key_of(c), GLFW_RELEASE);
        }
        break;
      }
      case 4:
      case 5: tap(EDITING[pick(std::size(EDITING))]); break;
      case 6: chord(GLFW_KEY_LEFT_CONTROL, GLFW_MOD_CONTROL, GLFW_KEY_A); break;
      case 7: tap(GLFW_KEY_TAB); break;
      case 8: chord(GLFW_KEY_LEFT_SHIFT, GLFW_MOD_SHIFT, GLFW_KEY_TAB); break;
      case 9: tap(pick(2) == 0 ? GLFW_KEY_ENTER : GLFW_KEY_ESCAPE); break;
      case 10: {  // rollover
        const Key a = any_key();
        Key b = any_key();
        if (b.code == a.code) b = {GLFW_KEY_RIGHT, 0};
        if (b.code == a.code) b = {GLFW_KEY_LEFT, 0};
        press(a);
        press(b);
        key(pick(2) == 0 ? a.code : b.code, GLFW_RELEASE);
        key(events_[events_.size() - 1].code == a.code ? b.code : a.code, GLFW_RELEASE);
        break;
      }
      case 11: {  // held until it repeats
        const Key k = any_key();
        press(k);
        const int repeats = 1 + pick(5);
        for (int i = 0; i < repeats; ++i) {
          key(k.code, GLFW_REPEAT);
          if (k.c != 0) character(k.c);
        }
        key(k.code, GLFW_RELEASE);
        break;
      }
      case 12:
      case 13:
      case 14: {  // a click into a field, somewhere along its text
        const ImVec2 field = targets_.fields[pick(static_cast<int>(targets_.fields.size()))];
        ImVec2 at(field.x - 40 + static_cast<float>(pick(80)), field.y);
        // Two clicks at one place within the toolkit's double-click time make a double click,
        // a gesture of timing rather than order: clicks keep apart.
        if (std::fabs(at.x - last_click_.x) < 10 && std::fabs(at.y - last_click_.y) < 10) at.x += 20;
        last_click_ = at;
        events_.push_back(InputEvent::move(at.x, at.y));
        events_.push_back(InputEvent::button(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS));
        events_.push_back(InputEvent::button(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE));
        break;
      }
      default:
        events_.push_back(InputEvent::move(targets_.page.x, targets_.page.y));
        events_.push_back(InputEvent::scroll(0, pick(2) == 0 ? 1 : -1));
        break;
    }
  }

  std::mt19937 rng_;
  const Targets& targets_;
  std::vector<InputEvent> events_;
  ImVec2 last_click_;
};

class BurstEqualsSlow : public FrameTest {
 protected:
  void TearDown() override {
    app_.reset();  // while the toolkit context lives
    g_app = nullptr;
    FrameTest::TearDown();
  }

  // The body mass index page as it opens, on a toolkit that has seen nothing yet.
  void reset() {
    fresh_context();
    ImGui::GetIO().DisplaySize = ImVec2(1320, 520);
    apply_theme(app_->dark);
    open_capability(*app_, "biomedical_science", "bmed_bmi", false);
    app_->ask_text.clear();
    app_->search_query.clear();
    app_->chosen_hit = 0;
    app_->ask_answer.reset();
    app_->ask_notice.reset();
    app_->focus_input.reset();
    app_->answer_capability.reset();
    app_->focus_search = false;
    frame(*app_);
    settle(*app_);
  }

  // The events of one sequence fed in a burst or slowly. No worker runs, so no answer arrives
  // at a moment that could move what a click hits.
  Observed run(const std::vector<InputEvent>& events, bool burst) {
    reset();
    g_requests.clear();
    if (burst) {
      feed(*app_, events, PAUSE_FRAMES);
    } else {
      for (const InputEvent& e : events) feed(*app_, {e}, PAUSE_FRAMES);
    }
    settle(*app_);
    return Observed{page_line(*app_), app_->ask_text, app_->search_query, ImGui::GetActiveID(), g_requests};
  }

  std::unique_ptr<AppState> app_;
};

TEST_F(BurstEqualsSlow, TwoThousandSeededSequencesLeaveWhatTheSameEventsLeaveOneAtATime) {
  SeenWidgets seen;
  app_ = start();
  app_->start_thread = &note_request;
  g_app = app_.get();
  reset();
  Targets targets;
  for (const char* name : {"value:m", "unit:m", "value:h", "unit:h"}) targets.fields.push_back(seen.centre(name));
  targets.fields.push_back(ASK_BOX);
  targets.fields.push_back(SEARCH_FIELD);
  targets.page = seen.centre("value:h");
  ASSERT_FALSE(HasFailure());

  Sequences sequences(FIRST_SEED, targets);
  int failed = 0;
  for (int n = 0; n < SEQUENCES && failed < 3; ++n) {
    const std::vector<InputEvent> events = sequences.next();
    const Observed slow = run(events, false);
    const Observed burst = run(events, true);
    if (slow == burst) continue;
    ++failed;
    std::string names;
    for (const InputEvent& e : events) names += name_of(e) + " ";
    ADD_FAILURE() << "sequence " << n << ": " << names << "\n  slowly:   " << slow << "\n  at once:  " << burst;
  }
}

}  // namespace
}  // namespace desktop::frame_test
