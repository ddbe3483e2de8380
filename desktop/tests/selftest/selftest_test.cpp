// The self-test's report: its lines from a small model that fails on purpose in every way the
// report lists, its limits and counts at the edges, and the built-in model passing.
#include "desktop/selftest/selftest.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bms/lib/bundled_model.h"
#include "desktop/compute/compute.h"
#include "desktop/compute/compute_threads.h"
#include "desktop/compute/figure_request.h"
#include "desktop/math/formula.h"
#include "ov/engine/pack.h"
#include "ov/json/json.h"
#include "ov/py/context.h"
#include "ov/py/error.h"

namespace desktop {
namespace {

using ov::engine::ProcedureOutcome;

// Six capabilities: one that solves, one refused, one whose procedure breaks an invariant (the
// engine answers for it), one whose figures break one (the test's drawing throws), one whose
// figure evaluations run away, and one whose figures the test's drawing leaves without images.
constexpr std::string_view DEFINITION = R"json({
  "kinds": {
    "mass": {"dim": ["1", "0", "0", "0", "0", "0", "0", "0"], "unit": "kg"},
    "length": {"dim": ["0", "1", "0", "0", "0", "0", "0", "0"], "unit": "m"}
  },
  "relations": [],
  "procedures": [
    {"key": "t_ok", "name": "Body mass index", "method": "BMI = m/h^2", "primary": "BMI", "native": true,
     "inputs": [{"symbol": "m", "kind": "mass", "meaning": "body mass", "min": 1, "max": 700},
                {"symbol": "h", "kind": "length", "meaning": "height", "min": 0.3, "max": 2.8}],
     "outputs": [{"symbol": "BMI", "kind": "number", "meaning": "body mass index"}],
     "structured_example": "solve('t_ok', m='70 kg', h='1.75 m')"},
    {"key": "t_refuses", "name": "Refuses", "method": "y = x", "primary": "y", "native": true,
     "inputs": [{"symbol": "x", "kind": "number", "meaning": "amount"}],
     "outputs": [{"symbol": "y", "kind": "number", "meaning": "result"}],
     "structured_example": "solve('t_refuses', x='2')"},
    {"key": "t_throws", "name": "Throws", "method": "y = x", "primary": "y", "native": true,
     "inputs": [{"symbol": "x", "kind": "number", "meaning": "amount"}],
     "outputs": [{"symbol": "y", "kind": "number", "meaning": "result"}],
     "structured_example": "solve('t_throws', x='2')"},
    {"key": "t_figure_throws", "name": "Figure throws", "method": "y = x", "primary": "y", "native": true,
     "inputs": [{"symbol": "x", "kind": "number", "meaning": "amount", "min": 0, "max": 10}],
     "outputs": [{"symbol": "y", "kind": "number", "meaning": "result"}],
     "structured_example": "solve('t_figure_throws', x='2')"},
    {"key": "t_runaway", "name": "Runaway", "method": "y = x", "primary": "y", "native": true,
     "inputs": [{"symbol": "x", "kind": "number", "meaning": "amount", "min": 0, "max": 10}],
     "outputs": [{"symbol": "y", "kind": "number", "meaning": "result"}],
     "structured_example": "solve('t_runaway', x='2')"},
    {"key": "t_undrawn", "name": "Undrawn", "method": "BMI = m/h^2", "primary": "BMI", "native": true,
     "inputs": [{"symbol": "m", "kind": "mass", "meaning": "body mass", "min": 1, "max": 700},
                {"symbol": "h", "kind": "length", "meaning": "height", "min": 0.3, "max": 2.8}],
     "outputs": [{"symbol": "BMI", "kind": "number", "meaning": "body mass index"}],
     "structured_example": "solve('t_undrawn', m='70 kg', h='1.75 m')"}
  ]
})json";

// Looks up a named argument and returns its number, or 0 when the name is absent or the argument
// holds something other than a Number.
double number_arg(const ov::engine::ArgMap& args, const char* name) {
  auto it = args.find(name);
  if (it == args.end()) return 0;
  if (const auto* n = std::get_if<ov::engine::InputArg::Number>(&it->second.value)) return n->value;
  return 0;
}

// The figure planner runs every evaluation after its first under the work limit.
bool figure_sample() { return ov::py::py_context().work_limit != UINT64_MAX; }

