// Bursts of window events that reach the window within one frame, handed to the toolkit as the
// window's input queue splits them: every character ends in the field it was typed into, as
// when the same keys are typed slowly.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/app/input_queue.h"
#include "frame_fixture.h"

namespace desktop::frame_test {
namespace {

constexpr const char* BMI_QUESTION = "Body mass index: m = 70 kg, h = 1.75 m";

// Events as a person makes them: keys pressed and released, characters, clicks, wheel turns,
// the window's focus lost and gained.
struct Script {
  std::vector<InputEvent> events;

  static int key_of(char c) {
    if (c >= 'a' && c <= 'z') return c - 'a' + GLFW_KEY_A;
    if (c >= ' ' && c <= '`') return c;  // GLFW numbers these keys by their ASCII code
    return GLFW_KEY_UNKNOWN;
  }
  Script& type(std::string_view text) {
    for (char c : text) {
      events.push_back(InputEvent::key(key_of(c), GLFW_PRESS));
      events.push_back(InputEvent::typed(static_cast<unsigned char>(c)));
      events.push_back(InputEvent::key(key_of(c), GLFW_RELEASE));
    }
    return *this;
  }
  Script& key(int key, int times = 1) {
    for (int i = 0; i < times; ++i) {
      events.push_back(InputEvent::key(key, GLFW_PRESS));
      events.push_back(InputEvent::key(key, GLFW_RELEASE));
    }
    return *this;
  }
  // `key` with a modifier held around it.
  Script& chord(int modifier, int mod_bit, int key) {
    events.push_back(InputEvent::key(modifier, GLFW_PRESS));
    events.push_back(InputEvent::key(key, GLFW_PRESS, mod_bit));
    events.push_back(InputEvent::key(key, GLFW_RELEASE, mod_bit));
    events.push_back(InputEvent::key(modifier, GLFW_RELEASE, mod_bit));
    return *this;
  }
  Script& ctrl(int key) { return chord(GLFW_KEY_LEFT_CONTROL, GLFW_MOD_CONTROL, key); }
  Script& shift(int key) { return chord(GLFW_KEY_LEFT_SHIFT, GLFW_MOD_SHIFT, key); }
  Script& shift_tab() { return shift(GLFW_KEY_TAB); }
  // One key event as it comes, however little sense it makes.
  Script& raw(int key, int action, int mods = 0) {
    events.push_back(InputEvent::key(key, action, mods));
    return *this;
  }
  Script& focus(bool gained) {
    events.push_back(InputEvent::focus(gained));
    return *this;
  }
  Script& click(ImVec2 at) {
    events.push_back(InputEvent::move(at.x, at.y));
    events.push_back(InputEvent::button(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS));
    events.push_back(InputEvent::button(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE));
    return *this;
  }
  // Clicks a field and selects its text, so what is typed next replaces it.
  Script& into(ImVec2 at) { return click(at).ctrl(GLFW_KEY_A); }
  Script& wheel(double turns) {
    events.push_back(InputEvent::scroll(0, turns));
    return *this;
  }
  // Keys pressed one over the other, then released in the order pressed.
  Script& rolled(std::initializer_list<int> keys) {
    for (int k : keys) events.push_back(InputEvent::key(k, GLFW_PRESS));
    for (int k : keys) events.push_back(InputEvent::key(k, GLFW_RELEASE));
    return *this;
  }
  // A key held down until the window system has repeated it `repeats` times.
  Script& held_key(int key, int repeats) {
    events.push_back(InputEvent::key(key, GLFW_PRESS));
    for (int i = 0; i < repeats; ++i) events.push_back(InputEvent::key(key, GLFW_REPEAT));
    events.push_back(InputEvent::key(key, GLFW_RELEASE));
    return *this;
  }
  // A typing key held down: the window system repeats it, 30 times here.
  Script& held(char c, int repeats) {
    events.push_back(InputEvent::key(key_of(c), GLFW_PRESS));
    events.push_back(InputEvent::typed(static_cast<unsigned char>(c)));
    for (int i = 0; i < repeats; ++i) {
      events.push_back(InputEvent::key(key_of(c), GLFW_REPEAT));
      events.push_back(InputEvent::typed(static_cast<unsigned char>(c)));
    }
    events.push_back(InputEvent::key(key_of(c), GLFW_RELEASE));
    return *this;
  }
};

// Where the body mass index page has its fields.
struct BmiFields {
  ImVec2 m, m_unit, h, h_unit;
};

// The four texts of the body mass index form.
struct BmiTexts {
  std::string m, m_unit, h, h_unit;
  friend bool operator==(const BmiTexts&, const BmiTexts&) = default;
  friend std::ostream& operator<<(std::ostream& out, const BmiTexts& t) {
    return out << "m=\"" << t.m << "\" " << t.m_unit << ", h=\"" << t.h << "\" " << t.h_unit;
  }
};

class TypingOrder : public FrameTest {
 protected:
  void TearDown() override {
    app_.reset();  // while the toolkit context lives
    FrameTest::TearDown();
  }

