// The figure document and its drawing primitives: fixed element templates concatenated, every
// text escaped, coordinates with one decimal.
#include "ov/figures/svg.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "ov/figures/labels.h"
#include "ov/num/number_text.h"
#include "ov/text/unicode.h"

namespace ov::figures {

const std::string_view STYLESHEET =
    ".ovp-g{stroke:#8a879455;stroke-width:1}.ovp-f{fill:none;stroke:#8a8794}.ovp-t{fill:#85828f;font-family:ui-"
    "monospace,Menlo,Consolas,monospace;font-size:14px}.ovp-l{fill:#7f7c8a;font-size:15px;font-weight:600}.ovp-c{"
    "fill:none;stroke:#e0306f;stroke-width:2.6;stroke-linejoin:round;stroke-linecap:round}.ovp-c2,.ovp-c3,.ovp-c4{"
    "fill:none;stroke-width:2.4;stroke-linejoin:round;stroke-linecap:round}.ovp-c2{stroke:#18a874}.ovp-c3{stroke:#"
    "7a5cf0}.ovp-c4{stroke:#8a8794;stroke-width:1.8}.ovp-m{fill:#18a874;stroke:#8a8794;stroke-width:1}.ovp-mt{fill:"
    "#18a874;font-family:ui-monospace,Menlo,Consolas,monospace;font-size:15px;font-weight:600}.ovp-d{fill:#e0306f}"
    ".ovp-d2{fill:#18a874}.ovp-d3{fill:#7a5cf0}.ovp-d4{fill:#8a8794}.ovp-b{fill:#e0306f99}.ovp-b2{fill:#18a87499}"
    ".ovp-b3{fill:#7a5cf099}.ovp-b4{fill:#8a879473}.ovp-s{fill:#e0306f40}.ovp-s2{fill:#18a87440}.ovp-s3{fill:#7a5c"
    "f040}.ovp-s4{fill:#8a879440}.ovp-bt{fill:#7f7c8a;font-size:13px;font-weight:600}.ovp-lt{fill:#7f7c8a;font-siz"
    "e:13px}.ovp-k{fill:none;stroke:#8a8794;stroke-width:2}.ovp-vt{fill:#18a874;font-family:ui-monospace,Menlo,Con"
    "solas,monospace;font-size:13px}.ovp-hp{fill:#e0306f}.ovp-hn{fill:#7a5cf0}.ovp-ht{fill:#7f7c8a;font-family:ui-"
    "monospace,Menlo,Consolas,monospace}";

namespace {

constexpr size_t MAX_TICKS = 12;
constexpr size_t X_LABEL_CHARS = 62;
constexpr size_t Y_LABEL_CHARS = 34;
constexpr size_t LEGEND_LABEL_CHARS = 22;
constexpr size_t LEGEND_ENTRIES = 4;
// A zero crossing that jumps more than 0.6 of the plot height is a pole, not a steep curve.
constexpr double POLE_JUMP_PIXELS = 140.4;

int32_t saturating_i32(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(x);
}

}  // namespace

double Axis::map(double v) const {
  if (log) return p0 + (std::log10(v) - std::log10(lo)) / (std::log10(hi) - std::log10(lo)) * (p1 - p0);
  double t = (v - lo) / (hi - lo);
  // A range wider than the largest double (from near -1.8e308 to near 1.8e308) still maps its
  // values: halved, every difference of two of them is finite.
  if (std::isinf(hi - lo) && std::isfinite(hi) && std::isfinite(lo)) t = (v * 0.5 - lo * 0.5) / (hi * 0.5 - lo * 0.5);
  return p0 + t * (p1 - p0);
}

namespace {

// Room for any binary64 in fixed notation with one decimal.
constexpr size_t FIXED1_CHARS = 352;

// fixed1(x) written at `at`, which has room for FIXED1_CHARS; returns its end.
char* write_fixed1(char* at, double x) {
  // A figure writes a few hundred coordinates, nearly all pixels: below 2^31 with no binary
  // digit under 2^-60, x is exactly whole + frac / 2^60, and its tenths round from those two
  // the way std::to_chars rounds them (to nearest, ties to even), without its general conversion.
  const double a = std::fabs(x);
  if (a < 0x1p31) {
    const uint64_t bits = std::bit_cast<uint64_t>(a);
    const int biased = static_cast<int>(bits >> 52);
    uint64_t mant = bits & ((uint64_t{1} << 52) - 1);
    int e2 = -1074;
    if (biased != 0) {
      mant |= uint64_t{1} << 52;
      e2 = biased - 1075;
    }
    uint64_t whole = 0, frac = 0;
    bool exact = true;
    if (e2 >= 0 || mant == 0) {
      whole = mant << std::max(e2, 0);
    } else {
      const int s = -e2;
      const uint64_t low = s >= 64 ? mant : mant & ((uint64_t{1} << s) - 1);
      whole = s >= 64 ? 0 : mant >> s;
      if (s <= 60)
        frac = low << (60 - s);
      else if (s - 60 < 64 && (low & ((uint64_t{1} << (s - 60)) - 1)) == 0)
        frac = low >> (s - 60);
      else
        exact = false;
    }
    if (exact) {
      const uint64_t tenths = frac * 10;  // below 2^64, as frac is below 2^60
      uint64_t q = whole * 10 + (tenths >> 60);
      const uint64_t rest = tenths & ((uint64_t{1} << 60) - 1);
      const uint64_t half = uint64_t{1} << 59;
      if (rest > half || (rest == half && (q & 1) != 0)) ++q;
      // Written in place from the last digit back: the sign, the whole digits, the point and
      // the tenth.
      if (std::signbit(x)) *at++ = '-';
      uint64_t units = q / 10;
      size_t digits = 1;
      for (uint64_t t = units; t >= 10; t /= 10) ++digits;
      char* end = at + digits + 2;
      char* p = end;
      *--p = static_cast<char>('0' + q % 10);
      *--p = '.';
      do {
        *--p = static_cast<char>('0' + units % 10);
        units /= 10;
      } while (units != 0);
      return end;
    }
  }
  return std::to_chars(at, at + FIXED1_CHARS, x, std::chars_format::fixed, 1).ptr;
}

}  // namespace

void append_fixed1(std::string& out, double x) {
  char buf[FIXED1_CHARS];
  out.append(buf, write_fixed1(buf, x));
}

std::string fixed1(double x) {
  std::string s;
  append_fixed1(s, x);
  return s;
}

void append_escaped(std::string& out, std::string_view text) {
  size_t done = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    std::string_view entity;
    switch (text[i]) {
      case '&': entity = "&amp;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      case '"': entity = "&quot;"; break;
      default: continue;
    }
    out.append(text, done, i - done);
    out += entity;
    done = i + 1;
  }
  out.append(text, done, std::string_view::npos);
}