// Routes every procedure of the test pack by key. t_ok and t_undrawn compute m/h², so the worked
// example m=70, h=1.75 gives 70/3.0625 ≈ 22.86. t_refuses refuses with a message the report prints
// after "INVALID_INPUT Refuses:". t_throws reports an internal failure, which the report shows as
// INTERNAL_ERROR with MSG_ENGINE_INTERNAL. Every other call, including t_figure_throws and
// t_runaway outside a figure sample, returns y = x.
ProcedureOutcome test_dispatch(std::string_view key, const ov::engine::ArgMap& args) {
  auto value = [](double x) { return ov::json::Value::from_f64(x); };
  if (key == "t_ok" || key == "t_undrawn") {
    const double m = number_arg(args, "m"), h = number_arg(args, "h");
    return ProcedureOutcome::done({{"BMI", value(m / (h * h))}}, 0);
  }
  if (key == "t_refuses") return ProcedureOutcome::refused("x is not welcome here");
  if (key == "t_throws") ov::py::internal_failure("the test model breaks");
  // figure_sample is false for the ordinary solve and for the first figure evaluation, so
  // t_runaway still counts as solved; only later figure evaluations reach the loop.
  if (key == "t_runaway" && figure_sample()) {
    // Consumes work steps until work_step returns false, which uses up the whole work limit set
    // for that evaluation before failing.
    while (ov::py::work_step()) {
    }
    return ProcedureOutcome::failed();
  }
  return ProcedureOutcome::done({{"y", value(number_arg(args, "x"))}}, 0);
}

// Built once in a function-local static, whose initialisation C++ runs only once even when several
// worker threads ask at the same time. Every caller therefore shares one Pack. Installing
// test_dispatch as its dispatcher sends every procedure through the switch above.
const ov::engine::Pack& test_pack() {
  static const ov::engine::Pack pack = [] {
    auto loaded = ov::engine::load_pack_text(DEFINITION);
    // A definition that does not load ends here through the internal-failure path, with the
    // loader's error appended.
    if (!loaded) ov::py::internal_failure("the test definition loads: " + loaded.error());
    ov::engine::Pack p = std::move(*loaded);
    p.dispatcher = test_dispatch;
    return p;
  }();
  return pack;
}

// Both test entries have an empty document.
std::string_view no_document() { return {}; }

// The one model id the application's records know, so that the ask pass can count readings.
const ModelEntry TEST_ENTRY{"biomedical_science", &test_pack, &no_document};
// A second model whose definition breaks an invariant whenever it is asked for.
const ov::engine::Pack& broken_pack() { ov::py::internal_failure("the definition is gone"); }
// Each capability the catalog lists under broken_model asks for this pack and fails. Its t_ok and
// t_refuses become the two "crashed: broken_model/..." lines and the row with 2 caps and 0 solved.
const ModelEntry BROKEN_ENTRY{"broken_model", &broken_pack, &no_document};

// Reads a formula tree straight from JSON text; value() takes the parse result without a check, so
// the literals below must parse.
MathNode tree(std::string_view json) { return ov::json::read(json).value(); }

// check_formula accepts GOOD_TREE but returns a message for BROKEN_TREE, and the first test quotes
// that message word for word in its "formula not typeset" lines.
const MathNode GOOD_TREE = tree(R"(["g", [["i", "y"], ["o", "="], ["i", "x"]]])");
const MathNode BROKEN_TREE = tree(R"(["zz", 1])");

// Fills the fields the self-test reads for a procedure. An empty question is not asked, which is
// why only three of the six capabilities count towards example_questions=3.
CapData cap_with(std::string name, TextMap<ExampleValue> example, std::string question) {
  CapData cap;
  cap.name = std::move(name);
  cap.kind = "procedure";
  cap.example = std::move(example);
  cap.question = std::move(question);
  return cap;
}

