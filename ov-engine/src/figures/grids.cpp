// Heat map, truth table and Karnaugh map bodies, and the equal-aspect frame and matrix reader:
// fixed element templates appended to one growing text.
#include "ov/figures/grids.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "ov/figures/labels.h"
#include "ov/num/number_text.h"

namespace ov::figures {
namespace {

// Answers with more rows or columns than this are not read as matrices.
constexpr size_t MAX_MATRIX_SIDE = 40;
// Cell numbers are written only up to this many cells, as in a 12 by 12 map.
constexpr size_t HEAT_NUMBER_CELLS = 144;
// Row and column labels are thinned to about this many per side.
constexpr size_t HEAT_LABELS_PER_SIDE = 16;
constexpr size_t ROW_LABEL_CHARS = 10;
constexpr size_t COLUMN_LABEL_CHARS = 8;

void append_fixed2(std::string& out, double x) {
  // The buffer holds the widest double in fixed form with two decimals, some 309 digits before the
  // point plus sign, point and decimals.
  char buf[352];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 2);
  out.append(buf, r.ptr);
}

// The smaller of two, a NaN losing to the other.
double min_number(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::min(a, b);
}

std::string cell_number(double v) { return xml_escape(num::format_number(v, FIGURE_DIGITS)); }

// `<text class="C" x=".." y=".." text-anchor="A" font-size="F">T</text>`; T is escaped already.
void append_text(std::string& out, std::string_view css, double x, double y, std::string_view anchor,
                 const std::string& font_size, std::string_view text) {
  out += "<text class=\"";
  out += css;
  out += "\" x=\"";
  append_fixed1(out, x);
  out += "\" y=\"";
  append_fixed1(out, y);
  out += "\" text-anchor=\"";
  out += anchor;
  out += "\" font-size=\"";
  out += font_size;
  out += "\">";
  out += text;
  out += "</text>";
}

void append_rect(std::string& out, std::string_view css, double x, double y, double w, double h) {
  out += "<rect class=\"";
  out += css;
  out += "\" x=\"";
  append_fixed1(out, x);
  out += "\" y=\"";
  append_fixed1(out, y);
  out += "\" width=\"";
  append_fixed1(out, w);
  out += "\" height=\"";
  append_fixed1(out, h);
  out += "\"/>";
}

std::string join(std::span<const std::string> items, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += sep;
    out += items[i];
  }
  return out;
}

// An equal or infinite span is padded by 1 around zero or by 10% of |lo| otherwise; lo = hi = 5
// becomes 4.5..5.5.
void widen(double& lo, double& hi) {
  if (hi > lo && std::isfinite(hi - lo)) return;
  const double pad = lo == 0 ? 1 : 0.1 * std::fabs(lo);
  lo -= pad;
  hi += pad;
}

void min_max(std::span<const double> values, double& lo, double& hi) {
  // A NaN seed from values[0] is replaced by the first non-NaN value; empty input gives 0..0 and
  // all-NaN input leaves both NaN.
  lo = hi = values.empty() ? 0 : values[0];
  for (double v : values) {
    if (std::isnan(v)) continue;
    if (std::isnan(lo) || v < lo) lo = v;
    if (std::isnan(hi) || v > hi) hi = v;
  }
}

}  // namespace

std::string shortest_number(double x) {
  char buf[64];
  // to_chars without a format gives the shortest text that reads back to the same double, so 13
  // gives "13" and 9.6 gives "9.6".
  auto r = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, r.ptr);
}

