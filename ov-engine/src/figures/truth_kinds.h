// The figure kinds for text inputs that hold truth values, boolean formulas or genotypes: the
// answer over every assignment (a truth table or a Karnaugh map), and over every genotype of
// one gene (bars) or of the first gene of two inputs (a 3 by 3 grid).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ov/figures/readers.h"
#include "ov/figures/records.h"
#include "ov/figures/sampler.h"

namespace ov::figures {

std::optional<FigureSketch> truth_table_figure(Sampler& sampler, const FigureContext& context);

// The bar figure, then the grid figure, each only when it applies.
std::vector<FigureSketch> genotype_figure(Sampler& sampler, const FigureContext& context);

// The formula text with every variable occurrence written as `true_text` or `false_text` by the
// bit of its variable in `row` (the first of `variables` the most significant; a name not
// among them counts as false).
std::string substitute_variables(std::string_view text, std::span<const Occurrence> occurrences,
                                 std::span<const std::string> variables, uint64_t row, std::string_view true_text,
                                 std::string_view false_text);

// The replacement of an assignment's value text for one bit, in the value's own spelling.
std::string truth_replacement(std::string_view value, bool bit);

}  // namespace ov::figures
