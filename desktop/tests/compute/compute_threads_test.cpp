// Compute workers, re-render threads and starting a compute: the one reply each sends, its
// number and theme, the guard around failures, and a thread that cannot be started.
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "bms/lib/bundled_model.h"
#include "desktop/compute/compute_threads.h"
#include "desktop/compute/start_compute.h"
#include "ov/py/error.h"

namespace desktop {
namespace {

using namespace std::chrono_literals;

// Waits up to a minute for the next message; a worker thread answers within seconds.
std::optional<ReplyMessage> next_reply(ReplyReceiver& receiver) {
  // Polls every 10 ms for at most 6000 rounds, so about 60 seconds, then gives nullopt so that a
  // worker which never answers fails the assertion instead of blocking the test.
  for (int i = 0; i < 6000; ++i) {
    if (std::optional<ReplyMessage> m = receiver.try_receive()) return m;
    std::this_thread::sleep_for(10ms);
  }
  return std::nullopt;
}

// Counts repaint requests and keeps the failures reported meanwhile.
struct Observed {
  // Atomic because the repaint callback runs on whichever thread the job ran on, while the test
  // reads the count on its own thread.
  std::atomic<int> repaints{0};
  // The callback captures this, so an Observed must outlive every job that holds a copy of its
  // handle; each repaint request adds one to repaints.
  RepaintHandle handle{[this] { ++repaints; }};
};

// Counts calls to the reporter installed in SetUp; atomic because detached threads report on their
// own threads.
std::atomic<int> g_reported{0};
void count_report(std::string_view) { ++g_reported; }

class ComputeThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    g_reported = 0;
    // Keeps the reporter that was installed before, so TearDown can put it back; each test starts
    // from zero reports.
    previous_ = set_internal_failure_reporter(&count_report);
  }
  void TearDown() override { set_internal_failure_reporter(previous_); }
  InternalFailureReporter previous_ = nullptr;
};

// Gives a default CapabilityForm when build_form has no value for this capability, so the tests go
// on and fail on the outcome instead.
CapabilityForm bmi_form() { return build_form("bmed_bmi").value_or(CapabilityForm{}); }

ComputeJob job_for(const ReplySender& sender, const ModelEntry& model, CapabilityForm form, const Observed& seen,
                   uint64_t request, bool dark) {
  // The job copies the sender and the repaint handle and holds only a pointer to the model, so the
  // model entry must outlive the job.
  return ComputeJob{sender, std::move(form), &model, seen.handle, request, dark};
}

// Model entries whose accessor breaks an invariant at its first call, or at its second (the
// figure request's).
thread_local int t_accessor_calls = 0;
const ov::engine::Pack& broken_accessor() { ov::py::internal_failure("the definition is gone"); }
// The counter is thread_local, so only calls made on the thread running the job are counted; the
// second call fails, after the compute itself has used the first.
const ov::engine::Pack& breaks_second_time() {
  if (++t_accessor_calls == 2) ov::py::internal_failure("the figures broke");
  return bms::bundled_model();
}
// Counts every call and always hands back the bundled model, so a test can tell whether the figure
// request ran.
const ov::engine::Pack& counting_accessor() {
  ++t_accessor_calls;
  return bms::bundled_model();
}
std::string_view no_document() { return ""; }
// All three entries use the same model name and differ only in the accessor that the job calls.
const ModelEntry BROKEN{"biomedical_science", &broken_accessor, &no_document};
const ModelEntry BREAKS_IN_FIGURES{"biomedical_science", &breaks_second_time, &no_document};
const ModelEntry COUNTING{"biomedical_science", &counting_accessor, &no_document};