// The MATH line follows from this index. There are 4 formulas: t_ok, t_refuses, t_throws and
// t_undrawn. Of these, 2 typeset (the two GOOD_TREE ones) and 2 are shown as text (t_throws, and
// t_refuses through its broken tree). One condition fails and t_refuses's formula fails, which
// gives failed=2.
ModelIndex test_index() {
  const TextMap<ExampleValue> body{{"m", {"70", "kg"}}, {"h", {"1.75", "m"}}};
  const TextMap<ExampleValue> amount{{"x", {"2", ""}}};
  ModelIndex index;
  index.id = "biomedical_science";
  CapData ok = cap_with("Body mass index", body, "ok question");
  ok.math = GOOD_TREE;
  CapData refuses = cap_with("Refuses", amount, "other question");
  refuses.math = BROKEN_TREE;
  CapData throws = cap_with("Throws", amount, "notice question");
  throws.eq = {{"y = x", 0}};  // no tree: drawn as text
  CapData undrawn = cap_with("Undrawn", body, "");
  undrawn.math = GOOD_TREE;
  // Two conditions, one with a good tree and one with a broken tree, give conditions=2,
  // conditions_with_typeset_math=1 and the single "(condition)" line.
  undrawn.conditions = {ov::json::Value::from_string("x > 0"), ov::json::Value::from_string("x < 9")};
  undrawn.cond_math = {GOOD_TREE, BROKEN_TREE};
  index.caps.emplace("t_ok", std::move(ok));
  index.caps.emplace("t_refuses", std::move(refuses));
  index.caps.emplace("t_throws", std::move(throws));
  // Neither of these two has a formula, a condition or a question, so they add nothing to the ASK
  // or MATH counts.
  index.caps.emplace("t_figure_throws", cap_with("Figure throws", amount, ""));
  index.caps.emplace("t_runaway", cap_with("Runaway", amount, ""));
  index.caps.emplace("t_undrawn", std::move(undrawn));
  return index;
}

// A catalog entry of kind procedure under the given key, with an empty second field.
CatalogCap listed(std::string key) { return {std::move(key), "", "procedure"}; }

// biomedical_science lists 7 keys and broken_model lists 2, which gives the caps columns 7 and 2
// and capabilities=9. t_gone is not in the definition, so it is reported as "not in the model's
// data".
Catalog test_catalog() {
  IndexModel model;
  model.id = "biomedical_science";
  model.display = "Test Model";
  model.topics = {
      {"First", {listed("t_ok"), listed("t_refuses"), listed("t_gone")}},
      {"Second", {listed("t_throws"), listed("t_figure_throws"), listed("t_runaway"), listed("t_undrawn")}}};
  IndexModel broken;
  broken.id = "broken_model";
  broken.topics = {{"Only", {listed("t_ok"), listed("t_refuses")}}};
  return {model, broken};
}

// The reader reads "ok question" as its own capability, "other question" as another with its
// own among the alternatives, and "notice question" as nothing.
ov::json::Value test_read_question(std::string_view question) {
  // Any other question, such as "notice question", reads as an unrecognised format and counts for
  // nothing.
  std::string_view answer = R"({"outcome": "UNRECOGNIZED_FORMAT", "message": "no"})";
  // The capability matches the asker's own, so read_as_own_capability=1 of 3 questions, which is
  // 33.3%.
  if (question == "ok question") answer = R"({"capability": "t_ok", "outcome": "SOLVED", "answer": {}})";
  // The capability read differs from the asker's, but t_refuses appears among the alternatives.
  // own_in_top6 therefore counts this one and the one above: 2 of 3, which is 66.7%.
  if (question == "other question")
    answer = R"({"capability": "t_other", "outcome": "NEEDS_INPUT",
                 "alternatives": [{"capability": "t_refuses", "name": "Refuses"}]})";
  return ov::json::read(answer).value();
}
// The search returns an empty JSON list for any query.
std::string no_hits(std::string_view, size_t) { return "[]"; }
const QuestionEngine TEST_QUESTIONS{&no_hits, &test_read_question};

// Returns the request's "key" field, or an empty string when the request is not JSON or the field
// is missing or not a string.
std::string request_key(std::string_view request) {
  auto v = ov::json::read(request);
  const ov::json::Value* key = v ? v->find("key") : nullptr;
  return key && key->is_string() ? key->as_string() : std::string();
}

// The stack size of the last thread that drew figures.
std::atomic<size_t> g_drawing_stack{0};

// Asks glibc's pthread_getattr_np for the calling thread's attributes and returns its stack size.
// It returns 0 when the attributes cannot be read.
size_t this_thread_stack() {
  pthread_attr_t attr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  pthread_attr_getstacksize(&attr, &size);
  pthread_attr_destroy(&attr);
  return size;
}

