// The figure text rewrites: attribute scanning, the number clamp, path clipping, the greys.
#include "desktop/compute/figure_svg.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>
#include <vector>

namespace desktop {
namespace {

// Magnitude above which append_clamped replaces a number by 100000 with its sign.
constexpr double CLAMP_LIMIT = 100000;
constexpr double CLIP_THRESHOLD = 3000;
// The 520 by 340 figure grown by 4000 on every side.
constexpr double BOX_X0 = -4000, BOX_X1 = 4520, BOX_Y0 = -4000, BOX_Y1 = 4340;

// The attributes whose values go through clamp_numbers; "d" goes to sanitise_path instead, and
// names match exactly, case included.
constexpr std::array<std::string_view, 14> NUMBER_ATTRIBUTES = {"x",  "y",  "r",  "cx", "cy",    "x1",     "y1",
                                                                "x2", "y2", "rx", "ry", "width", "height", "points"};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_name_char(char c) { return is_letter(c) || is_digit(c) || c == '-' || c == '_'; }

// A decimal floating-point literal: sign, digits with at most one point (at least one digit),
// and an optional exponent with at least one digit. A value beyond the double range reads as
// infinity, one below it as zero.
std::optional<double> read_decimal(std::string_view t) {
  // The sign is read here and applied only at the end, so from_chars and the out-of-range test see
  // the bare magnitude. A second point ends the scan, and the whole-text check below then rejects
  // it, as in "1.2.3".
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  size_t mantissa_start = i;
  size_t digits = 0, point = std::string_view::npos;
  for (; i < t.size(); ++i) {
    if (is_digit(t[i])) {
      ++digits;
    } else if (t[i] == '.' && point == std::string_view::npos) {
      point = i;
    } else {
      break;
    }
  }
  if (digits == 0) return std::nullopt;
  size_t mantissa_end = i;
  long long exponent = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool exp_negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) exp_negative = t[i++] == '-';
    size_t exp_digits = 0;
    for (; i < t.size() && is_digit(t[i]); ++i, ++exp_digits)
      if (exponent < 100000000) exponent = exponent * 10 + (t[i] - '0');
    if (exp_digits == 0) return std::nullopt;
    if (exp_negative) exponent = -exponent;
  }
  if (i != t.size()) return std::nullopt;

  std::string_view body = t.substr(mantissa_start);
  double x = 0;
  auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), x, std::chars_format::general);
  // The decimal exponent of the first nonzero digit is the written exponent plus its distance from
  // the point. For "1e400", point_at is 1 and first is 0, giving 401: infinity. For "0.001e-400",
  // first stops at the "1" (index 4) and point_at is 1, giving -403: zero.
  if (ec == std::errc::result_out_of_range) {
    // Where the first significant digit stands decides between overflow and underflow.
    long long magnitude = exponent;
    size_t point_at = point == std::string_view::npos ? mantissa_end : point;
    size_t first = mantissa_start;
    while (first < mantissa_end && (t[first] == '0' || t[first] == '.')) ++first;
    magnitude +=
        first < point_at ? static_cast<long long>(point_at - first) : -static_cast<long long>(first - point_at);
    x = magnitude > 0 ? HUGE_VAL : 0.0;
  } else if (ec != std::errc() || end != body.data() + body.size()) {
    return std::nullopt;
  }
  return negative ? -x : x;
}

void append_clamped(std::string& out, std::string_view token) {
  std::optional<double> x = read_decimal(token);
  // Unreadable tokens and those within the limit are copied as written, keeping their spelling;
  // "250000" becomes "100000", "-1e400" becomes "0".
  if (!x || std::fabs(*x) <= CLAMP_LIMIT) {
    out += token;
  } else if (std::isinf(*x)) {
    out += '0';
  } else {
    out += *x < 0 ? "-100000" : "100000";
  }
}

// A coordinate rounded to two decimals, without trailing zeros or point.
void append_coordinate(std::string& out, double v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
  // A conversion that does not fit the buffer writes "0" rather than a partial number.
  if (ec != std::errc()) {
    out += '0';
    return;
  }
  std::string_view text(buf, static_cast<size_t>(end - buf));
  size_t dot = text.find('.');
  if (dot != std::string_view::npos) {
    while (text.back() == '0') text.remove_suffix(1);
    if (text.back() == '.') text.remove_suffix(1);
  }
  out += text;
}

