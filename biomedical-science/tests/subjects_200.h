// 200 survival subjects with ties and censoring, shared by the work-count test and the compute
// benchmark (bench/cpython/procedures.py builds the same): times 1..60, three events in four,
// the covariate from a second draw, and the two groups it splits them into.
#pragma once

#include <cstdint>
#include <string>

namespace bms::testing {

struct Subjects {
  std::string times, events, x, times_a, events_a, times_b, events_b;
};

inline Subjects subjects_200() {
  Subjects s;
  uint64_t state = 12345;
  const auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  };
  const auto append = [](std::string& list, uint32_t v) {
    if (!list.empty()) list += ", ";
    list += std::to_string(v);
  };
  for (int i = 0; i < 200; ++i) {
    const uint32_t t = 1 + next() % 60;
    const uint32_t e = next() % 4 != 0 ? 1 : 0;
    const uint32_t x = next() % 2;
    append(s.times, t);
    append(s.events, e);
    append(s.x, x);
    append(x == 0 ? s.times_a : s.times_b, t);
    append(x == 0 ? s.events_a : s.events_b, e);
  }
  return s;
}

}  // namespace bms::testing