// Draws as the program does, except that t_figure_throws breaks an invariant and the figures
// of t_undrawn come without images.
std::vector<RenderedFigure> test_figures(const ov::engine::Pack& (*accessor)(), std::string_view request, bool dark,
                                         float scale) {
  // Written by whichever thread draws; the atomic keeps concurrent writes from workers
  // well-defined, and the last write wins.
  g_drawing_stack = this_thread_stack();
  const std::string key = request_key(request);
  // Fails before any drawing happens, so the self-test counts t_figure_throws as crashed, not as a
  // figure failure.
  if (key == "t_figure_throws") ov::py::internal_failure("the figures break");
  std::vector<RenderedFigure> figures = compute_figures(accessor, request, dark, scale);
  if (key == "t_undrawn")
    for (RenderedFigure& figure : figures) figure.image.reset();
  return figures;
}

// The figure slugs of a capability's worked example as the program draws them.
std::vector<std::string> figure_slugs(const ModelIndex& index, std::string_view key) {
  // Solves the worked example and draws it with compute_figures directly rather than test_figures,
  // so t_undrawn keeps its images here. The slug counts give the figures the self-test must
  // report. For t_runaway the list may come back empty, which the caller allows for.
  std::optional<CapabilityForm> form = build_form_from(test_pack(), index, key);
  EXPECT_TRUE(form.has_value()) << key;
  if (!form) return {};
  ComputeOutput out = compute(TEST_ENTRY, *form);
  EXPECT_TRUE(out.result.solved) << key;
  std::vector<std::string> slugs;
  for (const RenderedFigure& f : compute_figures(&test_pack, out.request, false, 1.0f)) slugs.push_back(f.slug);
  return slugs;
}

// Splits the output into lines and also checks that any non-empty output ends in a newline, so the
// last line is complete.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_TRUE(text.empty() || text.back() == '\n');
  return lines;
}

// An internal-failure reporter that keeps what it is told.
std::vector<std::string>& reported() {
  // A static store shared by keep_report and the fixture, so that reports raised on worker threads
  // land in the same vector.
  static std::vector<std::string> texts;
  return texts;
}
void keep_report(std::string_view what) { reported().emplace_back(what); }

class SelftestRun : public ::testing::Test {
 protected:
  // Clears earlier reports and installs keep_report, keeping the previous reporter so TearDown can
  // put it back for later tests.
  void SetUp() override {
    reported().clear();
    previous_ = set_internal_failure_reporter(&keep_report);
  }
  void TearDown() override { set_internal_failure_reporter(previous_); }

  struct Run {
    // Stays -1 unless run_selftest returns.
    int status = -1;
    std::vector<std::string> out;
    std::string err;
  };
  // The test model, and the broken one after it when `with_broken`.
  Run run(const ModelIndex& index, const Catalog& catalog, bool verbose, unsigned workers = 3,
          bool with_broken = false) {
    // The broken model gets an empty index. The span's length of 1 or 2 decides whether it takes
    // part at all.
    const ModelIndex none;
    const SelftestModel all[] = {{&TEST_ENTRY, &index}, {&BROKEN_ENTRY, &none}};
    const std::span<const SelftestModel> models(all, with_broken ? 2 : 1);
    SelftestSetup setup{
        .title = "ORVANE Test Model",
        .models = models,
        .catalog = &catalog,
        .questions = &TEST_QUESTIONS,
        .figures = &test_figures,
        .verbose = verbose,
        .workers = workers,
    };
    std::ostringstream out, err;
    Run r;
    r.status = run_selftest(setup, out, err);
    r.out = lines_of(out.str());
    r.err = err.str();
    return r;
  }

 private:
  InternalFailureReporter previous_ = nullptr;
};

constexpr std::string_view MSG_ENGINE_INTERNAL =
    "Internal error: this is a defect in the engine, not a property of your question. Please report it with the "
    "question.";

// The ms column: right-aligned in 9 after the other columns.
void expect_table_line(const std::string& line, const std::string& head) {
  // The head must be an exact prefix, followed by exactly 9 characters: spaces and then digits.
  // For a 60-character head, the line is 69 characters long.
  EXPECT_EQ(line.substr(0, head.size()), head);
  EXPECT_EQ(line.size(), head.size() + 9) << line;
  EXPECT_TRUE(std::regex_match(line.substr(head.size()), std::regex(" *[0-9]+"))) << line;
}