// Writes e.g. "M12.5,3 " with a trailing space that clip_polyline trims at the end.
void append_pair(std::string& out, char command, double x, double y) {
  out += command;
  append_coordinate(out, x);
  out += ',';
  append_coordinate(out, y);
  out += ' ';
}

struct Segment {
  char command;
  std::vector<double> numbers;
};

struct Point {
  double x, y;
};

// Cuts a "d" value into segments; none when it is not an absolute polyline of finite pairs.
std::optional<std::vector<Segment>> polyline_segments(std::string_view d) {
  std::vector<Segment> segments;
  std::string number;
  bool readable = true;
  auto end_number = [&] {
    if (number.empty()) return;
    std::optional<double> x = read_decimal(number);
    number.clear();
    double v = x.value_or(HUGE_VAL);
    // A number that does not read, is not finite, or comes before any command makes the whole
    // value unreadable.
    if (!std::isfinite(v) || segments.empty())
      readable = false;
    else
      segments.back().numbers.push_back(v);
  };
  // Any letter but "e"/"E" starts a segment; spaces and commas end a number; "-" starts a new
  // number unless it follows an exponent marker, so "L5000-20" gives 5000 and -20 while "1e-5"
  // stays one number. Every other character, tab and "+" included, joins the number and
  // read_decimal judges it.
  for (char c : d) {
    if (is_letter(c) && c != 'e' && c != 'E') {
      end_number();
      segments.push_back({c, {}});
    } else if (c == ' ' || c == ',') {
      end_number();
    } else if (c == '-') {
      if (!number.empty() && number.back() != 'e' && number.back() != 'E') end_number();
      number += c;
    } else {
      number += c;
    }
    if (!readable) return std::nullopt;
  }
  end_number();
  if (!readable) return std::nullopt;
  // Only absolute moveto and lineto with whole pairs qualify; relative commands, curves or an odd
  // count fall back to the number clamp.
  for (const Segment& s : segments)
    if ((s.command != 'M' && s.command != 'L') || s.numbers.size() % 2 != 0) return std::nullopt;
  return segments;
}

bool inside_box(Point p) { return p.x >= BOX_X0 && p.x <= BOX_X1 && p.y >= BOX_Y0 && p.y <= BOX_Y1; }

std::string clip_polyline(const std::vector<Segment>& segments) {
  std::string out;
  // previous is the last input point, drawn or not; pen is the last point written, and has_pen
  // says whether the output currently ends there.
  std::optional<Point> previous;
  bool has_pen = false;
  Point pen{0, 0};
  for (const Segment& segment : segments) {
    for (size_t i = 0; i + 1 < segment.numbers.size(); i += 2) {
      Point q{segment.numbers[i], segment.numbers[i + 1]};
      // Pairs after the first of an "M" segment are implicit line-tos, as in SVG; the path's first
      // pair is always a move.
      bool line = previous && (segment.command == 'L' || i > 0);
      if (!line) {
        has_pen = false;
        // A move outside the box writes nothing; the next visible line writes its own move at its
        // entry point.
        if (inside_box(q)) {
          append_pair(out, 'M', q.x, q.y);
          has_pen = true;
          pen = q;
        }
      } else {
        // Liang-Barsky against the four sides of the box.
        Point p = *previous;
        // t0 and t1 bound the visible part of p + t(dx, dy). For p = (0,0), q = (10000,0) the
        // right side gives 4520/10000, so t1 = 0.452 and the output is "L4520,0".
        double t0 = 0, t1 = 1;
        double dx = q.x - p.x, dy = q.y - p.y;
        const double sides[4][2] = {{-dx, p.x - BOX_X0}, {dx, BOX_X1 - p.x}, {-dy, p.y - BOX_Y0}, {dy, BOX_Y1 - p.y}};
        bool dropped = false;
        for (const auto& [pp, qq] : sides) {
          if (pp == 0) {
            if (qq < 0) dropped = true;
          } else if (pp < 0) {
            double r = qq / pp;
            if (r > t1)
              dropped = true;
            else if (r > t0)
              t0 = r;
          } else {
            double r = qq / pp;
            if (r < t0)
              dropped = true;
            else if (r < t1)
              t1 = r;
          }
          if (dropped) break;
        }
        if (!dropped) {
          Point e{p.x + t0 * dx, p.y + t0 * dy};
          Point x{p.x + t1 * dx, p.y + t1 * dy};
          // A move is written only when the visible part does not start where the output ends, so
          // a run inside the box stays one unbroken line.
          if (!has_pen || pen.x != e.x || pen.y != e.y) append_pair(out, 'M', e.x, e.y);
          append_pair(out, 'L', x.x, x.y);
          has_pen = true;
          pen = x;
        }
      }
      previous = q;
    }
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '\t' || out.back() == '\n' || out.back() == '\r'))
    out.pop_back();
  // When nothing lies in the box the value is still a path: a lone move, which draws nothing.
  return out.empty() ? std::string("M0,0") : out;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  size_t at = 0;
  // Searching resumes after the inserted text, so a replacement is never matched again.
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
}

}  // namespace