  // The page of the question computed, then `script` in one burst or each event on its own
  // frames; the form's texts afterwards, and whether the keys computed again.
  BmiTexts run(const std::function<Script(const BmiFields&)>& script, bool burst, bool* computed = nullptr) {
    SeenWidgets seen;
    fresh(LaunchOptions{.ask = BMI_QUESTION});
    EXPECT_TRUE(wait_until_idle(*app_));
    settle(*app_);
    const BmiFields at{seen.centre("value:m"), seen.centre("unit:m"), seen.centre("value:h"), seen.centre("unit:h")};
    const uint64_t before = app_->request_counter;
    const Script s = script(at);
    if (burst) {
      feed(*app_, s.events, 3);
    } else {
      for (const InputEvent& e : s.events) feed(*app_, {e}, 3);
    }
    EXPECT_TRUE(wait_until_idle(*app_));
    if (computed != nullptr) *computed = app_->request_counter > before;
    return texts();
  }

  // A new application on the test's context, no widget focused: a field left active would
  // hand its text to the next application's field of the same name.
  void fresh(LaunchOptions options = {}) {
    ImGui::ClearActiveID();
    app_ = start(std::move(options));
    frame(*app_);
  }

  BmiTexts texts() {
    BmiTexts t;
    for (const InputRow& r : open_page(*app_)->form.rows) {
      if (r.symbol == "m") t = BmiTexts{r.value_text, r.unit_text, t.h, t.h_unit};
      if (r.symbol == "h") t = BmiTexts{t.m, t.m_unit, r.value_text, r.unit_text};
    }
    return t;
  }

