// The figure kinds that draw structure rather than numbers over an input: the network of an
// edges input (or of the answer's edge lists) and the plane of points or vectors. Neither
// evaluates the capability; each returns a sketch or nothing.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ov/figures/records.h"

namespace ov::figures {

std::optional<FigureSketch> network_figure(const FigureContext& context);

// The pieces of a text split at commas, semicolons and spaces, trimmed, empty ones skipped.
std::vector<std::string> split_names(std::string_view text);

std::optional<FigureSketch> plane_figure(const FigureContext& context);

// format_number with 4 significant digits, per value.
std::vector<std::string> number_texts(std::span<const double> values);

// One two-entry vector of the plane figure.
struct VectorEntry {
  std::string name;
  double x = 0;
  double y = 0;
  bool answer = false;
};

// Whether the entry's unit (its output's, or its input's kind unit) is `unit`; an unknown name
// has the empty unit.
bool has_unit(const FigureContext& context, std::string_view unit, const VectorEntry& entry);

}  // namespace ov::figures