std::string xml_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_escaped(out, text);
  return out;
}

std::vector<double> nice_ticks(const Axis& a) {
  std::vector<double> ticks;
  if (a.log) {
    const int32_t lo = saturating_i32(std::ceil(std::log10(a.lo)));
    const int32_t hi = saturating_i32(std::floor(std::log10(a.hi)));
    if (hi < lo) return {std::sqrt(a.hi / a.lo) * a.lo};
    const int64_t n = int64_t{hi} - lo + 1;
    const int64_t k = std::max<int64_t>((std::max<int64_t>(n, 1) + 5) / 6, 1);
    for (int64_t e = lo; e <= hi; e += k) ticks.push_back(std::pow(10.0, static_cast<double>(e)));
    return ticks;
  }
  const double span = a.hi - a.lo;
  if (!(std::isfinite(span) && span > 0)) return {a.lo};
  const double rough = span / 5;
  const double mag = std::pow(10.0, std::floor(std::log10(rough)));
  const double f = rough / mag;
  const double step = mag * (f < 1.5 ? 1 : f < 3 ? 2 : f < 7 ? 5 : 10);
  const double eps = step * 1e-9;
  for (double v = std::ceil(a.lo / step) * step; v <= a.hi + eps && ticks.size() < MAX_TICKS; v += step)
    ticks.push_back(std::fabs(v) < eps ? 0.0 : v);
  return ticks;
}