std::string clamp_numbers(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  size_t token_start = 0, token_len = 0;
  auto flush = [&] {
    if (token_len) append_clamped(out, value.substr(token_start, token_len));
    token_len = 0;
  };
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    char last = token_len ? value[token_start + token_len - 1] : '\0';
    // A token is digits and points, a sign only at its start or after an exponent marker, and a
    // marker only after something else. "10 2e6,-3" becomes "10 100000,-3"; in "5-3" the "-" is
    // copied between tokens "5" and "3".
    bool joins = is_digit(c) || c == '.' ||
                 ((c == '+' || c == '-') && (token_len == 0 || last == 'e' || last == 'E')) ||
                 ((c == 'e' || c == 'E') && token_len > 0);
    if (joins) {
      if (token_len == 0) token_start = i;
      ++token_len;
    } else {
      flush();
      out += c;
    }
  }
  flush();
  return out;
}

std::string sanitise_path(std::string_view d) {
  std::optional<std::vector<Segment>> segments = polyline_segments(d);
  if (!segments) return clamp_numbers(d);
  bool far = false;
  for (const Segment& s : *segments)
    for (double v : s.numbers)
      if (std::fabs(v) > CLIP_THRESHOLD) far = true;
  // A polyline within 3000 is returned byte for byte; a clipped one is rewritten with at most two
  // decimals.
  return far ? clip_polyline(*segments) : std::string(d);
}

std::string sanitise_figure_svg(std::string_view svg) {
  std::string out;
  out.reserve(svg.size() + svg.size() / 8);
  size_t pos = 0;  // where the copy stands
  size_t search = 0;
  while (true) {
    size_t eq = svg.find("=\"", search);
    if (eq == std::string_view::npos) break;
    size_t name_start = eq;
    while (name_start > pos && is_name_char(svg[name_start - 1])) --name_start;
    size_t value_start = eq + 2;
    size_t close = svg.find('"', value_start);
    // An unclosed quote stops the scan and the rest is copied as it stands.
    if (close == std::string_view::npos) break;
    std::string_view name = svg.substr(name_start, eq - name_start);
    std::string_view value = svg.substr(value_start, close - value_start);
    // Only a name preceded by a space character is rewritten; one after a newline or tab is copied
    // unchanged. For example ` cx="9e9"` becomes ` cx="100000"`.
    bool spaced = name_start > 0 && svg[name_start - 1] == ' ' && name_start > pos;
    out.append(svg.substr(pos, value_start - pos));
    if (spaced && name == "d") {
      out += sanitise_path(value);
    } else if (spaced &&
               std::find(NUMBER_ATTRIBUTES.begin(), NUMBER_ATTRIBUTES.end(), name) != NUMBER_ATTRIBUTES.end()) {
      out += clamp_numbers(value);
    } else {
      out.append(value);
    }
    out += '"';
    pos = search = close + 1;
  }
  out.append(svg.substr(pos));
  return out;
}

std::string darken_figure_svg(std::string svg) {
  // Matches are exact lowercase text, so a grey in capitals stays; no new value matches a later
  // pattern, so the call order does not matter.
  replace_all(svg, "#85828f", "#b4b1bf");
  replace_all(svg, "#7f7c8a", "#b9b6c4");
  replace_all(svg, "#8a8794", "#a19eac");
  return svg;
}

}  // namespace desktop
