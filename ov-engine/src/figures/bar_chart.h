// The bar chart: one or more series of optional values over category labels, on a linear
// scale through zero or a logarithmic one, with value labels, category labels and a legend.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov::figures {

struct BarSeries {
  std::string name;                           // shown only in the legend
  std::vector<std::optional<double>> values;  // position k belongs to category k
};

// The SVG body; empty when there are no categories or no present value.
std::string bar_chart(std::span<const std::string> labels, std::span<const BarSeries> series,
                      std::span<const size_t> highlighted, std::string_view x_label, std::string_view y_label,
                      std::string_view heading);
std::string bar_chart_one(std::span<const std::string> labels, const BarSeries& series,
                          std::span<const size_t> highlighted, std::string_view x_label, std::string_view y_label,
                          std::string_view heading);

}  // namespace ov::figures