TEST_F(ComputeThreads, WorkerRepliesOnceWithItsNumberAndTheme) {
  auto [sender, receiver] = make_reply_channel();
  Observed seen;
  // The job is moved into the capture and then out of it, which is why the lambda is mutable.
  ASSERT_TRUE(spawn_detached([job = job_for(sender, builtin_models()[0], bmi_form(), seen, 7, true)]() mutable {
    compute_worker(std::move(job));
  }));
  std::optional<ReplyMessage> reply = next_reply(receiver);
  ASSERT_TRUE(reply.has_value());
  Computed* computed = std::get_if<Computed>(&*reply);
  ASSERT_NE(computed, nullptr);
  EXPECT_EQ(computed->request, 7u);
  EXPECT_TRUE(computed->dark);
  EXPECT_EQ(computed->result.outcome, "SOLVED") << computed->result.message;
  // The body mass index example has figures, each drawn at twice the document's 520 by 340.
  ASSERT_FALSE(computed->figures.empty());
  // At most four figures come back, the same limit the figure answer reader keeps.
  EXPECT_LE(computed->figures.size(), 4u);
  for (const RenderedFigure& f : computed->figures) {
    ASSERT_TRUE(f.image) << f.slug;
    EXPECT_EQ(f.image->width, 1040u);
    EXPECT_EQ(f.image->height, 680u);
    // Four bytes per pixel, with no padding: 1040 × 680 × 4 = 2,828,800 bytes.
    EXPECT_EQ(f.image->pixels.size(), size_t{1040} * 680 * 4);
  }
  // Gives any second reply or second repaint time to arrive before the test checks that there was
  // exactly one of each.
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(seen.repaints, 1);
  EXPECT_FALSE(receiver.try_receive().has_value());
  EXPECT_EQ(g_reported, 0);
}

TEST_F(ComputeThreads, UnsolvedComputeRepliesWithoutRunningTheFigureRequest) {
  auto [sender, receiver] = make_reply_channel();
  Observed seen;
  CapabilityForm form = bmi_form();
  // Clearing the second row leaves the form unable to solve, so the outcome is NEEDS_INPUT.
  form.rows[1].value_text = "";
  t_accessor_calls = 0;
  // Run on the test thread because t_accessor_calls is thread_local and a worker thread would
  // count on its own copy.
  compute_worker(job_for(sender, COUNTING, form, seen, 3, false));  // on this thread, to count
  // Only the compute asked for the model; an unsolved result skips the figure request.
  EXPECT_EQ(t_accessor_calls, 1);
  std::optional<ReplyMessage> reply = receiver.try_receive();
  ASSERT_TRUE(reply.has_value());
  const Computed& computed = std::get<Computed>(*reply);
  EXPECT_EQ(computed.result.outcome, "NEEDS_INPUT");
  EXPECT_TRUE(computed.figures.empty());
  EXPECT_EQ(seen.repaints, 1);

  t_accessor_calls = 0;
  compute_worker(job_for(sender, COUNTING, bmi_form(), seen, 4, false));
  EXPECT_EQ(t_accessor_calls, 2);  // compute, then the figure request
}

TEST_F(ComputeThreads, BrokenInvariantsBecomeTheInternalFailureReply) {
  auto [sender, receiver] = make_reply_channel();
  Observed seen;
  // BROKEN fails in the compute itself and BREAKS_IN_FIGURES fails only in the figure request, yet
  // both must give the same reply, with the job's number and theme and no figures.
  for (const ModelEntry* model : {&BROKEN, &BREAKS_IN_FIGURES}) {
    t_accessor_calls = 0;
    compute_worker(job_for(sender, *model, bmi_form(), seen, 11, true));
    std::optional<ReplyMessage> reply = receiver.try_receive();
    ASSERT_TRUE(reply.has_value());
    const Computed& computed = std::get<Computed>(*reply);
    EXPECT_EQ(computed.request, 11u);
    EXPECT_TRUE(computed.dark);
    EXPECT_EQ(computed.result, internal_failure_result());
    EXPECT_EQ(computed.result.outcome, "INTERNAL_ERROR");
    EXPECT_EQ(computed.result.message, "This computation stopped unexpectedly. Try other inputs.");
    EXPECT_TRUE(computed.figures.empty());
  }
  // One report and one repaint for each of the two failed jobs.
  EXPECT_EQ(g_reported, 2);
  EXPECT_EQ(seen.repaints, 2);
}