void draw_axes(std::string& out, const std::optional<Axis>& x_axis, const std::optional<Axis>& y_axis,
               std::string_view x_label, std::string_view y_label, std::string_view heading) {
  // Written piece by piece into the document: every figure draws a dozen ticks.
  std::string at;
  if (x_axis) {
    for (double v : nice_ticks(*x_axis)) {
      at.clear();
      append_fixed1(at, x_axis->map(v));
      out += "<line class=\"ovp-g\" x1=\"";
      out += at;
      out += "\" y1=\"44\" x2=\"";
      out += at;
      out += "\" y2=\"278\"/><text class=\"ovp-t\" x=\"";
      out += at;
      out += "\" y=\"298\" text-anchor=\"middle\">";
      out += figure_number(v);  // digits, sign, point, exponent or a word: nothing to escape
      out += "</text>";
    }
  }
  if (y_axis) {
    for (double v : nice_ticks(*y_axis)) {
      const double y = y_axis->map(v);
      at.clear();
      append_fixed1(at, y);
      out += "<line class=\"ovp-g\" x1=\"96\" y1=\"";
      out += at;
      out += "\" x2=\"504\" y2=\"";
      out += at;
      out += "\"/><text class=\"ovp-t\" x=\"90\" y=\"";
      append_fixed1(out, y + 5);
      out += "\" text-anchor=\"end\">";
      out += figure_number(v);  // digits, sign, point, exponent or a word: nothing to escape
      out += "</text>";
    }
  }
  out += "<rect class=\"ovp-f\" x=\"96\" y=\"44\" width=\"408\" height=\"234\"/>";
  if (!x_label.empty()) {
    out += "<text class=\"ovp-l\" x=\"300.0\" y=\"326\" text-anchor=\"middle\">";
    append_escaped(out, shorten_label(x_label, X_LABEL_CHARS));
    out += "</text>";
  }
  if (!y_label.empty()) {
    out += "<text class=\"ovp-l\" transform=\"translate(16,161.0) rotate(-90)\" text-anchor=\"middle\">";
    append_escaped(out, shorten_label(y_label, Y_LABEL_CHARS));
    out += "</text>";
  }
  draw_heading(out, heading);
}

std::string path_data(std::span<const PlotPoint> points, const Axis& xa, const Axis& ya) {
  std::string d;
  d.reserve(points.size() * 14);
  bool pen_down = false;
  bool written = false;
  double last_y = 0, last_py = 0;
  for (const PlotPoint& p : points) {
    bool plottable = p.present && !(xa.log && p.x <= 0) && !(ya.log && p.y <= 0);
    double px = 0, py = 0;
    if (plottable) {
      px = xa.map(p.x);
      py = ya.map(p.y);
      plottable = std::isfinite(px) && std::isfinite(py);
    }
    if (!plottable) {
      pen_down = false;
      continue;
    }
    bool move = !pen_down;
    if (written && p.y * last_y < 0 && std::fabs(py - last_py) > POLE_JUMP_PIXELS) move = true;
    // The point's command written in one piece: "Mx,y " or "Lx,y ".
    char buf[2 * FIXED1_CHARS + 3];
    char* at = buf;
    *at++ = move ? 'M' : 'L';
    at = write_fixed1(at, px);
    *at++ = ',';
    at = write_fixed1(at, py);
    *at++ = ' ';
    d.append(buf, at);
    pen_down = true;
    written = true;
    last_y = p.y;
    last_py = py;
  }
  if (!d.empty()) d.pop_back();
  return d;
}

