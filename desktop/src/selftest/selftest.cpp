// The self-test run: the workers that compute every capability, the report and its verdict.
#include "desktop/selftest/selftest.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <functional>
#include <iostream>
#include <mutex>
#include <system_error>
#include <thread>

#include "desktop/compute/compute.h"
#include "desktop/compute/compute_threads.h"
#include "desktop/compute/figure_request.h"
#include "desktop/data/app_identity.h"
#include "desktop/data/capability_form.h"
#include "desktop/selftest/selftest_passes.h"
#include "ov/num/number_text.h"
#include "ov/py/error.h"

namespace desktop {
namespace {

using Clock = std::chrono::steady_clock;

// Verbose is on whenever this variable is set, whatever its value.
constexpr std::string_view VERBOSE_VARIABLE = "ORVANE_SELFTEST_VERBOSE";
constexpr unsigned MAX_WORKERS = 8;
constexpr unsigned WORKERS_WHEN_UNKNOWN = 2;
// The stack size given to the worker threads: 64 MiB.
constexpr size_t SELFTEST_STACK_BYTES = size_t{64} << 20;
// Caps on the printed lines for each failure list. Crashed capabilities are always printed in
// full, and the summary counts are never capped.
constexpr size_t MAX_NOT_ANSWERED_LINES = 40;
constexpr size_t MAX_NOT_DRAWN_LINES = 40;
constexpr size_t MAX_NOT_TYPESET_LINES = 20;
constexpr float SELFTEST_FIGURE_SCALE = 1.0f;
constexpr std::string_view MSG_THREAD_STARTS = "a self-test thread starts";

// What the workers share: the next model to take, and the rows they hand back.
struct SelftestWork {
  // Each fetch_add hands one model index to exactly one worker; indexes past the end stop that
  // worker.
  std::atomic<uint64_t> next{0};
  std::mutex mutex;  // guards rows, failure and the verbose stream
  std::vector<SelftestRow> rows;
  std::optional<std::string> failure;  // the first failure outside a capability's guard
};

std::string failure_text(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return "unknown failure";
}

// Milliseconds since `start`; 0 if the clock went backwards.
double ms_since(Clock::time_point start) {
  const Clock::time_point now = Clock::now();
  if (now < start) return 0;
  return std::chrono::duration<double, std::milli>(now - start).count();
}

// ---- report lines -----------------------------------------------------------------------

size_t code_points(std::string_view s) {
  return static_cast<size_t>(
      std::ranges::count_if(s, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Both pad functions only add spaces and never cut text that is already wider.
std::string pad_right(std::string_view s, size_t width) {
  std::string out(s);
  for (size_t n = code_points(s); n < width; ++n) out += ' ';
  return out;
}

std::string pad_left(std::string_view s, size_t width) {
  std::string out;
  for (size_t n = code_points(s); n < width; ++n) out += ' ';
  out += s;
  return out;
}

// x with exactly `decimals` digits after the point, correctly rounded.
std::string fixed(double x, int decimals) {
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return ov::num::float_repr(x);
  return std::string(buf, end);
}

std::string count(uint64_t n) { return ov::num::decimal_text(n); }

// A whole of 0 is divided as 1, so 0 of 0 gives 0%; 3 of 4 gives 75.
double percent(uint64_t part, uint64_t whole) {
  return static_cast<double>(part) * 100.0 / static_cast<double>(std::max<uint64_t>(whole, 1));
}

void write_line(std::ostream& out, const std::string& line) {
  out.write(line.data(), static_cast<std::streamsize>(line.size()));
  out.put('\n');
}

// Fixed columns: the model name is left-aligned in 26, and the counts and milliseconds are
// right-aligned in 5, 7, 8, 8 and 9.
std::string table_line(std::string_view model, std::string_view caps, std::string_view solved, std::string_view figures,
                       std::string_view explain, std::string_view ms) {
  return pad_right(model, 26) + " " + pad_left(caps, 5) + " " + pad_left(solved, 7) + " " + pad_left(figures, 8) + " " +
         pad_left(explain, 8) + " " + pad_left(ms, 9);
}

// ---- the workers --------------------------------------------------------------------------

std::string label_of(std::string_view model_id, std::string_view key) {
  std::string label(model_id);
  label += '/';
  label += key;
  return label;
}

// One capability: its form from the worked example, its compute and, when solved, its figures,
// counted into the row. A broken invariant anywhere in the three counts it as crashed.
void selftest_capability(const SelftestSetup& setup, const SelftestModel& model, std::string_view key,
                         SelftestRow& row) {
  // Counted first, so crashed capabilities are in the total too.
  ++row.capabilities;
  const std::string label = label_of(model.entry->model_id, key);
  const Clock::time_point start = Clock::now();

  bool crashed = false;
  std::optional<CapabilityForm> form;
  ComputeResult result;
  std::vector<RenderedFigure> figures;
  try {
    form = build_form_from(model.entry->accessor(), *model.index, key);
    if (form) {
      ComputeOutput out = compute(*model.entry, *form);
      if (out.result.solved) figures = setup.figures(model.entry->accessor, out.request, false, SELFTEST_FIGURE_SCALE);
      result = std::move(out.result);
    }
  } catch (...) {
    report_internal_failure(failure_text(std::current_exception()));
    crashed = true;
    figures.clear();
  }

  // The slowest label is updated for every outcome, crashes included.
  const double ms = ms_since(start);
  if (ms > row.slowest_ms) {
    row.slowest_ms = ms;
    row.slowest = label;
  }

  if (crashed) {
    row.crashed.push_back(label);
  } else if (!form) {
    row.not_answered.push_back(label + ": not in the model's data");
  } else if (!result.solved) {
    row.not_answered.push_back(label + ": " + result.outcome + " " + result.message);
  } else {
    ++row.solved;
    if (result.explanation) ++row.explained;
  }
  if (!figures.empty()) {
    ++row.with_figures;
    for (const RenderedFigure& figure : figures) {
      ++row.figures;
      // A figure without an image still counts in the figure total and is also listed as not
      // drawn.
      if (!figure.image) row.figures_not_drawn.push_back(label + "#" + figure.slug);
    }
  }
}

void selftest_worker(const SelftestSetup& setup, SelftestWork& work, std::ostream& err) noexcept {
  try {
    for (;;) {
      // Workers keep taking indexes until they run past the end, so each model is tested once by
      // whichever worker took it.
      const uint64_t n = work.next.fetch_add(1);
      if (n >= setup.models.size()) return;
      const SelftestModel& model = setup.models[n];
      if (setup.verbose) {
        const std::lock_guard lock(work.mutex);
        write_line(err, "start " + std::string(model.entry->model_id));
        err.flush();
      }
      SelftestRow row;
      const Clock::time_point start = Clock::now();
      // Capabilities run in catalog order. A model with no catalog entry still gives a row, with
      // zero capabilities.
      for (const IndexModel& listed : *setup.catalog) {
        if (listed.id != model.entry->model_id) continue;
        for (const IndexTopic& topic : listed.topics)
          for (const CatalogCap& cap : topic.caps) selftest_capability(setup, model, cap.key, row);
      }
      row.ms = ms_since(start);
      // The index is kept so that run_workers can restore model order, since workers finish in any
      // order.
      row.model = n;
      const std::lock_guard lock(work.mutex);
      work.rows.push_back(std::move(row));
    }
  } catch (...) {
    std::string what = failure_text(std::current_exception());
    try {
      const std::lock_guard lock(work.mutex);
      if (!work.failure) work.failure = std::move(what);
    } catch (...) {
      // Taking the lock can throw, and a noexcept function cannot pass that on.
      std::abort();  // not even the failure can be handed back
    }
  }
}

// While it lives, threads started without attributes get the self-test's stack size.
class DefaultStackSize {
 public:
  // The old size is saved only when reading, setting and installing the default all succeed, and
  // the destructor restores it only in that case.
  explicit DefaultStackSize(size_t bytes) {
    pthread_attr_t attr;
    if (pthread_getattr_default_np(&attr) != 0) return;
    size_t old_size = 0;
    if (pthread_attr_getstacksize(&attr, &old_size) == 0 && pthread_attr_setstacksize(&attr, bytes) == 0 &&
        pthread_setattr_default_np(&attr) == 0)
      old_size_ = old_size;
    pthread_attr_destroy(&attr);
  }
  ~DefaultStackSize() {
    if (!old_size_) return;
    pthread_attr_t attr;
    if (pthread_getattr_default_np(&attr) != 0) return;
    if (pthread_attr_setstacksize(&attr, *old_size_) == 0) pthread_setattr_default_np(&attr);
    pthread_attr_destroy(&attr);
  }
  DefaultStackSize(const DefaultStackSize&) = delete;
  DefaultStackSize& operator=(const DefaultStackSize&) = delete;

 private:
  std::optional<size_t> old_size_;
};

// The quiet reporter in place while the workers run, when verbose is off.
class QuietReporter {
 public:
  // The previous reporter is saved so the destructor can put it back once the workers are joined.
  explicit QuietReporter(bool quiet) : active_(quiet) {
    if (active_) previous_ = set_internal_failure_reporter(&silent_panic_hook);
  }
  ~QuietReporter() {
    if (active_) set_internal_failure_reporter(previous_);
  }
  QuietReporter(const QuietReporter&) = delete;
  QuietReporter& operator=(const QuietReporter&) = delete;

 private:
  bool active_;
  InternalFailureReporter previous_ = nullptr;
};

// Runs the workers and gives their rows, sorted by model. The main thread would only wait for
// them: it runs `meanwhile` first.
std::vector<SelftestRow> run_workers(const SelftestSetup& setup, std::ostream& err,
                                     const std::function<void()>& meanwhile) {
  // Order matters. The quiet reporter is set before any thread starts. The stack size applies only
  // while threads are created. The jthreads are declared after the reporter, so they are joined
  // before it is restored.
  SelftestWork work;
  {
    const QuietReporter quiet(!setup.verbose);
    std::vector<std::jthread> workers;
    try {
      const DefaultStackSize stack(SELFTEST_STACK_BYTES);
      workers.reserve(setup.workers);
      for (unsigned i = 0; i < setup.workers; ++i)
        workers.emplace_back([&setup, &work, &err] { selftest_worker(setup, work, err); });
    } catch (const std::system_error&) {
      work.next.store(setup.models.size());  // the started workers take nothing more
      // Clearing the jthreads joins those already started; with next at the end, they finish their
      // current model and stop.
      workers.clear();
      ov::py::internal_failure(MSG_THREAD_STARTS);
    }
    // It runs on the main thread while the workers compute, even if no thread could start.
    meanwhile();
  }  // joined here, then the reporter is back
  // The first worker failure is raised only after every thread has been joined.
  if (work.failure) ov::py::internal_failure(*work.failure);
  // Rows are sorted by model index.
  std::ranges::stable_sort(work.rows, {}, &SelftestRow::model);
  return std::move(work.rows);
}

}  // namespace

void silent_panic_hook(std::string_view) {}

bool selftest_verbose_from_env() { return std::getenv(std::string(VERBOSE_VARIABLE).c_str()) != nullptr; }

// The count of CPUs this process may run on is preferred. hardware_concurrency is the fallback,
// and no value at all is given when both are 0.
std::optional<size_t> available_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<size_t>(n);
  }
  const unsigned n = std::thread::hardware_concurrency();
  if (n > 0) return n;
  return std::nullopt;
}

// For example, 4 processors give 4 workers, 16 give 8, and an unknown count or 0 gives 2.
unsigned selftest_worker_count(std::optional<size_t> processors) {
  if (!processors || *processors == 0) return WORKERS_WHEN_UNKNOWN;
  return static_cast<unsigned>(std::min<size_t>(*processors, MAX_WORKERS));
}

int run_selftest(const SelftestSetup& setup, std::ostream& out, std::ostream& err) {
  const Clock::time_point start = Clock::now();
  const std::string models = count(setup.models.size());
  write_line(out, setup.title + " " + std::string(APP_VERSION) + " self-test: " + models + " models");

  // The passes after the workers read one-time data that the main thread can build meanwhile.
  TypesetFonts fonts;
  // The fonts and the question warm-up are built while the workers run; the ask and math passes
  // read them afterwards.
  const std::vector<SelftestRow> rows = run_workers(setup, err, [&] {
    fonts = prepare_typeset_fonts();
    if (setup.prepare_questions) setup.prepare_questions();
  });

  write_line(out, table_line("model", "caps", "solved", "figures", "explain", "ms"));
  SelftestRow total;
  std::vector<std::string> not_answered, crashed, not_drawn;
  // Rows arrive in model order, so the table and the merged failure lists follow model order too.
  for (const SelftestRow& row : rows) {
    const std::string_view id = setup.models[row.model].entry->model_id;
    write_line(out, table_line(id, count(row.capabilities), count(row.solved), count(row.figures), count(row.explained),
                               fixed(row.ms, 0)));
    total.capabilities += row.capabilities;
    total.solved += row.solved;
    total.figures += row.figures;
    total.with_figures += row.with_figures;
    total.explained += row.explained;
    not_answered.insert(not_answered.end(), row.not_answered.begin(), row.not_answered.end());
    crashed.insert(crashed.end(), row.crashed.begin(), row.crashed.end());
    not_drawn.insert(not_drawn.end(), row.figures_not_drawn.begin(), row.figures_not_drawn.end());
    if (row.slowest_ms > total.slowest_ms) {
      total.slowest_ms = row.slowest_ms;
      total.slowest = row.slowest;
    }
  }
  for (size_t i = 0; i < not_answered.size() && i < MAX_NOT_ANSWERED_LINES; ++i)
    write_line(out, "  not answered: " + not_answered[i]);
  for (const std::string& label : crashed) write_line(out, "  crashed: " + label);
  for (size_t i = 0; i < not_drawn.size() && i < MAX_NOT_DRAWN_LINES; ++i)
    write_line(out, "  figure not drawn: " + not_drawn[i]);
  out.flush();

  const AskPassCounts asked = ask_pass(setup);
  write_line(out, "ASK example_questions=" + count(asked.examples) + " read_as_own_capability=" +
                      count(asked.read_as_own) + " (" + fixed(percent(asked.read_as_own, asked.examples), 1) +
                      "%) own_in_top6=" + count(asked.own_in_top6) + " (" +
                      fixed(percent(asked.own_in_top6, asked.examples), 1) + "%)");

  const MathPassCounts math = math_pass(setup, fonts);
  for (size_t i = 0; i < math.failures.size() && i < MAX_NOT_TYPESET_LINES; ++i)
    write_line(out, "  formula not typeset: " + math.failures[i]);
  write_line(out, "MATH formulas=" + count(math.formulas) + " typeset=" + count(math.typeset) + " (" +
                      fixed(percent(math.typeset, math.formulas), 2) + "%) shown_as_text=" +
                      count(math.formulas - math.typeset) + " conditions=" + count(math.conditions) +
                      " conditions_with_typeset_math=" + count(math.conditions_typeset) +
                      " failed=" + count(math.failures.size()));

  // An unanswered capability fails the run through solved differing from capabilities. The ask
  // pass counts are printed but take no part in the verdict.
  const bool pass = total.solved == total.capabilities && crashed.empty() && not_drawn.empty() && math.failures.empty();
  const Clock::time_point end = Clock::now();
  // The clock is clamped so a backwards step reports 0 seconds.
  const double seconds = end < start ? 0.0 : std::chrono::duration<double>(end - start).count();
  write_line(out, "SUMMARY models=" + models + " capabilities=" + count(total.capabilities) +
                      " solved=" + count(total.solved) + " not_answered=" + count(not_answered.size()) + " crashed=" +
                      count(crashed.size()) + " figures=" + count(total.figures) + " (capabilities with figures " +
                      count(total.with_figures) + ") figures_not_drawn=" + count(not_drawn.size()) +
                      " explained=" + count(total.explained) + " slowest=" + fixed(total.slowest_ms, 0) + "ms (" +
                      total.slowest + ") total=" + fixed(seconds, 1) + "s threads=" + count(setup.workers) + " => " +
                      (pass ? "PASS" : "FAIL"));
  out.flush();
  // The exit code is 0 for PASS and 1 for FAIL.
  return pass ? 0 : 1;
}

int run_selftest() { return run_selftest(std::cout, std::cerr); }

int run_selftest(std::ostream& out, std::ostream& err) {
  std::vector<SelftestModel> models;
  // Each built-in model is paired with the index of the same position.
  for (size_t n = 0; n < builtin_models().size(); ++n) models.push_back({&builtin_models()[n], &model_index(n)});
  SelftestSetup setup{
      .title = window_title(),
      .models = models,
      .catalog = &catalog(),
      .questions = &builtin_question_engine(),
      .figures = &compute_figures,
      .prepare_questions = &warm_up,
      .verbose = selftest_verbose_from_env(),
      .workers = selftest_worker_count(available_processors()),
  };
  return run_selftest(setup, out, err);
}

}  // namespace desktop
