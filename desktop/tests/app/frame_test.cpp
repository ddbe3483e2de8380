// The window's frames in a windowless toolkit context: typed questions, the search field's
// keys, the compute keys, replies applied or dropped, and what the command line opens.
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <cfloat>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "desktop/app/create_app.h"
#include "desktop/pages/open_page.h"
#include "desktop/pages/overview.h"
#include "desktop/pages/top_bar.h"
#include "desktop/search/search_hits.h"
#include "frame_fixture.h"

namespace desktop::frame_test {
namespace {

constexpr const char* BMI_QUESTION = "Body mass index: m = 70 kg, h = 1.75 m";

const InputRow* row(const CapabilityPage& page, std::string_view symbol) {
  for (const InputRow& r : page.form.rows)
    if (r.symbol == symbol) return &r;
  return nullptr;
}

Computed reply_numbered(uint64_t request, std::string outcome = "SOLVED") {
  Computed c;
  c.result.outcome = std::move(outcome);
  c.result.solved = c.result.outcome == "SOLVED";
  c.request = request;
  return c;
}

RenderedFigure figure(std::string slug) {
  RenderedFigure f;
  f.slug = std::move(slug);
  f.svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><rect width="20" height="10"/></svg>)";
  f.image = std::make_shared<const FigureImage>(FigureImage{std::vector<uint8_t>(16, 9), 2, 2});
  return f;
}

TEST_F(FrameTest, AQuestionTypedInTheAskBoxAndEnterOpensItsPageComputed) {
  auto app = start();
  frame(*app);
  click(*app, ASK_BOX);
  type(*app, BMI_QUESTION);
  EXPECT_EQ(app->ask_text, BMI_QUESTION);
  EXPECT_EQ(page_key(*app), "");

  // Enter held down for a second: the field gives up the focus on the first press and the
  // question is asked once; the repeats that follow start no further compute.
  ImGuiIO& io = ImGui::GetIO();
  io.KeysDown[KEY_ENTER] = true;
  frame(*app);
  ASSERT_EQ(page_key(*app), "bmed_bmi");
  ASSERT_TRUE(app->ask_answer.has_value());
  EXPECT_EQ(app->ask_answer->hit.key, "bmed_bmi");
  EXPECT_FALSE(app->ask_notice.has_value());
  EXPECT_EQ(app->answer_capability, (CapabilityRef{"biomedical_science", "bmed_bmi"}));
  const CapabilityPage& page = *open_page(*app);
  ASSERT_NE(row(page, "m"), nullptr);
  EXPECT_EQ(row(page, "m")->value_text, "70");
  EXPECT_EQ(row(page, "m")->unit_text, "kg");
  EXPECT_EQ(row(page, "h")->value_text, "1.75");
  EXPECT_EQ(row(page, "h")->unit_text, "m");
  EXPECT_TRUE(page.busy);
  EXPECT_EQ(app->request_counter, 1u);
  for (int i = 0; i < 60; ++i) frame(*app);
  io.KeysDown[KEY_ENTER] = false;
  frame(*app);
  EXPECT_EQ(app->request_counter, 1u);

  ASSERT_TRUE(wait_until_idle(*app));
  ASSERT_TRUE(open_page(*app)->result.has_value());
  EXPECT_EQ(open_page(*app)->result->outcome, "SOLVED");
  EXPECT_EQ(app->ask_text, BMI_QUESTION);  // left as typed
}

TEST_F(FrameTest, ABlankQuestionAsksNothingAndAQuestionNotReadShowsTheNotice) {
  auto app = start();
  frame(*app);
  click(*app, ASK_BOX);
  type(*app, "   ");
  press(*app, KEY_ENTER);
  EXPECT_FALSE(app->ask_answer.has_value());
  EXPECT_FALSE(app->ask_notice.has_value());

  click(*app, ASK_BOX);
  type(*app, "zzqx wibble");
  press(*app, KEY_ENTER);
  ASSERT_TRUE(app->ask_notice.has_value());
  EXPECT_FALSE(app->ask_notice->message.empty());
  EXPECT_TRUE(std::holds_alternative<HomeView>(app->view));

  // The product word leads home and forgets an answer, but a notice stays.
  open_capability(*app, "biomedical_science", "bmed_bmi", false);
  frame(*app);
  click(*app, PRODUCT_WORD);
  EXPECT_TRUE(std::holds_alternative<HomeView>(app->view));
  EXPECT_TRUE(app->ask_notice.has_value());
}

TEST_F(FrameTest, TheTopBarSwitchesTheThemeAndOpensAbout) {
  auto app = start(LaunchOptions{.theme = "dark"});
  frame(*app);
  click(*app, THEME_SWITCH);
  EXPECT_FALSE(app->dark);
  EXPECT_EQ(ImGui::GetStyle().Colors[ImGuiCol_WindowBg].x, 0xf5 / 255.0f);  // the light theme's
  click(*app, THEME_SWITCH);
  EXPECT_TRUE(app->dark);

  click(*app, ABOUT_BUTTON);
  EXPECT_TRUE(app->about_open);
  click(*app, ABOUT_BUTTON);  // pressed again while open: stays open
  EXPECT_TRUE(app->about_open);
  EXPECT_NE(ImGui::FindWindowByName("About ORVANE Biomedical Science"), nullptr);
}

TEST_F(FrameTest, EscClosesTheAboutWindowAndGivesTheFocusBack) {
  auto app = start();
  frame(*app);
  press(*app, KEY_K, true);
  type(*app, "kappa");

  click(*app, ABOUT_BUTTON);
  ASSERT_TRUE(app->about_open);
  ImGuiWindow* about = ImGui::FindWindowByName("About ORVANE Biomedical Science");
  ASSERT_NE(about, nullptr);
  ImGuiContext& g = *GImGui;
  ASSERT_EQ(g.NavWindow, about);  // taken from the top bar, whose button opened it
  press(*app, KEY_ESCAPE);
  EXPECT_FALSE(app->about_open);
  EXPECT_FALSE(about->Active);
  EXPECT_EQ(g.NavWindow, ImGui::FindWindowByName("##top"));
  EXPECT_EQ(app->search_query, "kappa");

  press(*app, KEY_ESCAPE);  // with the window closed: nothing
  EXPECT_FALSE(app->about_open);
}

// A field holding what was typed since it took the focus takes Esc first and takes the typing
// back; then Esc closes About. A field holding nothing typed leaves the first Esc to About.
TEST_F(FrameTest, EscClosesAboutUnlessTheFocusedFieldHoldsTypedText) {
  SeenWidgets seen;
  struct Case {
    const char* what;
    std::function<void(AppState&)> focus;  // with About open
    int escapes;                           // that close About
    std::function<std::string(AppState&)> text;
    const char* text_after;
  };
  auto mass = [](AppState& app) { return open_page(app)->form.rows.front().value_text; };
  auto query = [](AppState& app) { return app.search_query; };
  auto asked = [](AppState& app) { return app.ask_text; };
  const Case cases[] = {
      {"the search field after Ctrl+K", [&](AppState& app) { press(app, KEY_K, true); }, 1, query, "kappa"},
      {"the search field clicked into", [&](AppState& app) { click(app, SEARCH_FIELD); }, 1, query, "kappa"},
      {"the search field typed into",
       [&](AppState& app) {
         press(app, KEY_K, true);
         type(app, "beta");
       },
       2, query, ""},
      {"the ask box typed into",
       [&](AppState& app) {
         click(app, ASK_BOX);
         type(app, "bmi");
       },
       2, asked, "x"},
      {"m typed into",
       [&](AppState& app) {
         click(app, seen.centre("value:m"));
         type(app, "5");
       },
       2, mass, "70"},
      {"m clicked into", [&](AppState& app) { click(app, seen.centre("value:m")); }, 1, mass, "70"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_context();
    ImGui::GetIO().DisplaySize = ImVec2(2400, 860);  // About, in the middle, covers no field
    auto app = start();
    open_capability(*app, "biomedical_science", "bmed_bmi", false);
    app->search_query = "kappa";
    app->ask_text = "x";
    frame(*app);
    app->about_open = true;
    settle(*app);
    c.focus(*app);
    ASSERT_NE(ImGui::GetActiveID(), 0u);
    for (int n = 1; n < c.escapes; ++n) {
      press(*app, KEY_ESCAPE);
      EXPECT_TRUE(app->about_open) << "closed by Esc " << n;
    }
    press(*app, KEY_ESCAPE);
    EXPECT_FALSE(app->about_open);
    EXPECT_EQ(c.text(*app), c.text_after);
  }
}

TEST_F(FrameTest, CtrlKPutsTheTypingIntoTheSearchFieldFromAnywhere) {
  auto app = start();
  frame(*app);
  press(*app, KEY_K, true);
  type(*app, "bmi");
  EXPECT_EQ(app->search_query, "bmi");

  // Taking the focus again selects the query, so typing starts a new one: from another field,
  // from the search field itself, and once the search field has given the focus up.
  click(*app, ASK_BOX);
  type(*app, "x");
  press(*app, KEY_K, true);
  type(*app, "y");
  EXPECT_EQ(app->ask_text, "x");
  EXPECT_EQ(app->search_query, "y");
  EXPECT_FALSE(app->focus_search);
  type(*app, "kaplan");
  press(*app, KEY_K, true);
  type(*app, "hounsfield");
  EXPECT_EQ(app->search_query, "hounsfield");
  click(*app, TOP_BAR_GAP);
  ASSERT_EQ(ImGui::GetActiveID(), 0u);
  press(*app, KEY_K, true);
  type(*app, "kaplan");
  EXPECT_EQ(app->search_query, "kaplan");

  // Esc still empties the selected query.
  press(*app, KEY_K, true);
  press(*app, KEY_ESCAPE);
  EXPECT_EQ(app->search_query, "");
  type(*app, "z");
  EXPECT_EQ(app->search_query, "z");
}

TEST_F(FrameTest, UpDownAndEnterInTheHitListOpenTheChosenHitComputed) {
  auto app = start();
  frame(*app);
  press(*app, KEY_K, true);
  type(*app, "sir epidemic");
  const std::vector<SearchHit> hits = search_hits(app->search_query, 60);
  ASSERT_GE(hits.size(), 3u);
  EXPECT_EQ(app->chosen_hit, 0u);

  press(*app, KEY_UP);  // on the first hit: nothing
  EXPECT_EQ(app->chosen_hit, 0u);
  press(*app, KEY_DOWN);
  press(*app, KEY_DOWN);
  press(*app, KEY_UP);
  EXPECT_EQ(app->chosen_hit, 1u);
  // Two presses delivered in one frame count once.
  ImGuiIO& io = ImGui::GetIO();
  io.KeysDown[KEY_DOWN] = true;
  frame(*app);
  io.KeysDown[KEY_DOWN] = false;
  frame(*app);
  EXPECT_EQ(app->chosen_hit, 2u);

  press(*app, KEY_ENTER);
  EXPECT_EQ(page_key(*app), hits[2].key);
  EXPECT_TRUE(open_page(*app)->busy);
  EXPECT_EQ(app->request_counter, 1u);
  EXPECT_EQ(app->current_capability, (CapabilityRef{"biomedical_science", hits[2].key}));

  // Typing again starts the highlight over; Esc empties the field and keeps its focus.
  click(*app, SEARCH_FIELD);
  press(*app, KEY_DOWN);
  type(*app, "s");
  EXPECT_EQ(app->chosen_hit, 0u);
  press(*app, KEY_ESCAPE);
  EXPECT_EQ(app->search_query, "");
  type(*app, "kappa");
  EXPECT_EQ(app->search_query, "kappa");
  ASSERT_TRUE(wait_until_idle(*app));
}

TEST_F(FrameTest, EnterComputesOnAPageOnlyWithoutAFocusedFieldAndCtrlEnterAlways) {
  auto app = start();
  frame(*app);
  press(*app, KEY_ENTER);
  press(*app, KEY_ENTER, true);
  EXPECT_EQ(app->request_counter, 0u);  // the home page computes nothing

  open_capability(*app, "biomedical_science", "bmed_bmi", false);
  frame(*app);
  press(*app, KEY_ENTER);
  EXPECT_EQ(app->request_counter, 1u);

  // In the search field a plain Enter belongs to the field; Ctrl+Enter computes and the field
  // keeps the focus.
  press(*app, KEY_K, true);
  press(*app, KEY_ENTER, true);
  EXPECT_EQ(app->request_counter, 2u);
  type(*app, "q");
  EXPECT_EQ(app->search_query, "q");
  ASSERT_TRUE(wait_until_idle(*app));
}

TEST_F(FrameTest, RepliesApplyOnlyToTheLatestRequestOfThePageShown) {
  auto app = start();
  frame(*app);

  // On the home page every reply is dropped.
  app->reply_sender.send(reply_numbered(0));
  frame(*app);
  EXPECT_TRUE(std::holds_alternative<HomeView>(app->view));

  // A page opened without a compute does not take the reply to the page it replaced.
  open_capability(*app, "biomedical_science", "bmed_bmi", false);
  app->request_counter = 1;  // as if the page before had computed
  open_capability(*app, "biomedical_science", "bmed_bmr", false);
  app->reply_sender.send(reply_numbered(1));
  frame(*app);
  EXPECT_FALSE(open_page(*app)->result.has_value());

  // Its own compute's reply fills it; an older one that arrives late is dropped.
  CapabilityPage* page = open_page(*app);
  page->busy = true;
  app->request_counter = 2;
  Computed two = reply_numbered(2);
  two.figures.push_back(figure("a"));
  two.dark = true;
  app->reply_sender.send(std::move(two));
  app->reply_sender.send(reply_numbered(1, "INVALID_INPUT"));
  frame(*app);
  ASSERT_TRUE(page->result.has_value());
  EXPECT_EQ(page->result->outcome, "SOLVED");
  EXPECT_FALSE(page->busy);
  ASSERT_EQ(page->figures.size(), 1u);
  EXPECT_TRUE(page->figures_dark);
  EXPECT_EQ(store_.created, 1u);

  // A re-render for an older request is dropped; one for the current request swaps the figures.
  app->reply_sender.send(Rerendered{{figure("old")}, 1, false});
  frame(*app);
  EXPECT_EQ(page->figures[0].slug, "a");
  app->reply_sender.send(Rerendered{{figure("b")}, 2, false});
  frame(*app);
  EXPECT_EQ(page->figures[0].slug, "b");
  EXPECT_FALSE(page->figures_dark);
  EXPECT_EQ(store_.released, 1u);

  // Two computes in a row: the page stays busy until the second one's reply.
  page->busy = true;
  app->request_counter = 4;
  app->reply_sender.send(reply_numbered(3));
  frame(*app);
  EXPECT_TRUE(page->busy);
  app->reply_sender.send(reply_numbered(4, "NEEDS_INPUT"));
  frame(*app);
  EXPECT_FALSE(page->busy);
  EXPECT_EQ(page->result->outcome, "NEEDS_INPUT");
  EXPECT_TRUE(page->figures.empty());  // an unsolved answer clears the figures
}

TEST_F(FrameTest, SwitchingTheThemeTwiceQuicklyRedrawsTheFiguresOnce) {
  auto app = start(LaunchOptions{.theme = "dark"});
  open_capability(*app, "biomedical_science", "bmed_bmi", false);
  app->request_counter = 1;  // the compute whose reply brought the figures
  CapabilityPage* page = open_page(*app);
  page->figures = upload_figure_textures(store_, {figure("a")});
  page->figures_dark = true;

  switch_theme(*app);  // figures drawn for dark, theme now light: one re-render thread
  EXPECT_FALSE(app->dark);
  switch_theme(*app);  // dark again, as the figures still are: no thread
  EXPECT_TRUE(app->dark);
  EXPECT_TRUE(page->figures_dark);

  bool redrawn = false;
  for (int i = 0; i < 2000 && !redrawn; ++i) {
    frame(*app);
    redrawn = !page->figures_dark;
    if (!redrawn) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(redrawn);  // drawn for the first switch's light theme
  ASSERT_EQ(page->figures.size(), 1u);
  EXPECT_EQ(page->figures[0].slug, "a");
}

TEST_F(FrameTest, TheCommandLineOpensAsksAndThemes) {
  struct Case {
    LaunchOptions options;
    std::string page;  // "" when none
    bool overview;
  };
  const std::vector<Case> cases = {
      {{}, "", false},
      {{.open = "biomedical_science"}, "", true},
      {{.open = "biomedical_science/"}, "", true},
      {{.open = "biomedical_science/bmed_bmi"}, "bmed_bmi", false},
      {{.open = "biomedical_science/bmed_bmi/x"}, "", false},  // the whole rest is the key
      {{.open = "biomedical_sciences/bmed_bmi"}, "", false},
      {{.open = "other/bmed_bmi"}, "", false},
      {{.open = "/bmed_bmi"}, "", false},
      {{.open = "biomedical_science/bmed_nothing"}, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.open.value_or("(none)"));
    auto app = start(c.options);
    EXPECT_EQ(page_key(*app), c.page);
    EXPECT_EQ(std::holds_alternative<ModelOverviewView>(app->view), c.overview);
    EXPECT_EQ(app->request_counter, c.page.empty() ? 0u : 1u);
    if (!c.page.empty()) {
      EXPECT_TRUE(open_page(*app)->busy);
    }
    frame(*app);
    ASSERT_TRUE(wait_until_idle(*app));
  }

  // --ask wins over --open and keeps the text untrimmed; blanks are kept and ask nothing.
  auto asked =
      start(LaunchOptions{.open = "biomedical_science/bmed_bmr", .ask = std::string("  ") + BMI_QUESTION + " "});
  EXPECT_EQ(page_key(*asked), "bmed_bmi");
  EXPECT_EQ(asked->ask_text, std::string("  ") + BMI_QUESTION + " ");
  ASSERT_TRUE(wait_until_idle(*asked));
  auto blank = start(LaunchOptions{.ask = "   "});
  EXPECT_EQ(blank->ask_text, "   ");
  EXPECT_FALSE(blank->ask_answer.has_value());
  EXPECT_FALSE(blank->ask_notice.has_value());
  EXPECT_TRUE(std::holds_alternative<HomeView>(blank->view));

  EXPECT_FALSE(start(LaunchOptions{.theme = "light"})->dark);
  EXPECT_TRUE(start(LaunchOptions{.theme = "dark"})->dark);
  const bool system = start()->dark;
  EXPECT_EQ(start(LaunchOptions{.theme = "Light"})->dark, system);
  EXPECT_EQ(start(LaunchOptions{.theme = ""})->dark, system);
}

TEST_F(FrameTest, OverlongControlAndRightToLeftTextIsReadOrRefused) {
  auto app = start();
  frame(*app);
  const std::string long_text(100000, 'a');
  click(*app, ASK_BOX);
  paste(*app, long_text);
  EXPECT_EQ(app->ask_text.size(), long_text.size());
  press(*app, KEY_ENTER);
  ASSERT_TRUE(app->ask_notice.has_value());
  EXPECT_FALSE(app->ask_notice->message.empty());

  click(*app, SEARCH_FIELD);
  paste(*app, long_text + " bmi");
  EXPECT_EQ(app->search_query.size(), long_text.size() + 4);
  frame(*app);

  // Control characters typed are not taken; the rest is read as words.
  press(*app, KEY_ESCAPE);
  EXPECT_EQ(app->search_query, "");
  type(*app, "\x01\x1b\x7f שלום مرحبا bmi");
  EXPECT_EQ(app->search_query.find('\x01'), std::string::npos);
  EXPECT_NE(app->search_query.find("bmi"), std::string::npos);
  frame(*app);
  app->ask_text = "\x01\x02 שלום مرحبا \xff\xfe m = 70 kg";
  ask_from_box(*app);
  EXPECT_TRUE(app->ask_notice.has_value() || app->ask_answer.has_value());
  frame(*app);
  ASSERT_TRUE(wait_until_idle(*app));
}

TEST(OverviewColumns, OnePer360PointsFromOneToThree) {
  EXPECT_EQ(overview_columns(-5.0f), 1);
  EXPECT_EQ(overview_columns(std::numeric_limits<float>::quiet_NaN()), 1);
  EXPECT_EQ(overview_columns(719.0f), 1);
  EXPECT_EQ(overview_columns(720.0f), 2);
  EXPECT_EQ(overview_columns(1079.0f), 2);
  EXPECT_EQ(overview_columns(1080.0f), 3);
  EXPECT_EQ(overview_columns(5000.0f), 3);
}

}  // namespace
}  // namespace desktop::frame_test