  std::unique_ptr<AppState> app_;
};

TEST_F(TypingOrder, EveryCharacterEndsInTheFieldItWasTypedIntoAtAnySpeed) {
  const std::string pasted(5000, '7');
  struct Case {
    const char* what;
    std::function<Script(const BmiFields&)> script;
    BmiTexts expected;
    bool computes;
    // Where the burst leaves other texts than typing slowly: a held key's repeats that wait
    // behind its release act not.
    std::optional<BmiTexts> in_one_burst = std::nullopt;
  };
  const Case cases[] = {
      {"two Backspaces",
       [](const BmiFields& f) { return Script().into(f.m).type("123").key(GLFW_KEY_BACKSPACE, 2); },
       {"1", "kg", "1.75", "m"},
       false},
      {"Left and Backspace rolled over",
       [](const BmiFields& f) {
         return Script().into(f.m).type("123").rolled({GLFW_KEY_LEFT, GLFW_KEY_BACKSPACE});
       },
       {"13", "kg", "1.75", "m"},
       false},
      {"Left, Left, Backspace",
       [](const BmiFields& f) { return Script().into(f.m).type("123").key(GLFW_KEY_LEFT, 2).key(GLFW_KEY_BACKSPACE); },
       {"23", "kg", "1.75", "m"},
       false},
      {"Backspace, Backspace, Left, Left, then a character",
       [](const BmiFields& f) {
         return Script().into(f.m).type("123").key(GLFW_KEY_BACKSPACE, 2).key(GLFW_KEY_LEFT, 2).type("x");
       },
       {"x1", "kg", "1.75", "m"},
       false},
      {"three keys rolled over",
       [](const BmiFields& f) {
         return Script().into(f.m).type("123").rolled({GLFW_KEY_HOME, GLFW_KEY_DELETE, GLFW_KEY_END}).type("x");
       },
       {"23x", "kg", "1.75", "m"},
       false},
      {"Shift+Left, then a character",
       [](const BmiFields& f) { return Script().into(f.m).type("12").shift(GLFW_KEY_LEFT).type("x"); },
       {"1x", "kg", "1.75", "m"},
       false},
      {"Ctrl+Left, then a character",
       [](const BmiFields& f) { return Script().into(f.m).type("12 34").ctrl(GLFW_KEY_LEFT).type("x"); },
       {"12 x34", "kg", "1.75", "m"},
       false},
      {"Shift let go while Left repeats, then a character (at once, the repeats with Shift act as one)",
       [](const BmiFields& f) {
         return Script()
             .into(f.m)
             .type("abcdef")
             .raw(GLFW_KEY_LEFT_SHIFT, GLFW_PRESS)
             .raw(GLFW_KEY_LEFT, GLFW_PRESS, GLFW_MOD_SHIFT)
             .raw(GLFW_KEY_LEFT, GLFW_REPEAT, GLFW_MOD_SHIFT)
             .raw(GLFW_KEY_LEFT, GLFW_REPEAT, GLFW_MOD_SHIFT)
             .raw(GLFW_KEY_LEFT_SHIFT, GLFW_RELEASE, GLFW_MOD_SHIFT)
             .raw(GLFW_KEY_LEFT, GLFW_REPEAT)
             .raw(GLFW_KEY_LEFT, GLFW_REPEAT)
             .raw(GLFW_KEY_LEFT, GLFW_RELEASE)
             .type("x");
       },
       {"abxcdef", "kg", "1.75", "m"},
       false,
       BmiTexts{"abcdxef", "kg", "1.75", "m"}},
      {"BackSpace, the focus lost (the window system then releases BackSpace) and back, then a character",
       [](const BmiFields& f) {
         return Script()
             .into(f.m)
             .type("123")
             .raw(GLFW_KEY_BACKSPACE, GLFW_PRESS)
             .focus(false)
             .raw(GLFW_KEY_BACKSPACE, GLFW_RELEASE)
             .focus(true)
             .type("x");
       },
       {"12x", "kg", "1.75", "m"},
       false},
      {"repeats and releases of keys never pressed",
       [](const BmiFields& f) {
         return Script()
             .into(f.m)
             .type("123")
             .raw(GLFW_KEY_BACKSPACE, GLFW_REPEAT)
             .raw(GLFW_KEY_BACKSPACE, GLFW_RELEASE)
             .raw(GLFW_KEY_LEFT, GLFW_REPEAT)
             .raw(GLFW_KEY_DELETE, GLFW_RELEASE)
             .raw(GLFW_KEY_TAB, GLFW_REPEAT)
             .type("x");
       },
       {"123x", "kg", "1.75", "m"},
       false},
      {"a gain of the focus without a loss, two losses and a Shift released that was never pressed",
       [](const BmiFields& f) {
         return Script()
             .into(f.m)
             .type("123")
             .focus(true)
             .focus(false)
             .focus(false)
             .raw(GLFW_KEY_LEFT_SHIFT, GLFW_RELEASE, GLFW_MOD_SHIFT)
             .type("x");
       },
       {"123x", "kg", "1.75", "m"},
       false},
      {"repeats after the release",
       [](const BmiFields& f) {
         return Script()
             .into(f.m)
             .type("123")
             .key(GLFW_KEY_BACKSPACE)
             .raw(GLFW_KEY_BACKSPACE, GLFW_REPEAT)
             .raw(GLFW_KEY_BACKSPACE, GLFW_REPEAT)
             .key(GLFW_KEY_LEFT)
             .raw(GLFW_KEY_LEFT, GLFW_REPEAT)
             .type("x");
       },
       {"1x2", "kg", "1.75", "m"},
       false},
      {"two Tabs",
       [](const BmiFields& f) { return Script().into(f.m).type("81").key(GLFW_KEY_TAB, 2).type("1.9"); },
       {"81", "kg", "1.9", "m"},
       false},
      {"two Tabs and Enter",
       [](const BmiFields& f) {
         return Script().into(f.m).type("81").key(GLFW_KEY_TAB, 2).type("1.9").key(GLFW_KEY_ENTER);
       },
       {"81", "kg", "1.9", "m"},
       true},
      {"Tab into the unit",
       [](const BmiFields& f) {
         return Script().into(f.m).type("160").key(GLFW_KEY_TAB).type("lb").key(GLFW_KEY_TAB).type("1.8");
       },
       {"160", "lb", "1.8", "m"},
       false},
      {"Shift+Tab back",
       [](const BmiFields& f) { return Script().into(f.h).type("1.8").shift_tab().shift_tab().type("90"); },
       {"90", "kg", "1.8", "m"},
       false},
      {"a click between, and the wheel",
       [](const BmiFields& f) { return Script().into(f.m).type("6").wheel(1).into(f.h).type("2").wheel(1); },
       {"6", "kg", "2", "m"},
       false},
      {"Enter gives the focus up",
       [](const BmiFields& f) { return Script().into(f.m).type("5").key(GLFW_KEY_ENTER).type("7"); },
       {"5", "kg", "1.75", "m"},
       true},
      {"100 Tabs",
       [](const BmiFields& f) { return Script().into(f.m).type("1").key(GLFW_KEY_TAB, 100).type("2"); },
       {"2", "kg", "1.75", "m"},
       false},
      {"a held key",
       [](const BmiFields& f) { return Script().into(f.h).held('9', 30).key(GLFW_KEY_TAB).type("cm"); },
       {"70", "kg", std::string(31, '9'), "cm"},
       false},
      {"a paste of 5,000 characters, then Tab",
       [](const BmiFields& f) { return Script().into(f.m).ctrl(GLFW_KEY_V).key(GLFW_KEY_TAB, 2).type("1.9"); },
       {pasted, "kg", "1.9", "m"},
       false},
      {"Backspace held for a second over a paste of 5,000 characters (at once, its repeats wait behind its release)",
       [](const BmiFields& f) {
         return Script().into(f.m).ctrl(GLFW_KEY_V).held_key(GLFW_KEY_BACKSPACE, 30).key(GLFW_KEY_TAB, 2).type("1.9");
       },
       {std::string(4969, '7'), "kg", "1.9", "m"},
       false,
       BmiTexts{std::string(4999, '7'), "kg", "1.9", "m"}},
  };
  for (const Case& c : cases) {
    for (const bool burst : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (burst ? ", in one frame" : ", slowly"));
      ImGui::SetClipboardText(pasted.c_str());
      bool computed = false;
      EXPECT_EQ(run(c.script, burst, &computed), burst && c.in_one_burst ? *c.in_one_burst : c.expected);
      EXPECT_EQ(computed, c.computes);
    }
  }
}

TEST_F(TypingOrder, WhatFollowsCtrlKOrAQuestionGoesWhereTheFocusWent) {
  for (const bool burst : {false, true}) {
    SCOPED_TRACE(burst ? "in one frame" : "slowly");
    auto send = [&](AppState& app, const Script& s) {
      if (burst) {
        feed(app, s.events, 3);
      } else {
        for (const InputEvent& e : s.events) feed(app, {e}, 3);
      }
    };
    // The ask box, drawn before the search field, keeps what was typed before Ctrl+K.
    fresh();
    send(*app_, Script().click(ASK_BOX).type("x").ctrl(GLFW_KEY_K).type("bmi"));
    EXPECT_EQ(app_->ask_text, "x");
    EXPECT_EQ(app_->search_query, "bmi");

    // A question with a value missing opens its page with that input focused, which takes what
    // is typed after Enter; the next Enter computes.
    fresh();
    send(
        *app_,
        Script().click(ASK_BOX).type("Body mass index: m = 70 kg").key(GLFW_KEY_ENTER).type("1.8").key(GLFW_KEY_ENTER));
    ASSERT_EQ(page_key(*app_), "bmed_bmi");
    ASSERT_TRUE(wait_until_idle(*app_));
    BmiTexts t = texts();
    EXPECT_EQ(t, (BmiTexts{"70", "kg", "1.8", "m"}));
    ASSERT_TRUE(open_page(*app_)->result.has_value());
    EXPECT_TRUE(open_page(*app_)->result->solved) << open_page(*app_)->result->message;
  }
}

}  // namespace
}  // namespace desktop::frame_test
