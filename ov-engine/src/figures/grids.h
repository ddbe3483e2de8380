// The grid drawings that several figure kinds share: the heat map of shaded cells, the truth
// table and the Karnaugh map, and the same-scale frame and small-matrix reader of the plane.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ov/figures/svg.h"
#include "ov/json/json.h"

namespace ov::figures {

using Matrix = std::vector<std::vector<double>>;

// Cells shaded by size and coloured by sign; small grids carry their numbers. The first row's
// length sets the column count; at least one row is given.
std::string heat_map_figure(const Matrix& rows, std::span<const std::string> row_labels,
                            std::span<const std::string> column_labels, std::string_view heading);

// One value column of a truth table: an optional value per row.
struct TruthColumn {
  std::string name;
  std::vector<std::optional<double>> values;
};

// Up to four variables as a table (first variable the most significant bit of a row number).
std::string truth_table_grid(std::span<const std::string> variables, std::span<const TruthColumn> columns, bool ring,
                             uint64_t ring_row, std::string_view heading);
// Five or six variables as a Karnaugh map with rows and columns in reflected Gray code order.
std::string karnaugh_grid(std::span<const std::string> variables, std::span<const std::optional<double>> values,
                          bool ring, uint64_t ring_index, std::string_view heading);
// The `width` low bits of `value`, most significant first.
std::string gray_bits(uint64_t value, unsigned width);

// Value ranges in which one unit is equally long across and up, the data centred in the plot
// area. Both lists hold at least one value.
std::pair<Axis, Axis> equal_aspect_frame(std::span<const double> xs, std::span<const double> ys);

// 1 to 40 rows of 1 to 40 finite numbers each, all of one length; nothing for anything else.
std::optional<Matrix> matrix_of_json(const json::Value& value);

// The shortest text that reads back as the same double (14 as "14"), for font sizes.
std::string shortest_number(double x);

}  // namespace ov::figures
