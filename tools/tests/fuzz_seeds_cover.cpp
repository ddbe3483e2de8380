// Feeds each fuzz target's seeds to the target's first step and prints the share that gets past
// its first refusal and the shares whose answer changes with the seed's first and last byte;
// fails for a target below a floor, without seeds, or without a first step, and for a symbolic
// seed program that does not end as tools/fuzz_seeds.py says or does not fit the target's stack.
//
// usage: fuzz-seeds-cover SEED_DIR TARGET...   (the seeds of TARGET are SEED_DIR/fuzz-TARGET/*)
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "fuzz/ask_question.h"
#include "fuzz/ask_search.h"
#include "fuzz/compute_builtin.h"
#include "fuzz/compute_request.h"
#include "fuzz/figure_request.h"
#include "fuzz/json_read.h"
#include "fuzz/sym_text.h"
#include "fuzz/symbolic_ops.h"
#include "fuzz/unit_parse.h"
#include "ov/json/json.h"
#include "ov/num/number_text.h"
#include "ov/py/text.h"
#include "ov/sym/sym_api.h"

namespace {

namespace fs = std::filesystem;
using ov::num::decimal_text;

// What a first step gave for an input, as text: two inputs that it treats alike answer the same.
std::string question_answer(std::string_view q) { return ov::json::write(ov::fuzzing::ask_question::first_step(q)); }
std::string search_answer(std::string_view q) { return ov::fuzzing::ask_search::first_step(q); }
std::string builtin_answer(std::string_view r) { return ov::fuzzing::compute_builtin::first_step(r); }
std::string request_answer(std::string_view r) { return ov::fuzzing::compute_request::first_step(r); }
std::string figure_answer(std::string_view r) { return ov::fuzzing::figure_request::first_step(r); }

std::string json_answer(std::string_view text) {
  auto value = ov::fuzzing::json_read::first_step(text);
  return value ? ov::json::write(*value) : "refused: " + value.error();
}

std::string expression_answer(std::string_view text) {
  auto e = ov::fuzzing::sym_text::first_step(text);
  return e ? ov::sym::expr_print(*e) : "refused: " + e.error();
}

std::string unit_answer(std::string_view text) {
  auto unit = ov::fuzzing::unit_parse::first_step(text);
  if (!unit) return "refused: " + unit.error();
  std::string out;
  for (const ov::engine::Rational& e : unit->dims.exps) out += decimal_text(e.num) + "/" + decimal_text(e.den) + " ";
  return out + "scale " + ov::num::float_repr(unit->scale) + " offset " + ov::num::float_repr(unit->offset);
}

std::string program_answer(std::string_view program) {
  const ov::fuzzing::symbolic_ops::Run run = ov::fuzzing::symbolic_ops::first_step(program);
  std::string out = decimal_text(run.steps) + " steps:";
  for (const ov::py::PyValue& v : run.stack) out += " " + ov::py::value_repr(v) + ";";
  if (run.first_error) out += " step " + decimal_text(run.error_step) + ": " + run.first_error->message;
  return out;
}

// Seeds that stop at the first refusal only exercise that refusal: most must go further. That
// share alone misses a first step that does not read its whole input: one that loses the first
// byte can pass as many seeds or more (a question without its first letter is still read), and
// one that hands the engine a constant valid request passes them all. So each seed is also
// answered with its first byte changed and with its last byte changed, and most of these twins
// must be answered otherwise than the seed. A first step that loses the first byte (or the last)
// reads the same from a seed and its twin, and one that answers a constant request reads the same
// from every input: that byte's share falls to none, far under its floor. Each floor lies a few
// points under the share the seeds reach today.
struct Target {
  std::string_view name;
  std::optional<std::string> (*first_refusal)(std::string_view);
  std::string (*answer)(std::string_view);
  size_t min_percent;        // of seeds past the first refusal
  size_t min_first_percent;  // of seeds answered otherwise with their first byte changed
  size_t min_last_percent;   // of seeds answered otherwise with their last byte changed
};

constexpr Target TARGETS[] = {
    {"ask_question", ov::fuzzing::ask_question::first_refusal, question_answer, 72, 95, 95},
    {"ask_search", ov::fuzzing::ask_search::first_refusal, search_answer, 82, 82, 74},
    {"compute_builtin", ov::fuzzing::compute_builtin::first_refusal, builtin_answer, 95, 95, 95},
    {"compute_request", ov::fuzzing::compute_request::first_refusal, request_answer, 95, 95, 95},
    {"figure_request", ov::fuzzing::figure_request::first_refusal, figure_answer, 90, 90, 90},
    {"json_read", ov::fuzzing::json_read::first_refusal, json_answer, 95, 95, 95},
    {"sym_text", ov::fuzzing::sym_text::first_refusal, expression_answer, 75, 93, 94},
    {"symbolic_ops", ov::fuzzing::symbolic_ops::first_refusal, program_answer, 72, 95, 88},
    {"unit_parse", ov::fuzzing::unit_parse::first_refusal, unit_answer, 95, 95, 95},
};

// The fuzz runs read no more of an input than this (./dev fuzz: -max_len).
constexpr size_t MAX_SEED_BYTES = 65536;
constexpr size_t REFUSALS_SHOWN = 3;
// At most this many of a target's seeds, spread evenly over them, are also answered with a byte
// changed: a question with a byte changed takes the free reader's longer way, and a lost byte
// brings the share of this many to none as surely as of all.
constexpr size_t TWINS_PER_TARGET = 150;

void say(const std::string& line) { std::fputs((line + "\n").c_str(), stdout); }

// The seed's bytes, or nothing for a file that does not read or is longer than a fuzz run reads.
std::optional<std::string> read_seed(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(MAX_SEED_BYTES + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (in.bad() || static_cast<size_t>(in.gcount()) > MAX_SEED_BYTES) return std::nullopt;
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// The seed with its byte at `at` changed, to another of its kind mostly: a letter to a letter, a
// digit to a digit, a program's step to another step.
std::string changed(std::string seed, size_t at) {
  seed[at] = static_cast<char>(static_cast<uint8_t>(seed[at]) ^ 2);
  return seed;
}

// Prints a share beside its floor, "12 of 16 seeds (75%, one seed in 3) pass, floor 70%" for
// the sample ", one seed in 3"; false when it is below the floor.
bool share(const std::string& label, size_t part, size_t whole, const std::string& sample, const std::string& what,
           size_t floor) {
  const bool enough = part * 100 >= whole * floor;
  say(label + ": " + decimal_text(part) + " of " + decimal_text(whole) + " seeds (" + decimal_text(part * 100 / whole) +
      "%" + sample + ") " + what + ", floor " + decimal_text(floor) + "%" + (enough ? "" : "; below it"));
  return enough;
}

// The target's seeds in order of their names, or nothing when the folder holds none.
std::vector<fs::path> seeds_in(const fs::path& folder) {
  std::vector<fs::path> seeds;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->is_regular_file()) seeds.push_back(it->path());
  std::sort(seeds.begin(), seeds.end());
  return seeds;
}

// Prints the target's shares and floors; false when a share is below its floor or there are no
// seeds.
bool cover(const Target& target, const fs::path& folder) {
  const std::string label = "fuzz-" + std::string(target.name);
  const std::vector<fs::path> seeds = seeds_in(folder);
  if (seeds.empty()) {
    say(label + ": no seeds in " + folder.string());
    return false;
  }
  const size_t stride = (seeds.size() + TWINS_PER_TARGET - 1) / TWINS_PER_TARGET;
  size_t passed = 0, compared = 0, first_tells = 0, last_tells = 0;
  std::vector<std::string> refusals;
  for (size_t i = 0; i < seeds.size(); ++i) {
    const bool twins = i % stride == 0;
    compared += twins;
    std::optional<std::string> why = "does not read, or is longer than " + decimal_text(MAX_SEED_BYTES) + " bytes";
    if (std::optional<std::string> seed = read_seed(seeds[i])) {
      why = target.first_refusal(*seed);
      if (twins && !seed->empty()) {
        const std::string answer = target.answer(*seed);
        first_tells += target.answer(changed(*seed, 0)) != answer;
        last_tells += target.answer(changed(*seed, seed->size() - 1)) != answer;
      }
    }
    if (!why)
      ++passed;
    else if (refusals.size() < REFUSALS_SHOWN)
      refusals.push_back("  " + label + "/" + seeds[i].filename().string() + ": " + *why);
  }
  const bool enough = share(label, passed, seeds.size(), "", "pass the first step", target.min_percent);
  if (!enough) {
    say("  refused, for one:");
    for (const std::string& r : refusals) say(r);
  }
  const std::string sample = stride == 1 ? "" : ", one seed in " + decimal_text(stride);
  const bool first = share(label, first_tells, compared, sample, "answer otherwise with their first byte changed",
                           target.min_first_percent);
  const bool last = share(label, last_tells, compared, sample, "answer otherwise with their last byte changed",
                          target.min_last_percent);
  return enough && first && last;
}

// tools/fuzz_seeds.py ends each symbolic program by differentiating the expression it built,
// substituting into that derivative and expanding it, and taking the expression's polynomial,
// and leaves out a program whose values do not all fit on the target's stack: the target keeps
// an answer only while the stack has room, and substitutes into and expands the value it kept
// last, so a derivative left off the full stack would have them act on another value. Fails
// for a program that does not end in those steps or whose run leaves a value off.
bool programs_fit(const fs::path& folder) {
  namespace ops = ov::fuzzing::symbolic_ops;
  const std::string label = "fuzz-symbolic_ops";
  const std::vector<fs::path> seeds = seeds_in(folder);
  size_t fit = 0;
  std::vector<std::string> misfits;
  for (const fs::path& path : seeds) {
    const std::optional<std::string> program = read_seed(path);
    std::string why;
    if (!program || program->size() % 3 != 0 || program->size() < 12) {
      why = "not whole steps, or too few for an expression and its closing steps";
    } else {
      const auto op = [&](size_t from_end) {
        return static_cast<uint8_t>((*program)[program->size() - 3 * from_end]) % 12;
      };
      const ops::Run run = ops::first_step(*program);
      if (op(3) != 9 || op(2) != 10 || op(1) != 11)
        why = "ends in steps " + decimal_text(op(3)) + ", " + decimal_text(op(2)) + ", " + decimal_text(op(1)) +
              ", not diff, subs and expand, Poly (9, 10, 11)";
      else if (run.left_off != 0)
        why = "leaves " + decimal_text(run.left_off) + " of its answers off the full stack";
    }
    if (why.empty())
      ++fit;
    else if (misfits.size() < REFUSALS_SHOWN)
      misfits.push_back("  " + label + "/" + path.filename().string() + ": " + why);
  }
  const bool all = !seeds.empty() && fit == seeds.size();
  say(label + ": " + decimal_text(fit) + " of " + decimal_text(seeds.size()) +
      " programs end in diff, subs and expand, Poly and keep every answer on the stack of " +
      decimal_text(ops::STACK_LIMIT) + (all ? "" : "; for one that does not:"));
  for (const std::string& m : misfits) say(m);
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    say("usage: fuzz-seeds-cover SEED_DIR TARGET...");
    return 2;
  }
  const fs::path seed_dir = argv[1];
  bool all = true;
  for (int i = 2; i < argc; ++i) {
    const std::string_view name = argv[i];
    const auto* target =
        std::find_if(std::begin(TARGETS), std::end(TARGETS), [&](const Target& t) { return t.name == name; });
    if (target == std::end(TARGETS)) {
      say("fuzz-" + std::string(name) + ": no first step to cover; add its header to tools/tests/fuzz_seeds_cover.cpp");
      all = false;
      continue;
    }
    all = cover(*target, seed_dir / ("fuzz-" + std::string(name))) && all;
    if (name == "symbolic_ops") all = programs_fit(seed_dir / "fuzz-symbolic_ops") && all;
  }
  return all ? 0 : 1;
}
