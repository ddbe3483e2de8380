// A small model definition and dispatcher for the figure tests: capabilities whose answers
// are simple functions of their inputs, a text answer, a list answer, a map answer, and one
// whose work grows with an input so that the work limit can stop it. Every dispatch is counted.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ov/engine/pack.h"
#include "ov/figures/sampler.h"
#include "ov/json/json.h"
#include "ov/py/context.h"

namespace ov::figures::testing {

// A clock that never moves: counts of evaluations and figures then never depend on how busy
// the machine is (the time budget is tested with clocks of its own).
inline Clock frozen_clock() {
  // Every call returns the same default-constructed time point, so any interval measured with this
  // clock is zero.
  return [] { return TimePoint{}; };
}

// Defines eleven procedures. The only declared input limits are t_bmi's (m from 1 to 700, h from
// 0.3 to 2.8) and t_count's (n at least 0). t_window and t_holes instead refuse values inside the
// dispatcher.
inline constexpr std::string_view FIGURE_TEST_DEFINITION = R"json({
  "kinds": {
    "mass": {"dim": ["1", "0", "0", "0", "0", "0", "0", "0"], "unit": "kg"},
    "length": {"dim": ["0", "1", "0", "0", "0", "0", "0", "0"], "unit": "m"}
  },
  "relations": [],
  "procedures": [
    {"key": "t_bmi", "name": "Body mass index", "method": "BMI = m/h^2", "primary": "BMI", "native": true,
     "inputs": [{"symbol": "m", "kind": "mass", "meaning": "body mass", "min": 1, "max": 700},
                {"symbol": "h", "kind": "length", "meaning": "height", "min": 0.3, "max": 2.8}],
     "outputs": [{"symbol": "BMI", "kind": "number", "meaning": "body mass index in kg/m^2"},
                 {"symbol": "BMI_prime", "kind": "number", "meaning": "BMI/25"}],
     "structured_example": "solve('t_bmi', m='70 kg', h='1.75 m')"},
    {"key": "t_line", "name": "Line", "method": "y = a x + b", "primary": "y", "native": true,
     "inputs": [{"symbol": "x", "kind": "number", "meaning": "abscissa"},
                {"symbol": "a", "kind": "number", "meaning": "slope", "required": false}],
     "outputs": [{"symbol": "y", "kind": "number", "meaning": "ordinate"},
                 {"symbol": "side", "kind": "number", "meaning": "side of zero"}],
     "structured_example": "solve('t_line', x='1')"},
    {"key": "t_window", "name": "Window", "method": "y = sqrt(1/4 - (x - 9/2)^2)", "primary": "y", "native": true,
     "inputs": [{"symbol": "x", "kind": "number", "meaning": "position"}],
     "outputs": [{"symbol": "y", "kind": "number", "meaning": "height of the arc"}],
     "structured_example": "solve('t_window', x='4.5')"},
    {"key": "t_holes", "name": "Holes", "method": "y = x", "primary": "y", "native": true,
     "inputs": [{"symbol": "x", "kind": "number", "meaning": "position"}],
     "outputs": [{"symbol": "y", "kind": "number", "meaning": "position again"}],
     "structured_example": "solve('t_holes', x='4.5')"},
    {"key": "t_flat", "name": "Flat", "method": "k = 1", "primary": "k", "native": true,
     "inputs": [{"symbol": "n", "type": "integer", "kind": "number", "meaning": "count", "required": false},
                {"symbol": "x", "kind": "number", "meaning": "amount", "required": false},
                {"symbol": "note", "type": "text", "meaning": "note", "required": false}],
     "outputs": [{"symbol": "k", "kind": "number", "meaning": "constant"}],
     "structured_example": "solve('t_flat', n=3)"},
    {"key": "t_count", "name": "Count", "method": "k = n^2", "primary": "k", "native": true,
     "inputs": [{"symbol": "n", "type": "integer", "kind": "number", "meaning": "count", "min": 0}],
     "outputs": [{"symbol": "k", "kind": "number", "meaning": "square"}],
     "structured_example": "solve('t_count', n=3)"},
    {"key": "t_slow", "name": "Slow", "method": "y = x", "primary": "y", "native": true,
     "inputs": [{"symbol": "x", "kind": "number", "meaning": "work"}],
     "outputs": [{"symbol": "y", "kind": "number", "meaning": "result"}],
     "structured_example": "solve('t_slow', x='1')"},
    {"key": "t_lists", "name": "Lists", "method": "c = d exp(-t)", "primary": "c", "native": true,
     "inputs": [{"symbol": "d", "kind": "number", "meaning": "dose"}],
     "outputs": [{"symbol": "t", "kind": "number", "meaning": "times"},
                 {"symbol": "c", "kind": "number", "meaning": "concentration"}],
     "structured_example": "solve('t_lists', d='10')"},
    {"key": "t_groups", "name": "Groups", "method": "g", "primary": "g", "native": true,
     "inputs": [{"symbol": "s", "kind": "number", "meaning": "scale"}],
     "outputs": [{"symbol": "g", "kind": "number", "meaning": "per group"}],
     "structured_example": "solve('t_groups', s='1')"},
    {"key": "t_choice", "name": "Choice", "method": "y", "primary": "y", "native": true,
     "inputs": [{"symbol": "x", "kind": "number", "meaning": "amount"},
                {"symbol": "mode", "type": "choice", "choices": ["low", "mid", "high"], "meaning": "mode of use"},
                {"symbol": "flag", "type": "boolean", "meaning": "doubling", "required": false}],
     "outputs": [{"symbol": "y", "kind": "number", "meaning": "result"}],
     "structured_example": "solve('t_choice', x='1', mode='low')"},
    {"key": "t_verdict", "name": "Verdict", "method": "class", "primary": "verdict", "native": true,
     "inputs": [{"symbol": "x", "kind": "number", "meaning": "first score"},
                {"symbol": "y", "kind": "number", "meaning": "second score"}],
     "outputs": [{"symbol": "verdict", "kind": "number", "meaning": "verdict"}],
     "structured_example": "solve('t_verdict', x='1', y='1')"}
  ]
})json";