std::string heat_map_figure(const Matrix& rows, std::span<const std::string> row_labels,
                            std::span<const std::string> column_labels, std::string_view heading) {
  std::string out;
  draw_heading(out, heading);
  // The heading is written even for an empty matrix, which returns it alone.
  if (rows.empty()) return out;
  const size_t r_count = rows.size();
  const size_t k_count = rows[0].size();
  const double R = static_cast<double>(r_count), K = static_cast<double>(k_count);
  // The cell side is the smaller of 394 / columns and 254 / rows, at most 70; 5 rows of 10 give
  // min(39.4, 50.8) = 39.4, and x0 centres the grid in the 394-pixel area starting at 110.
  const double cell = std::min(min_number(394 / K, 254 / R), 70.0);
  const double x0 = (394 - cell * K) / 2 + 110;
  // m is the largest finite |v|, and opacity runs 0.12 + 0.78 |v| / m; with m = 10 a value -5 gets
  // 0.51 in the negative class.
  double m = 0;
  for (const std::vector<double>& row : rows)
    for (double v : row)
      if (std::isfinite(v)) m = std::max(m, std::fabs(v));
  // Cell number font is 0.32 of the cell side, clamped to 8..14.
  const double f = std::min(std::max(0.32 * cell, 8.0), 14.0);
  const std::string f_text = shortest_number(f);
  const bool numbers = k_count * r_count <= HEAT_NUMBER_CELLS;
  for (size_t r = 0; r < r_count; ++r) {
    for (size_t j = 0; j < rows[r].size(); ++j) {
      const double v = rows[r][j];
      const double x = x0 + static_cast<double>(j) * cell, y = 52 + static_cast<double>(r) * cell;
      // A non-finite cell is drawn as a full-size ovp-f rect with no number.
      if (!std::isfinite(v)) {
        append_rect(out, "ovp-f", x, y, cell, cell);
        continue;
      }
      out += "<rect class=\"";
      out += v < 0 ? "ovp-hn" : "ovp-hp";
      out += "\" x=\"";
      append_fixed1(out, x);
      out += "\" y=\"";
      append_fixed1(out, y);
      out += "\" width=\"";
      // The coloured rect is one pixel short of the cell to leave a gap between neighbours.
      append_fixed1(out, cell - 1);
      out += "\" height=\"";
      append_fixed1(out, cell - 1);
      out += "\" fill-opacity=\"";
      append_fixed2(out, m > 0 ? 0.12 + 0.78 * std::fabs(v) / m : 0.12);
      out += "\"/>";
      if (numbers)
        append_text(out, "ovp-ht", x + cell / 2, y + cell / 2 + 0.35 * f, "middle", f_text,
                    xml_escape(num::format_number(v, 3)));
    }
  }
  const std::string g_text = shortest_number(std::min(std::max(0.6 * cell, 8.0), 12.0));
  // Row labels step by rows / 16 rounded up, so 40 rows label every third row; the walk runs over
  // row_labels itself.
  const size_t step_r = std::max<size_t>((r_count + HEAT_LABELS_PER_SIDE - 1) / HEAT_LABELS_PER_SIDE, 1);
  for (size_t i = 0; i < row_labels.size(); i += step_r)
    append_text(out, "ovp-lt", x0 - 5, 52 + (static_cast<double>(i) + 0.5) * cell + 4, "end", g_text,
                xml_escape(shorten_label(row_labels[i], ROW_LABEL_CHARS)));
  const size_t step_k = std::max<size_t>((k_count + HEAT_LABELS_PER_SIDE - 1) / HEAT_LABELS_PER_SIDE, 1);
  // Column labels get trunc(cell * step / 7.5) characters, with anything below 3 becoming 2 and
  // the result capped at 8; a 39.4-pixel cell with step 1 gives 5.
  double limit = std::trunc(cell * static_cast<double>(step_k) / 7.5);
  if (limit < 3) limit = 2;
  const size_t chars = static_cast<size_t>(std::min(limit, static_cast<double>(COLUMN_LABEL_CHARS)));
  for (size_t j = 0; j < column_labels.size(); j += step_k)
    append_text(out, "ovp-lt", x0 + (static_cast<double>(j) + 0.5) * cell, 52 + R * cell + 15, "middle", g_text,
                xml_escape(shorten_tail(column_labels[j], chars)));
  return out;
}

std::string gray_bits(uint64_t value, unsigned width) {
  // The low `width` bits of value are written most significant first, so 3 at width 3 gives "011";
  // positions from 64 up read as '0'.
  std::string out;
  for (unsigned i = 0; i < width; ++i) {
    const unsigned bit = width - 1 - i;
    out.push_back(bit < 64 && ((value >> bit) & 1) ? '1' : '0');
  }
  return out;
}