TEST_F(ComputeThreads, WorkerEndsQuietlyWhenTheWindowHasClosed) {
  Observed seen;
  ReplySender sender;
  {
    auto channel = make_reply_channel();
    sender = channel.first;
  }  // the receiver is gone
  // Once the receiver is destroyed, send returns false; the worker must then end without reporting
  // a failure.
  EXPECT_FALSE(sender.send(Rerendered{}));
  compute_worker(job_for(sender, builtin_models()[0], bmi_form(), seen, 1, false));
  EXPECT_EQ(g_reported, 0);

  // A disconnected repaint handle asks for nothing.
  seen.handle.disconnect();
  // The worker's run left the count at 1, and after disconnect the callback is no longer called.
  seen.handle.request_repaint();
  EXPECT_EQ(seen.repaints, 1);
}

TEST_F(ComputeThreads, RerenderDrawsTheSameDocumentsForTheNewTheme) {
  auto [sender, receiver] = make_reply_channel();
  Observed seen;
  // The whole canvas is the light grey, so the first pixel shows which theme's grey was drawn.
  const std::string svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="520" height="340"><style>.f{fill:#8a8794}</style>)"
      R"(<rect class="f" width="520" height="340"/></svg>)";
  RerenderJob job;
  job.reply = sender;
  job.ctx = seen.handle;
  job.request = 5;
  job.dark = true;
  // Its 1×1 image is replaced by a new raster from its svg at the new theme; 1040 wide is twice
  // the 520 document.
  RenderedFigure drawn{"a", "A", "caption", svg,
                       std::make_shared<const FigureImage>(FigureImage{std::vector<uint8_t>(4, 1), 1, 1})};
  // With no svg and no image, this figure stays in the reply without an image and keeps its place
  // second in the list.
  RenderedFigure undrawable{"b", "B", "", "", nullptr};
  job.figures = {drawn, undrawable};
  rerender_figures(std::move(job));

  std::optional<ReplyMessage> reply = receiver.try_receive();
  ASSERT_TRUE(reply.has_value());
  const Rerendered& r = std::get<Rerendered>(*reply);
  EXPECT_EQ(r.request, 5u);
  EXPECT_TRUE(r.dark);
  ASSERT_EQ(r.figures.size(), 2u);
  EXPECT_EQ(r.figures[0].svg, svg);
  EXPECT_EQ(r.figures[0].slug, "a");
  ASSERT_TRUE(r.figures[0].image);
  EXPECT_EQ(r.figures[0].image->width, 1040u);
  // 0xa1 is the red channel that the dark theme gives for this grey, in place of 0x8a.
  EXPECT_EQ(r.figures[0].image->pixels[0], 0xa1);
  EXPECT_FALSE(r.figures[1].image);
  EXPECT_EQ(seen.repaints, 1);
}

TEST_F(ComputeThreads, DetachedThreadsGetTheirStackAndSurviveFailures) {
  std::atomic<size_t> stack{0};
  std::atomic<bool> done{false};
  ASSERT_TRUE(spawn_detached([&] {
    pthread_attr_t attr;
    size_t size = 0;
    // pthread_getattr_np is a glibc call; if it fails, size stays 0 and the check below fails.
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      pthread_attr_getstacksize(&attr, &size);
      pthread_attr_destroy(&attr);
    }
    stack = size;
    done = true;
  }));
  for (int i = 0; i < 1000 && !done; ++i) std::this_thread::sleep_for(5ms);
  // The detached thread's stack must be at least WORKER_STACK_BYTES, whatever the platform's
  // default.
  EXPECT_GE(stack.load(), WORKER_STACK_BYTES);

  // An exception that leaves the body must reach the failure reporter instead of ending the
  // process; the test waits up to about 5 seconds for the count.
  ASSERT_TRUE(spawn_detached([] { throw std::runtime_error("escaped"); }));
  for (int i = 0; i < 1000 && g_reported == 0; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(g_reported, 1);

  // warm_up must neither send nor report, so the count stays at the one from the thrown exception.
  warm_up();  // loads the model; nothing to send
  EXPECT_EQ(g_reported, 1);
}

// Stands in for thread creation that fails: the body is dropped and false comes back.
bool never_starts(std::function<void()>) { return false; }

// Keeps the job bodies so the test can run them later in an order it picks; it is cleared before
// and after use.
std::vector<std::function<void()>> g_held;
bool hold_body(std::function<void()> body) {
  g_held.push_back(std::move(body));
  return true;
}

TEST_F(ComputeThreads, StartingAComputeNumbersItsJobsAndCopiesTheForm) {
  auto [sender, receiver] = make_reply_channel();
  Observed seen;
  // start_thread replaces real thread creation, so no job runs until the test calls it from
  // g_held.
  ComputeSession session{.request_counter = 41, .reply_sender = sender, .dark = false, .start_thread = &hold_body};

  // With no page, nothing starts and the counter is not advanced.
  start_compute(session, nullptr, seen.handle);  // no capability page shown
  EXPECT_EQ(session.request_counter, 41u);
  EXPECT_TRUE(g_held.empty());

  ComputePage page{.busy = false, .form = bmi_form(), .model = &builtin_models()[0]};
  g_held.clear();
  // Each start takes the next number (42, then 43) and copies the form and the current theme into
  // its job, so later edits to the page or the theme do not reach it.
  start_compute(session, &page, seen.handle);
  session.dark = true;  // a theme switch while the first runs
  page.form.rows[0].value_text = "80";
  start_compute(session, &page, seen.handle);
  EXPECT_EQ(session.request_counter, 43u);
  EXPECT_TRUE(page.busy);
  ASSERT_EQ(g_held.size(), 2u);

  // The jobs run later, in either order; each reply carries its own number and theme.
  page.form.rows[0].value_text = "1000000";
  // The second job runs first, so its reply, number 43, is the first message on the channel.
  g_held[1]();
  g_held[0]();
  g_held.clear();
  std::optional<ReplyMessage> second = receiver.try_receive();
  std::optional<ReplyMessage> first = receiver.try_receive();
  ASSERT_TRUE(first && second);
  const Computed& a = std::get<Computed>(*first);
  const Computed& b = std::get<Computed>(*second);
  EXPECT_EQ(a.request, 42u);
  EXPECT_FALSE(a.dark);
  EXPECT_EQ(b.request, 43u);
  EXPECT_TRUE(b.dark);
  ASSERT_TRUE(a.result.solved && b.result.solved);
  EXPECT_NE(a.result.rows[0].copy_text, b.result.rows[0].copy_text);  // 70 kg, then 80 kg
}

TEST_F(ComputeThreads, AComputeThatCannotStartClearsTheBusyPageThroughItsReply) {
  auto [sender, receiver] = make_reply_channel();
  Observed seen;
  // Thread creation fails, yet the counter still advances to 1 and the page is marked busy; the
  // not-started reply sent at once is what clears that busy page through the usual reply path.
  ComputeSession session{.request_counter = 0, .reply_sender = sender, .dark = true, .start_thread = &never_starts};
  ComputePage page{.busy = false, .form = bmi_form(), .model = &builtin_models()[0]};
  start_compute(session, &page, seen.handle);
  EXPECT_EQ(session.request_counter, 1u);
  EXPECT_TRUE(page.busy);
  std::optional<ReplyMessage> reply = receiver.try_receive();
  ASSERT_TRUE(reply.has_value());
  const Computed& computed = std::get<Computed>(*reply);
  EXPECT_EQ(computed.request, 1u);
  EXPECT_EQ(computed.result, not_started_result());
  EXPECT_EQ(computed.result.message, "This computation could not be started. Try again.");
  EXPECT_EQ(seen.repaints, 1);
}

}  // namespace
}  // namespace desktop