// Dispatches counted since the last reset.
inline int& dispatch_count() {
  // The count is thread_local, so tests on different threads keep separate counts. A test resets
  // it by assigning 0 through the returned reference.
  thread_local int count = 0;
  return count;
}

// What t_flat was called with, in call order: n and x as numbers, note as its text.
inline std::vector<std::string>& flat_calls() {
  // Entries accumulate across calls on the same thread until a test clears the vector.
  thread_local std::vector<std::string> calls;
  return calls;
}

// Added to every body mass index, so a test can tell a fresh solve from a reused answer.
inline double& bmi_offset() {
  // Stays 0 unless a test sets it, and is read on every t_bmi call.
  thread_local double offset = 0;
  return offset;
}

// Number and Integer arguments become doubles. A missing argument, or one of any other type, gives
// the fallback, which defaults to 0.
inline double number_arg(const engine::ArgMap& args, const char* name, double fallback = 0) {
  auto it = args.find(name);
  if (it == args.end()) return fallback;
  if (const auto* n = std::get_if<engine::InputArg::Number>(&it->second.value)) return n->value;
  if (const auto* i = std::get_if<engine::InputArg::Integer>(&it->second.value)) return static_cast<double>(i->value);
  return fallback;
}

inline json::Value num(double x) { return json::Value::from_f64(x); }

// Runs `steps` counted runtime operations; false when the work limit stopped them.
inline bool spend_work(uint64_t steps) {
  // Stops at the first refused step; zero steps always succeed.
  for (uint64_t i = 0; i < steps; ++i)
    if (!py::work_step()) return false;
  return true;
}

