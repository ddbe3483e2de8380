// Readers that recognise what a text input holds before the planner varies it: a number with
// its unit, a list of boolean assignments, a boolean formula. They never evaluate.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov::figures {

struct NumberText {
  double value;
  std::string unit;  // may be empty
};
// "70 kg", "−3.5e2 mg/L", ".5"; nothing for an expression such as "3 + 4" or "(3)".
std::optional<NumberText> read_number_text(std::string_view text);

struct Assignment {
  std::string name;
  size_t value_start;
  size_t value_end;
};
// "a = true, b: 0": at most 6 distinct names, each set to a truth value.
std::optional<std::vector<Assignment>> read_assignments(std::string_view text);

struct Occurrence {
  size_t start;
  size_t end;
  std::string name;
};
struct Formula {
  std::vector<std::string> variables;  // distinct, ascending by bytes
  std::vector<Occurrence> occurrences;
};
// "(a and not b) or c": at least one operator, 1 to 6 distinct variables.
std::optional<Formula> read_formula(std::string_view text);

}  // namespace ov::figures
