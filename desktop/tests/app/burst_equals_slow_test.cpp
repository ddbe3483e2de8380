// Random sequences of window events through the window's input queue into the real pages: fed
// in one burst they must leave the fields, the focus, the page and the answer exactly as the
// same events fed one at a time, with a person's pause after each, but for the repeats of a
// held key that a burst takes as one.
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
// What the clipboard holds when each run starts, for Ctrl+V to paste.
constexpr const char* CLIPBOARD = "6.5";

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
// texts of the ask box, the search field and the clipboard, and the computes asked for.
struct Observed {
  std::string page;
  std::string ask, search, clipboard;
  ImGuiID focus = 0;
  std::vector<std::string> requests;
  friend bool operator==(const Observed&, const Observed&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Observed& o) {
    out << "page " << o.page << ", ask \"" << o.ask << "\", search \"" << o.search << "\", clipboard \"" << o.clipboard
        << "\", focus " << o.focus << ", computes:";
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
    case InputEvent::Kind::Focus: return e.action != 0 ? "F+" : "F-";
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

// What a sequence sends, and what typing it slowly sends. In a burst the repeats of a held key
// all wait at once, and a held key's repeats that wait together with the same modifiers act as
// the newest alone, or not at all when its release waits behind them: so the slow events hold
// a repeat only where the next event is not another of its key (a character, another key, a
// modifier changed, the focus lost) or where its modifiers changed since the key's last event.
// A typing key's repeats bring characters and act each one, at any speed.
struct Sequence {
  std::vector<InputEvent> burst;
  std::vector<InputEvent> slow;
};

// Draws sequences of what a person does: characters typed, editing and navigation keys, Ctrl
// with A, C, V, X, arrows, BackSpace and Delete, Shift with arrows, Home and End, Tab and
// Shift+Tab, Enter and Esc, two keys rolled over (the second pressed before the first is
// released), keys held until the window system repeats them (alone, under Shift, or until
// another key is pressed over them; with Shift or Ctrl pressed or let go between the repeats,
// or the focus lost while they are held), the window's focus lost and gained (also a gain
// alone, or two losses), clicks into fields and wheel turns.
class Sequences {
 public:
  Sequences(uint32_t seed, const Targets& targets) : rng_(seed), targets_(targets) {}

  Sequence next() {
    sequence_ = {};
    last_click_ = ImVec2(-100, -100);
    const int steps = 1 + pick(14);
    for (int i = 0; i < steps; ++i) step();
    return sequence_;
  }

 private:
  static constexpr char TYPED[] = "0123456789.kglbmcx";
  static constexpr int EDITING[] = {GLFW_KEY_BACKSPACE, GLFW_KEY_DELETE, GLFW_KEY_LEFT,
                                    GLFW_KEY_RIGHT,     GLFW_KEY_HOME,   GLFW_KEY_END};
  static constexpr int WITH_CTRL[] = {GLFW_KEY_A,    GLFW_KEY_C,     GLFW_KEY_V,         GLFW_KEY_X,
                                      GLFW_KEY_LEFT, GLFW_KEY_RIGHT, GLFW_KEY_BACKSPACE, GLFW_KEY_DELETE};
  static constexpr int WITH_SHIFT[] = {GLFW_KEY_LEFT, GLFW_KEY_RIGHT, GLFW_KEY_UP,
                                       GLFW_KEY_DOWN, GLFW_KEY_HOME,  GLFW_KEY_END};

  int pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  template <size_t N>
  int any_of(const int (&keys)[N]) {
    return keys[pick(static_cast<int>(N))];
  }

  static int key_of(char c) { return c >= 'a' && c <= 'z' ? c - 'a' + GLFW_KEY_A : c; }
  // An event sent and typed slowly alike, or sent only.
  void send(const InputEvent& e, bool slow_too = true) {
    sequence_.burst.push_back(e);
    if (slow_too) sequence_.slow.push_back(e);
  }
  void key(int k, int action, int mods = 0) { send(InputEvent::key(k, action, mods)); }
  void character(char c) { send(InputEvent::typed(static_cast<unsigned char>(c))); }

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
      case 3: return {any_of(EDITING), 0};
      default: return {any_of(MOVING), 0};
    }
  }
  void press(const Key& k, int mods = 0) {
    key(k.code, GLFW_PRESS, mods);
    if (k.c != 0) character(k.c);
  }
  void tap(int k, int mods = 0) {
    key(k, GLFW_PRESS, mods);
    key(k, GLFW_RELEASE, mods);
  }
  // A modifier held over one or two keys.
  template <size_t N>
  void chord(int modifier, int bit, const int (&keys)[N]) {
    key(modifier, GLFW_PRESS, 0);
    for (int n = 1 + pick(2); n > 0; --n) tap(any_of(keys), bit);
    key(modifier, GLFW_RELEASE, bit);
  }
  // The character a typing key brings under `mods` on a US layout: none under Ctrl.
  static char brought(char c, int mods) {
    if (c == 0 || (mods & GLFW_MOD_CONTROL) != 0) return 0;
    if ((mods & GLFW_MOD_SHIFT) == 0) return c;
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if (c >= '0' && c <= '9') return ")!@#$%^&*("[c - '0'];
    return c == '.' ? '>' : c;
  }