inline engine::ProcedureOutcome figure_test_dispatch(std::string_view key, const engine::ArgMap& args) {
  using PO = engine::ProcedureOutcome;
  // The call is counted before any work is spent, so calls that later fail or are refused are
  // counted too.
  ++dispatch_count();
  // Every dispatch, whatever its key, first spends 10 steps. So even an unknown key costs work,
  // and every key fails once the limit is reached.
  if (!spend_work(10)) return PO::failed();
  if (key == "t_bmi") {
    const double m = number_arg(args, "m"), h = number_arg(args, "h");
    // For m 70 and h 1.75, BMI is 70 / 3.0625 = 22.86 and BMI_prime is 0.914, before the offset is
    // added.
    const double bmi = m / (h * h) + bmi_offset();
    return PO::done({{"BMI", num(bmi)}, {"BMI_prime", num(bmi / 25)}}, 0);
  }
  if (key == "t_line") {
    // A missing slope counts as 2, so x 3 gives y 7. x 0 reports "positive".
    const double x = number_arg(args, "x"), a = number_arg(args, "a", 2);
    return PO::done({{"y", num(a * x + 1)}, {"side", json::Value::from_string(x < 0 ? "negative" : "positive")}}, 0);
  }
  if (key == "t_window") {
    // answers only between 4 and 5
    const double x = number_arg(args, "x");
    // Both ends are refused, because x 4 and x 5 both give |x − 4.5| = 0.5.
    if (std::fabs(x - 4.5) >= 0.5) return PO::refused("x must lie between 4 and 5");
    return PO::done({{"y", num(std::sqrt(0.25 - (x - 4.5) * (x - 4.5)))}}, 0);
  }
  if (key == "t_holes") {
    // answers only where the whole part is even
    const double x = number_arg(args, "x");
    // The floor is taken first, so 4.9 answers and 5.0 is refused. For −1.5 the floor is −2 and
    // fmod gives −0, which compares equal to 0, so it answers.
    if (std::fmod(std::floor(x), 2) != 0) return PO::refused("x must have an even whole part");
    return PO::done({{"y", num(x)}}, 0);
  }
  if (key == "t_flat") {
    // n is always recorded before x, whatever order the call used, each as its number text. The
    // note comes last and must be a Text argument, since std::get throws otherwise.
    for (const char* name : {"n", "x"})
      if (args.count(name)) flat_calls().push_back(std::string(name) + "=" + json::f64_text(number_arg(args, name)));
    if (auto it = args.find("note"); it != args.end())
      flat_calls().push_back("note=" + std::get<engine::InputArg::Text>(it->second.value).value);
    return PO::done({{"k", num(1)}}, 0);
  }
  if (key == "t_count") {
    const double n = number_arg(args, "n");
    // An integer n arrives as an Integer alternative and is widened to a double by number_arg.
    return PO::done({{"k", num(n * n)}}, 0);
  }
  if (key == "t_slow") {
    // 3000 steps, but a million between 4 and 6.
    const double x = number_arg(args, "x");
    // The range is open: x 4 and x 6 cost 3000 steps, while x 5 costs 1,000,000. Both are on top
    // of the 10 steps every dispatch spends.
    if (!spend_work(x > 4 && x < 6 ? 1'000'000 : 3000)) return PO::failed();
    return PO::done({{"y", num(x)}}, 0);
  }
  if (key == "t_lists") {
    const double d = number_arg(args, "d");
    json::Value::Array t, c;
    // Uses five fixed times, with c = d·e^(−t/4). For d 10, c at t 4 is 3.68.
    for (double ti : {0.0, 1.0, 2.0, 4.0, 8.0}) {
      t.push_back(num(ti));
      c.push_back(num(d * std::exp(-ti / 4)));
    }
    return PO::done({{"t", json::Value::from_array(std::move(t))}, {"c", json::Value::from_array(std::move(c))}}, 0);
  }
  if (key == "t_groups") {
    const double s = number_arg(args, "s");
    json::Value::Object g;
    // Builds a map answer that mixes two numbers with one text entry.
    g.emplace_back("alpha", num(1 * s));
    g.emplace_back("beta", num(2.5 * s));
    g.emplace_back("label", json::Value::from_string("text"));
    return PO::done({{"g", json::Value::from_object(std::move(g))}}, 0);
  }
  if (key == "t_choice") {
    const double x = number_arg(args, "x");
    // mode is required, since args.at throws when it is absent. Any text other than low or mid
    // gives a factor of 4, and flag is never read.
    const std::string& mode = std::get<engine::InputArg::Text>(args.at("mode").value).value;
    const double f = mode == "low" ? 1 : mode == "mid" ? 2 : 4;
    return PO::done({{"y", num(f * x)}}, 0);
  }
  if (key == "t_verdict") {
    const double x = number_arg(args, "x"), y = number_arg(args, "y");
    // The sum must exceed 2, so x 1 and y 1 give "low".
    return PO::done({{"verdict", json::Value::from_string(x + y > 2 ? "high" : "low")}}, 0);
  }
  // Any key not listed above fails.
  return PO::failed();
}

inline const engine::Pack& figure_test_pack() {
  // The pack is loaded once and shared. A load error is reported to the test framework with its
  // message, and then the process aborts.
  static const engine::Pack pack = [] {
    auto loaded = engine::load_pack_text(FIGURE_TEST_DEFINITION);
    if (!loaded) {
      ADD_FAILURE() << loaded.error();
      std::abort();
    }
    engine::Pack p = std::move(*loaded);
    p.dispatcher = figure_test_dispatch;
    return p;
  }();
  return pack;
}

}  // namespace ov::figures::testing