// Pads on the left to the width, so right(5, 8) is seven spaces followed by "5". A number wider
// than the width gets no padding.
std::string right(size_t n, size_t width) {
  std::string text = std::to_string(n);
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// Every kind of failure, in the report's order, with the counts that follow from them; the
// second model's rows come after the first's whichever worker finished first.
TEST_F(SelftestRun, ATestModelThatFailsOnPurposeFailsWithEveryLine) {
  const ModelIndex index = test_index();
  const Catalog catalog = test_catalog();
  const std::vector<std::string> ok = figure_slugs(index, "t_ok");
  const std::vector<std::string> runaway = figure_slugs(index, "t_runaway");
  const std::vector<std::string> undrawn = figure_slugs(index, "t_undrawn");
  ASSERT_FALSE(ok.empty());
  ASSERT_FALSE(undrawn.empty());
  const size_t figures = ok.size() + runaway.size() + undrawn.size();
  // t_ok and t_undrawn always draw. t_runaway counts only if its first evaluation produced
  // figures.
  const size_t with_figures = 2 + (runaway.empty() ? 0 : 1);

  g_drawing_stack = 0;
  // Three workers with the broken model included: 7 + 2 capabilities across 2 models.
  const Run r = run(index, catalog, false, 3, true);
  EXPECT_EQ(r.status, 1);
  // 64 << 20 is 67108864 bytes, that is 64 MiB.
  EXPECT_GE(g_drawing_stack.load(), size_t{64} << 20);  // the workers' stacks
  EXPECT_EQ(r.err, "");
  // Without verbose, the guarded failures are not passed to the reporter. They appear only as
  // report lines.
  EXPECT_TRUE(reported().empty()) << reported().front();  // quiet while the workers ran

  std::vector<std::string> expected = {
      "ORVANE Test Model 1.2.0 self-test: 2 models",
      "model                       caps  solved  figures  explain        ms",
      "TABLE 0",
      "TABLE 1",
      "  not answered: biomedical_science/t_refuses: INVALID_INPUT Refuses: x is not welcome here.",
      "  not answered: biomedical_science/t_gone: not in the model's data",
      "  not answered: biomedical_science/t_throws: INTERNAL_ERROR " + std::string(MSG_ENGINE_INTERNAL),
      "  crashed: biomedical_science/t_figure_throws",
      "  crashed: broken_model/t_ok",
      "  crashed: broken_model/t_refuses",
  };
  for (const std::string& slug : undrawn)
    expected.push_back("  figure not drawn: biomedical_science/t_undrawn#" + slug);
  expected.push_back("ASK example_questions=3 read_as_own_capability=1 (33.3%) own_in_top6=2 (66.7%)");
  expected.push_back("  formula not typeset: biomedical_science/t_refuses: " + check_formula(BROKEN_TREE).value());
  expected.push_back("  formula not typeset: biomedical_science/t_undrawn (condition): " +
                     check_formula(BROKEN_TREE).value());
  expected.push_back(
      "MATH formulas=4 typeset=2 (50.00%) shown_as_text=2 conditions=2 conditions_with_typeset_math=1 failed=2");
  expected.push_back("SUMMARY");
  ASSERT_EQ(r.out.size(), expected.size()) << ::testing::PrintToString(r.out);
  for (size_t i = 0; i < expected.size(); ++i) {
    // Table rows end in a timing, so they are checked by prefix and shape. The 3 solved are t_ok,
    // t_runaway and t_undrawn.
    if (expected[i] == "TABLE 0") {
      expect_table_line(r.out[i], "biomedical_science             7       3 " + right(figures, 8) + "        0 ");
    } else if (expected[i] == "TABLE 1") {
      expect_table_line(r.out[i], "broken_model                   2       0        0        0 ");
    } else if (expected[i] == "SUMMARY") {
      // not_answered=3 counts t_refuses, t_gone and t_throws. crashed=3 counts t_figure_throws and
      // the two broken_model capabilities. Time-dependent fields are matched by pattern.
      const std::regex summary(
          "SUMMARY models=2 capabilities=9 solved=3 not_answered=3 crashed=3 figures=" + std::to_string(figures) +
          " \\(capabilities with figures " + std::to_string(with_figures) +
          "\\) figures_not_drawn=" + std::to_string(undrawn.size()) +
          " explained=0 slowest=[0-9]+ms \\((biomedical_science|broken_model)/t_[a-z_]+\\) total=[0-9]+\\.[0-9]s "
          "threads=3 => FAIL");
      EXPECT_TRUE(std::regex_match(r.out[i], summary)) << r.out[i];
    } else {
      EXPECT_EQ(r.out[i], expected[i]);
    }
  }
}

// Verbose: a start line for each model, and the failures caught in the guards go to the
// reporter that was in place, while still counting as crashed.
TEST_F(SelftestRun, VerboseWritesTheStartLinesAndLeavesFailuresToTheReporter) {
  const ModelIndex index = test_index();
  const Catalog catalog = test_catalog();
  // With one worker the models run in order, so both the start lines and the reported failures
  // have a fixed order.
  const Run r = run(index, catalog, true, 1, true);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "start biomedical_science\nstart broken_model\n");
  // One report comes from the figure failure, and the broken pack reports once for each of its two
  // listed capabilities.
  EXPECT_EQ(reported(),
            (std::vector<std::string>{"the figures break", "the definition is gone", "the definition is gone"}));
  ASSERT_FALSE(r.out.empty());
  EXPECT_NE(r.out.back().find(" crashed=3 "), std::string::npos) << r.out.back();
  EXPECT_NE(r.out.back().find(" threads=1 "), std::string::npos) << r.out.back();
}