  // `k` held until the window system has repeated it, then released (`over` false) or left
  // when another key is pressed over it, which ends its repeats. Between its repeats Shift or
  // Ctrl may be pressed or let go, and the window may lose the focus: the window system then
  // releases every key held, the repeats end, and the focus comes back.
  void hold(const Key& k, int mods, bool over) {
    std::vector<InputEvent> plan;
    auto key_event = [&](const Key& key, int action) {
      plan.push_back(InputEvent::key(key.code, action, mods));
      if (const char c = brought(key.c, mods); c != 0 && action != GLFW_RELEASE)
        plan.push_back(InputEvent::typed(static_cast<unsigned char>(c)));
    };
    const int held_before = mods;
    auto modifier = [&](int code, int bit) {
      plan.push_back(InputEvent::key(code, (mods & bit) != 0 ? GLFW_RELEASE : GLFW_PRESS, mods));
      mods ^= bit;
    };
    key_event(k, GLFW_PRESS);
    bool lost = false;
    for (int i = 1 + pick(5); i > 0 && !lost; --i) {
      switch (pick(10)) {
        case 0: modifier(GLFW_KEY_LEFT_SHIFT, GLFW_MOD_SHIFT); break;
        case 1: modifier(GLFW_KEY_LEFT_CONTROL, GLFW_MOD_CONTROL); break;
        case 2:
          lost = true;
          plan.push_back(InputEvent::focus(false));
          plan.push_back(InputEvent::key(k.code, GLFW_RELEASE, 0));
          if ((mods & GLFW_MOD_SHIFT) != 0) plan.push_back(InputEvent::key(GLFW_KEY_LEFT_SHIFT, GLFW_RELEASE, 0));
          if ((mods & GLFW_MOD_CONTROL) != 0) plan.push_back(InputEvent::key(GLFW_KEY_LEFT_CONTROL, GLFW_RELEASE, 0));
          plan.push_back(InputEvent::focus(true));
          break;
        default: break;
      }
      if (!lost) key_event(k, GLFW_REPEAT);
    }
    if (!lost) {
      if (over) {
        Key other = any_key();
        if (other.code == k.code) other = {k.code == GLFW_KEY_RIGHT ? GLFW_KEY_LEFT : GLFW_KEY_RIGHT, 0};
        key_event(other, GLFW_PRESS);
        key_event(other, GLFW_RELEASE);
      }
      key_event(k, GLFW_RELEASE);
      // Modifiers pressed during the hold are let go; one held before is the caller's.
      if ((mods & ~held_before & GLFW_MOD_SHIFT) != 0) modifier(GLFW_KEY_LEFT_SHIFT, GLFW_MOD_SHIFT);
      if ((mods & ~held_before & GLFW_MOD_CONTROL) != 0) modifier(GLFW_KEY_LEFT_CONTROL, GLFW_MOD_CONTROL);
    }
    // A repeat acts slowly where it acts in a burst: when it goes with other modifiers than the
    // key's last event, or when the next event but pointer moves is not another of that key.
    int last_mods = -1;
    for (size_t i = 0; i < plan.size(); ++i) {
      const InputEvent& e = plan[i];
      const bool of_k = e.kind == InputEvent::Kind::Key && e.code == k.code;
      bool acts = true;
      if (of_k && e.action == GLFW_REPEAT && e.mods == last_mods) {
        size_t next = i + 1;
        while (next < plan.size() && plan[next].kind == InputEvent::Kind::Move) ++next;
        acts = next == plan.size() || plan[next].kind != InputEvent::Kind::Key || plan[next].code != k.code;
      }
      if (of_k) last_mods = e.mods;
      send(e, acts);
    }
  }