std::string truth_table_grid(std::span<const std::string> variables, std::span<const TruthColumn> columns, bool ring,
                             uint64_t ring_row, std::string_view heading) {
  const size_t n = variables.size();
  const size_t q = n + columns.size();
  // Rows are 2^n with n capped at 16, so at most 65536 rows.
  const uint64_t rows = uint64_t{1} << std::min<size_t>(n, 16);
  // Q is taken as 1 when there are no columns at all, keeping the width division finite.
  const double R = static_cast<double>(rows), Q = static_cast<double>(q ? q : 1);
  // The header takes one row height; 3 variables give 8 rows, h = min(300 / 9, 24) = 24 and y0 =
  // (300 - 216) / 2 + 34 = 76.
  const double h = std::min(300 / (R + 1), 24.0);
  const double w = std::min(440 / Q, 72.0);
  const double y0 = (300 - h * (R + 1)) / 2 + 34;
  const double x0 = (520 - Q * w) / 2;
  const double b = 0.72 * h;
  const std::string fs = shortest_number(std::min(std::max(0.72 * h, 8.0), 14.0));
  std::string out;
  draw_heading(out, heading);
  // Header labels get floor(w / 6.8) characters, at least 3.
  const size_t label_chars = static_cast<size_t>(std::max(std::floor(w / 6.8), 3.0));
  for (size_t k = 0; k < q; ++k) {
    const std::string& name = k < n ? variables[k] : columns[k - n].name;
    append_text(out, "ovp-bt", (static_cast<double>(k) + 0.5) * w + x0, y0 + b, "middle", fs,
                xml_escape(shorten_label(name, label_chars)));
  }
  // One line separates the variables from the value columns and another runs under the header row.
  const double sep = x0 + static_cast<double>(n) * w;
  out += "<line class=\"ovp-g\" x1=\"";
  append_fixed1(out, sep);
  out += "\" y1=\"";
  append_fixed1(out, y0);
  out += "\" x2=\"";
  append_fixed1(out, sep);
  out += "\" y2=\"";
  append_fixed1(out, y0 + h * (R + 1));
  out += "\"/><line class=\"ovp-g\" x1=\"";
  append_fixed1(out, x0);
  out += "\" y1=\"";
  append_fixed1(out, y0 + h);
  out += "\" x2=\"";
  append_fixed1(out, x0 + Q * w);
  out += "\" y2=\"";
  append_fixed1(out, y0 + h);
  out += "\"/>";
  for (uint64_t r = 0; r < rows; ++r) {
    const double t = static_cast<double>(r + 1) * h + y0;
    // Variable i shows bit n - 1 - i of the row number, so the first variable is the most
    // significant: row 5 of 3 variables reads 1 0 1.
    for (size_t i = 0; i < n; ++i)
      append_text(out, "ovp-t", (static_cast<double>(i) + 0.5) * w + x0, t + b, "middle", fs,
                  ((r >> (n - 1 - i)) & 1) ? "1" : "0");
    for (size_t j = 0; j < columns.size(); ++j) {
      const double X = x0 + static_cast<double>(n + j) * w;
      const std::vector<std::optional<double>>& values = columns[j].values;
      // A missing value, or a row beyond the column's values, shows "-"; zero is drawn in ovp-b4
      // and any other value in ovp-b.
      if (r < values.size() && values[r]) {
        const double v = *values[r];
        append_rect(out, v == 0 ? "ovp-b4" : "ovp-b", X + 3, t + 1, w - 6, h - 2);
        append_text(out, "ovp-bt", X + w / 2, t + b, "middle", fs, cell_number(v));
      } else {
        append_text(out, "ovp-t", X + w / 2, t + b, "middle", fs, "-");
      }
    }
    // The ringed row gets an outline 2 pixels wider than the table on each side.
    if (ring && r == ring_row) append_rect(out, "ovp-k", x0 - 2, t, Q * w + 4, h);
  }
  return out;
}

