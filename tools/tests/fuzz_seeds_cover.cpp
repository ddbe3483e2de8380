// Feeds each fuzz target's seeds to the target's first step and prints the share that gets past
// its first refusal; fails for a target below its floor, without seeds, or without a first step.
//
// usage: fuzz-seeds-cover SEED_DIR TARGET...   (the seeds of TARGET are SEED_DIR/fuzz-TARGET/*)
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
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
#include "ov/num/number_text.h"

namespace {

namespace fs = std::filesystem;
using ov::num::decimal_text;

// Seeds that stop at the first refusal only exercise that refusal: most must go further. Each
// target's floor lies a few points under the share its seeds reach, so that a first step that
// loses part of its input (its first byte, say) falls below it.
struct Target {
  std::string_view name;
  std::optional<std::string> (*first_refusal)(std::string_view);
  size_t min_percent;
};

constexpr Target TARGETS[] = {
    {"ask_question", ov::fuzzing::ask_question::first_refusal, 72},
    {"ask_search", ov::fuzzing::ask_search::first_refusal, 82},
    {"compute_builtin", ov::fuzzing::compute_builtin::first_refusal, 95},
    {"compute_request", ov::fuzzing::compute_request::first_refusal, 95},
    {"figure_request", ov::fuzzing::figure_request::first_refusal, 90},
    {"json_read", ov::fuzzing::json_read::first_refusal, 95},
    {"sym_text", ov::fuzzing::sym_text::first_refusal, 75},
    {"symbolic_ops", ov::fuzzing::symbolic_ops::first_refusal, 72},
    {"unit_parse", ov::fuzzing::unit_parse::first_refusal, 95},
};

// The fuzz runs read no more of an input than this (./dev fuzz: -max_len).
constexpr size_t MAX_SEED_BYTES = 65536;
constexpr size_t REFUSALS_SHOWN = 3;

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

// Prints the target's share and floor; false when the share is below the floor or there are no
// seeds.
bool cover(const Target& target, const fs::path& folder) {
  const std::string label = "fuzz-" + std::string(target.name);
  std::vector<fs::path> seeds;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->is_regular_file()) seeds.push_back(it->path());
  if (seeds.empty()) {
    say(label + ": no seeds in " + folder.string());
    return false;
  }
  std::sort(seeds.begin(), seeds.end());
  size_t passed = 0;
  std::vector<std::string> refusals;
  for (const fs::path& path : seeds) {
    std::optional<std::string> why = "does not read, or is longer than " + decimal_text(MAX_SEED_BYTES) + " bytes";
    if (std::optional<std::string> seed = read_seed(path)) why = target.first_refusal(*seed);
    if (!why)
      ++passed;
    else if (refusals.size() < REFUSALS_SHOWN)
      refusals.push_back("  " + label + "/" + path.filename().string() + ": " + *why);
  }
  const bool enough = passed * 100 >= seeds.size() * target.min_percent;
  say(label + ": " + decimal_text(passed) + " of " + decimal_text(seeds.size()) + " seeds (" +
      decimal_text(passed * 100 / seeds.size()) + "%) pass the first step, floor " + decimal_text(target.min_percent) +
      "%" + (enough ? "" : "; below it, refused, for one:"));
  if (!enough)
    for (const std::string& r : refusals) say(r);
  return enough;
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
  }
  return all ? 0 : 1;
}