// Any value, including an empty string or "0", turns verbose on. The variable's previous state is
// restored afterwards.
TEST(SelftestVerbose, IsOnWheneverTheVariableExists) {
  const char* name = "ORVANE_SELFTEST_VERBOSE";
  const char* before = std::getenv(name);
  const std::string kept = before ? before : "";
  unsetenv(name);
  EXPECT_FALSE(selftest_verbose_from_env());
  for (const char* value : {"", "0", "no", "1"}) {
    setenv(name, value, 1);
    EXPECT_TRUE(selftest_verbose_from_env()) << '"' << value << '"';
  }
  if (before)
    setenv(name, kept.c_str(), 1);
  else
    unsetenv(name);
}

TEST(SelftestWorkers, AsManyAsProcessorsUpToEightAndTwoWhenUnknown) {
  // Unknown or zero processors give 2, counts from 1 to 8 are kept as they are, and anything above
  // 8 is capped at 8.
  const std::pair<std::optional<size_t>, unsigned> cases[] = {{std::nullopt, 2}, {0, 2},   {1, 1}, {3, 3}, {8, 8},
                                                              {16, 8},           {1024, 8}};
  for (const auto& [processors, workers] : cases)
    EXPECT_EQ(selftest_worker_count(processors), workers) << processors.value_or(99999);
  const std::optional<size_t> here = available_processors();
  ASSERT_TRUE(here.has_value());
  EXPECT_GE(*here, 1u);
}

// Only the list lines are capped; the counts count everything. An empty index leaves the
// forms without examples and the ask and typesetting passes with nothing to count.
TEST_F(SelftestRun, FortyFiveUnansweredWriteFortyLinesAndCountFortyFive) {
  const ModelIndex empty;
  Catalog catalog = test_catalog();
  // The first model's topics are replaced by one topic that lists 45 keys absent from the
  // definition.
  catalog[0].topics = {{"Gone", {}}};
  for (int i = 0; i < 45; ++i) catalog[0].topics[0].caps.push_back(listed("t_gone_" + std::to_string(i)));
  const Run r = run(empty, catalog, false);
  EXPECT_EQ(r.status, 1);
  // There are 3 head lines (title, header, row), then 40 capped list lines, then ASK, MATH and
  // SUMMARY.
  ASSERT_EQ(r.out.size(), 3u + 40u + 3u);
  EXPECT_EQ(r.out[3], "  not answered: biomedical_science/t_gone_0: not in the model's data");
  EXPECT_EQ(r.out[42], "  not answered: biomedical_science/t_gone_39: not in the model's data");
  EXPECT_EQ(r.out[43], "ASK example_questions=0 read_as_own_capability=0 (0.0%) own_in_top6=0 (0.0%)");
  EXPECT_EQ(r.out[44],
            "MATH formulas=0 typeset=0 (0.00%) shown_as_text=0 conditions=0 conditions_with_typeset_math=0 failed=0");
  // The summary still counts all 45, even though only 40 were listed.
  EXPECT_NE(r.out[45].find(" capabilities=45 solved=0 not_answered=45 crashed=0 "), std::string::npos) << r.out[45];
}