std::string karnaugh_grid(std::span<const std::string> variables, std::span<const std::optional<double>> values,
                          bool ring, uint64_t ring_index, std::string_view heading) {
  const size_t n = std::min<size_t>(variables.size(), 16);
  // Rows take floor(n / 2) variables and columns the rest; 3 variables give a 2 by 4 grid whose
  // cell side is min(95, 120, 48) = 48.
  const unsigned row_vars = static_cast<unsigned>(n / 2), col_vars = static_cast<unsigned>(n - n / 2);
  const uint64_t rr = uint64_t{1} << row_vars, cc = uint64_t{1} << col_vars;
  const double s = std::min({380 / static_cast<double>(cc), 240 / static_cast<double>(rr), 48.0});
  const std::string fs_text = shortest_number(std::min(std::max(0.4 * s, 8.0), 14.0));
  const double fs = std::min(std::max(0.4 * s, 8.0), 14.0);
  const double width = static_cast<double>(cc) * s;
  const double x0 = (380 - width) / 2 + 120;
  std::string out;
  draw_heading(out, heading);
  const std::vector<std::string> names(variables.begin(), variables.begin() + static_cast<std::ptrdiff_t>(n));
  const std::span<const std::string> all(names);
  out += "<text class=\"ovp-l\" x=\"";
  append_fixed1(out, x0 + width / 2);
  // The column header names the later variables and the row header the first row_vars of them.
  out += "\" y=\"48\" text-anchor=\"middle\">" + xml_escape(join(all.subspan(row_vars), " ")) +
         "</text><text class=\"ovp-l\" x=\"";
  append_fixed1(out, x0 - 40);
  out += "\" y=\"";
  append_fixed1(out, 68);
  out += "\" text-anchor=\"end\">" + xml_escape(join(all.first(row_vars), " ")) + "</text>";
  for (uint64_t j = 0; j < cc; ++j) {
    out += "<text class=\"ovp-lt\" x=\"";
    append_fixed1(out, (static_cast<double>(j) + 0.5) * s + x0);
    out += "\" y=\"";
    append_fixed1(out, 68);
    // Column j is labelled by its Gray code j ^ (j >> 1), so neighbours differ in one bit: 00, 01,
    // 11, 10.
    out += "\" text-anchor=\"middle\">" + gray_bits(j ^ (j >> 1), col_vars) + "</text>";
  }
  for (uint64_t i = 0; i < rr; ++i) {
    const double t = static_cast<double>(i) * s + 74;
    const uint64_t gi = i ^ (i >> 1);
    out += "<text class=\"ovp-lt\" x=\"";
    append_fixed1(out, x0 - 6);
    out += "\" y=\"";
    append_fixed1(out, t + s / 2 + 4);
    out += "\" text-anchor=\"end\">" + gray_bits(gi, row_vars) + "</text>";
    for (uint64_t j = 0; j < cc; ++j) {
      const double X = static_cast<double>(j) * s + x0;
      // The value index puts the row's Gray bits above the column's; with 2 column variables, row
      // 1 and column 2 give (1 << 2) + 3 = 7.
      const uint64_t k = (gi << col_vars) + (j ^ (j >> 1));
      // A missing or out-of-range value leaves a blank ovp-f cell.
      if (k < values.size() && values[k]) {
        const double v = *values[k];
        append_rect(out, v == 0 ? "ovp-b4" : "ovp-b", X, t, s - 2, s - 2);
        append_text(out, "ovp-bt", X + s / 2 - 1, t + s / 2 + 0.35 * fs, "middle", fs_text, cell_number(v));
      } else {
        append_rect(out, "ovp-f", X, t, s - 2, s - 2);
      }
      if (ring && k == ring_index) append_rect(out, "ovp-k", X - 2, t - 2, s + 2, s + 2);
    }
  }
  return out;
}

// The frame is centred on the data and spans the larger of the x and y ranges, a NaN range being
// ignored.
std::pair<Axis, Axis> equal_aspect_frame(std::span<const double> xs, std::span<const double> ys) {
  double x1, x2, y1, y2;
  min_max(xs, x1, x2);
  min_max(ys, y1, y2);
  const double dx = x2 - x1, dy = y2 - y1;
  double span = std::isnan(dx) ? dy : std::isnan(dy) ? dx : std::max(dx, dy);
  // A floor of 1e-300 keeps a single point, or identical points, from giving a zero span.
  if (span <= 1e-300) span = 1e-300;
  const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
  // Half the span plus 8% becomes the half-height, and the half-width is scaled by 408 / 234 so
  // that over a 408 by 234 plot one unit takes the same pixels on both axes; xs 0..10 and ys 0..2
  // give x -5.11..15.11 and y -4.8..6.8.
  const double h = 0.58 * span, hx = h * 408 / 234;
  double xlo = cx - hx, xhi = cx + hx, ylo = cy - h, yhi = cy + h;
  widen(xlo, xhi);
  widen(ylo, yhi);
  return {Axis::x(xlo, xhi), Axis::y(ylo, yhi)};
}

std::optional<Matrix> matrix_of_json(const json::Value& value) {
  // The matrix is rejected when it is not an array, is empty or ragged, has more than 40 rows or
  // columns, or holds an item that is not a finite number; success is therefore rectangular and
  // non-empty.
  if (!value.is_array()) return std::nullopt;
  const json::Value::Array& rows = value.as_array();
  if (rows.empty() || rows.size() > MAX_MATRIX_SIDE) return std::nullopt;
  Matrix out;
  out.reserve(rows.size());
  for (const json::Value& row : rows) {
    if (!row.is_array()) return std::nullopt;
    const json::Value::Array& items = row.as_array();
    if (items.empty() || items.size() > MAX_MATRIX_SIDE) return std::nullopt;
    if (!out.empty() && items.size() != out[0].size()) return std::nullopt;
    std::vector<double> numbers;
    numbers.reserve(items.size());
    for (const json::Value& item : items) {
      std::optional<double> x = finite_number(item);
      if (!x) return std::nullopt;
      numbers.push_back(*x);
    }
    out.push_back(std::move(numbers));
  }
  return out;
}

}  // namespace ov::figures