void draw_legend(std::string& out, std::span<const LegendEntry> entries) {
  double x = PLOT_RIGHT;
  size_t drawn = 0;
  for (size_t i = entries.size(); i-- > 0 && drawn < LEGEND_ENTRIES;) {
    if (entries[i].label.empty()) continue;
    const std::string label = shorten_label(entries[i].label, LEGEND_LABEL_CHARS);
    x -= 7.0 * static_cast<double>(text::char_count(label)) + 22;
    out += "<rect class=\"";
    out += entries[i].css_class;
    out += "\" x=\"" + fixed1(x) + "\" y=\"28\" width=\"12\" height=\"10\"/><text class=\"ovp-lt\" x=\"" +
           fixed1(x + 16) + "\" y=\"37\">" + xml_escape(label) + "</text>";
    ++drawn;
  }
}

void draw_heading(std::string& out, std::string_view text) {
  if (text.empty()) return;
  out += "<text class=\"ovp-mt\" x=\"96\" y=\"20\">";
  append_escaped(out, text);
  out += "</text>";
}

std::string shorten_tail(std::string_view text, size_t n) {
  const size_t count = text::char_count(text);
  if (count <= n) return std::string(text);
  const size_t keep = n >= 2 ? n - 2 : 0;
  return ".." + std::string(text.substr(text::byte_offset(text, count - keep)));
}

bool writes_non_finite(std::string_view body) {
  // Every coordinate is an attribute's whole value, written by fixed1 (path data leaves out the
  // points it cannot place), and std::to_chars spells the numbers that are not finite nan and inf.
  for (size_t at = body.find("=\""); at != std::string_view::npos; at = body.find("=\"", at + 2)) {
    std::string_view value = body.substr(at + 2);
    if (!value.empty() && value.front() == '-') value.remove_prefix(1);
    if (value.starts_with("nan") || value.starts_with("inf")) return true;
  }
  return false;
}

bool wrap_svg(std::string_view caption_suffix, std::string_view slug_base, std::vector<Figure>& figures,
              std::optional<FigureSketch> sketch) {
  if (!sketch || figures.size() >= MAX_FIGURES || writes_non_finite(sketch->body)) return false;
  std::string caption = std::move(sketch->caption);
  caption += caption_suffix;
  std::string n;
  num::append_decimal(n, figures.size() + 1);
  std::string id = "ovr-";
  id += slug_base;
  id += '-';
  id += n;
  std::string slug(slug_base);
  slug += "-live-";
  slug += n;
  constexpr std::string_view CLIP_MARK = "CLIPID";
  std::string svg;
  svg.reserve(sketch->body.size() + STYLESHEET.size() + sketch->title.size() + caption.size() + 4 * id.size() + 512);
  svg += "<svg class=\"ovp\" viewBox=\"0 0 520 340\" role=\"img\" aria-labelledby=\"";
  svg += id;
  svg += "-t\" aria-describedby=\"";
  svg += id;
  svg +=
      "-d\" xmlns=\"http://www.w3.org/2000/svg\" font-family=\"system-ui, sans-serif\" font-size=\"12\" "
      "width=\"520\" height=\"340\"><style>";
  svg += STYLESHEET;
  svg += "</style><title id=\"";
  svg += id;
  svg += "-t\">";
  append_escaped(svg, sketch->title);
  svg += "</title><desc id=\"";
  svg += id;
  svg += "-d\">";
  append_escaped(svg, caption);
  svg += "</desc>";
  // The body with every clip path placeholder named after this figure.
  std::string_view rest = sketch->body;
  for (size_t at; (at = rest.find(CLIP_MARK)) != std::string_view::npos;) {
    svg += rest.substr(0, at);
    svg += id;
    svg += "-k";
    rest.remove_prefix(at + CLIP_MARK.size());
  }
  svg += rest;
  svg += "</svg>";
  figures.push_back({std::move(slug), std::move(sketch->title), std::move(svg), std::move(caption)});
  return true;
}

}  // namespace ov::figures