// A model the catalog does not list has no capabilities: nothing fails, nothing is slowest.
TEST_F(SelftestRun, AModelWithoutCatalogEntryPassesWithNothingToCount) {
  const ModelIndex index = test_index();
  Catalog catalog = test_catalog();
  // Renaming the catalog entry leaves biomedical_science with no listed capabilities.
  catalog[0].id = "another_model";
  const Run r = run(index, catalog, false, 2);
  EXPECT_EQ(r.status, 0);
  // The 6 lines are title, header, row, ASK, MATH and SUMMARY, with no list lines.
  ASSERT_EQ(r.out.size(), 6u);
  EXPECT_TRUE(
      std::regex_match(r.out[2], std::regex("biomedical_science             0       0        0        0 +[0-9]+")))
      << r.out[2];
  EXPECT_EQ(r.out[3], "ASK example_questions=0 read_as_own_capability=0 (0.0%) own_in_top6=0 (0.0%)");
  EXPECT_TRUE(std::regex_match(
      r.out[5],
      std::regex("SUMMARY models=1 capabilities=0 solved=0 not_answered=0 crashed=0 figures=0 \\(capabilities "
                 "with figures 0\\) figures_not_drawn=0 explained=0 slowest=0ms \\(\\) total=[0-9.]+s "
                 "threads=2 => PASS")))
      << r.out[5];
}

// The shipped model end to end: every capability solves with every figure drawn, every
// example question is asked and every tree sets.
TEST(SelftestBuiltin, TheBuiltInModelPasses) {
  std::ostringstream out, err;
  // This overload runs the shipped setup with the bundled model.
  const int status = run_selftest(out, err);
  const std::vector<std::string> lines = lines_of(out.str());
  EXPECT_EQ(status, 0) << out.str();
  ASSERT_EQ(lines.size(), 6u) << out.str();
  EXPECT_EQ(lines[0], "ORVANE Biomedical Science 1.2.0 self-test: 1 models");
  EXPECT_EQ(lines[1], "model                       caps  solved  figures  explain        ms");
  // Every capability of the definition counts once in each line.
  const ov::engine::Pack& model = bms::bundled_model();
  // Each procedure and each relation of the bundled pack counts as one capability, so n must match
  // caps, solved, example questions, formulas, typeset formulas and capabilities with figures.
  const std::string n = std::to_string(model.procedures.size() + model.relations.size());
  EXPECT_TRUE(
      std::regex_match(lines[2], std::regex("biomedical_science +" + n + " +" + n + " +[0-9]+ +[0-9]+ +[0-9]+")))
      << lines[2];
  EXPECT_TRUE(std::regex_match(lines[3], std::regex("ASK example_questions=" + n +
                                                    " read_as_own_capability=[0-9]+ \\([0-9.]+%\\) own_in_top6=[0-9]+ "
                                                    "\\([0-9.]+%\\)")))
      << lines[3];
  EXPECT_TRUE(std::regex_match(lines[4], std::regex("MATH formulas=" + n + " typeset=" + n +
                                                    " \\(100\\.00%\\) shown_as_text=0 conditions=[0-9]+ "
                                                    "conditions_with_typeset_math=[0-9]+ failed=0")))
      << lines[4];
  EXPECT_TRUE(std::regex_match(
      lines[5],
      std::regex("SUMMARY models=1 capabilities=" + n + " solved=" + n +
                 " not_answered=0 crashed=0 figures=[0-9]+ "
                 "\\(capabilities with figures " +
                 n +
                 "\\) figures_not_drawn=0 explained=[0-9]+ "
                 "slowest=[0-9]+ms \\(biomedical_science/bmed_[a-z0-9_]+\\) total=[0-9.]+s threads=[1-8] => PASS")))
      << lines[5];
}

}  // namespace
}  // namespace desktop