  // The window losing and getting back the focus, also as no window system reports it: a gain
  // without a loss, two losses in a row.
  void focus_change() {
    switch (pick(3)) {
      case 0: send(InputEvent::focus(true)); break;
      case 1: send(InputEvent::focus(false)); [[fallthrough]];
      default:
        send(InputEvent::focus(false));
        send(InputEvent::focus(true));
        break;
    }
  }

  void step() {
    switch (pick(19)) {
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
      case 5: tap(any_of(EDITING)); break;
      case 6: chord(GLFW_KEY_LEFT_CONTROL, GLFW_MOD_CONTROL, WITH_CTRL); break;
      case 7: chord(GLFW_KEY_LEFT_SHIFT, GLFW_MOD_SHIFT, WITH_SHIFT); break;
      case 8: tap(GLFW_KEY_TAB); break;
      case 9: {
        static constexpr int TAB[] = {GLFW_KEY_TAB};
        chord(GLFW_KEY_LEFT_SHIFT, GLFW_MOD_SHIFT, TAB);
        break;
      }
      case 10: tap(pick(2) == 0 ? GLFW_KEY_ENTER : GLFW_KEY_ESCAPE); break;
      case 11: {  // rollover
        const Key a = any_key();
        Key b = any_key();
        if (b.code == a.code) b = {GLFW_KEY_RIGHT, 0};
        if (b.code == a.code) b = {GLFW_KEY_LEFT, 0};
        press(a);
        press(b);
        const int first = pick(2) == 0 ? a.code : b.code;
        key(first, GLFW_RELEASE);
        key(first == a.code ? b.code : a.code, GLFW_RELEASE);
        break;
      }
      case 12: hold(any_key(), 0, pick(2) == 0); break;
      case 13: {  // an arrow held under Shift, which selects as it goes
        key(GLFW_KEY_LEFT_SHIFT, GLFW_PRESS, 0);
        hold({any_of(WITH_SHIFT), 0}, GLFW_MOD_SHIFT, false);
        key(GLFW_KEY_LEFT_SHIFT, GLFW_RELEASE, GLFW_MOD_SHIFT);
        break;
      }
      case 14:
      case 15:
      case 16: {  // a click into a field, somewhere along its text
        const ImVec2 field = targets_.fields[pick(static_cast<int>(targets_.fields.size()))];
        ImVec2 at(field.x - 40 + static_cast<float>(pick(80)), field.y);
        // Two clicks at one place within the toolkit's double-click time make a double click,
        // a gesture of timing rather than order: clicks keep apart.
        if (std::fabs(at.x - last_click_.x) < 10 && std::fabs(at.y - last_click_.y) < 10) at.x += 20;
        last_click_ = at;
        send(InputEvent::move(at.x, at.y));
        send(InputEvent::button(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS));
        send(InputEvent::button(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE));
        break;
      }
      case 17: focus_change(); break;
      default:
        send(InputEvent::move(targets_.page.x, targets_.page.y));
        send(InputEvent::scroll(0, pick(2) == 0 ? 1 : -1));
        break;
    }
  }

  std::mt19937 rng_;
  const Targets& targets_;
  Sequence sequence_;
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
    ImGui::SetClipboardText(CLIPBOARD);
    frame(*app_);
    settle(*app_);
  }

  // The events of one sequence fed in a burst or slowly. No worker runs, so no answer arrives
  // at a moment that could move what a click hits.
  Observed run(const Sequence& sequence, bool burst) {
    reset();
    g_requests.clear();
    if (burst) {
      feed(*app_, sequence.burst, PAUSE_FRAMES);
    } else {
      for (const InputEvent& e : sequence.slow) feed(*app_, {e}, PAUSE_FRAMES);
    }
    settle(*app_);
    const char* clipboard = ImGui::GetClipboardText();
    return Observed{page_line(*app_),           app_->ask_text,       app_->search_query,
                    clipboard ? clipboard : "", ImGui::GetActiveID(), g_requests};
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
    const Sequence sequence = sequences.next();
    const Observed slow = run(sequence, false);
    const Observed burst = run(sequence, true);
    if (slow == burst) continue;
    ++failed;
    std::string names;
    for (const InputEvent& e : sequence.burst) names += name_of(e) + " ";
    ADD_FAILURE() << "sequence " << n << ": " << names << "\n  slowly:   " << slow << "\n  at once:  " << burst;
  }
}

}  // namespace
}  // namespace desktop::frame_test
