// The network and plane figures: what the inputs and the answer say about nodes, edges, points
// and vectors, placed in the plot and written as fixed element templates.
#include "ov/figures/graph_kinds.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>

#include "ov/engine/coerce.h"
#include "ov/figures/grids.h"
#include "ov/figures/labels.h"
#include "ov/figures/readers.h"
#include "ov/figures/svg.h"
#include "ov/figures/value_kinds.h"
#include "ov/num/number_text.h"

namespace ov::figures {
namespace {

// An edges input with more edges than this gives no figure; each answer edge list is read only up
// to its first 60 pairs, and an accumulated total over 60 still rejects.
constexpr size_t MAX_EDGES = 60;
// More distinct node names than this gives no figure.
constexpr size_t MAX_NODES = 32;
// Edge weights are written only when there are at most this many edges.
constexpr size_t WEIGHT_LABEL_EDGES = 30;
// Node discs have radius 13 up to this many nodes, and 9 beyond.
constexpr size_t LARGE_DISC_NODES = 16;
// An answer array longer than this is not read as node names or per-node values.
constexpr size_t MAX_NODE_LIST = 64;
constexpr size_t NODE_LABEL_CHARS = 4;
// A single answer value that names a node fills it only when the output symbol contains one of
// these words, as in "best_node".
constexpr std::string_view NODE_WORDS[] = {"best", "most", "node", "nearest", "farthest"};

// A two-column input matrix becomes the point set only with this many rows at least and at most
// MAX_POINTS.
constexpr size_t MIN_POINTS = 3;
constexpr size_t MAX_POINTS = 400;
// Other two-column input matrices are drawn as squares only up to this many rows.
constexpr size_t MAX_SQUARE_ROWS = 20;
// Only the first this many points of each square set are drawn.
constexpr size_t MAX_SQUARES_DRAWN = 40;
// An answer array longer than this is not tried as a vector.
constexpr size_t MAX_VECTOR_LIST = 400;
// When there are more vectors, only the first this many in the list are drawn.
constexpr size_t MAX_VECTORS = 5;
// The dot-colour legend is drawn only when the labels have at most this many distinct texts, which
// also keeps DOT_CLASSES[j] in range.
constexpr size_t LEGEND_LABELS = 4;
// The vector view uses only the first three of these, by k % 3.
constexpr std::string_view DOT_CLASSES[] = {"ovp-d", "ovp-d2", "ovp-d3", "ovp-d4"};
constexpr std::string_view ARROW_CLASSES[] = {"ovp-c", "ovp-c2", "ovp-c3"};

struct Point {
  double x = 0;
  double y = 0;
};

// name is the input or output symbol that the points came from, used in titles and captions.
struct PointSet {
  std::string name;
  std::vector<Point> points;
};

std::string join(const std::vector<std::string>& items, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += sep;
    out += items[i];
  }
  return out;
}

bool contains(const std::vector<std::string>& list, std::string_view s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// A linear scan keeps first-seen order, and each list stays small under the caps above.
void add_unique(std::vector<std::string>& list, const std::string& s) {
  if (!contains(list, s)) list.push_back(s);
}

// The input's descriptor when it carries the model's spec.
const engine::InputSpec* spec_of(const FigureContext& ctx, std::string_view name) {
  // Both a missing descriptor and a descriptor without a spec give nullptr.
  const InputDescriptor* d = find_descriptor(ctx.descriptors, name);
  return d ? d->spec : nullptr;
}

std::optional<engine::InputArg> coerced(const engine::InputSpec& spec, const engine::InputValue& value) {
  // A failed coercion becomes nullopt, so callers skip that input rather than fail the figure.
  engine::CoerceResult r = engine::coerce_input(spec, value);
  if (!r) return std::nullopt;
  return std::move(*r);
}

// A JSON string's text, or a number whose text reads as a signed 64-bit integer in decimal.
std::optional<std::string> name_text(const json::Value& v) {
  // A number counts only when as_i64 yields a value, written in decimal, so that an answer 7
  // matches a node named "7".
  if (v.is_string()) return v.as_string();
  if (v.is_number())
    if (std::optional<int64_t> i = v.as_i64()) return std::to_string(*i);
  return std::nullopt;
}

// "+"? digits, a value that fits in 64 bits and is below `rows`.
std::optional<size_t> row_index(std::string_view name, size_t rows) {
  // A single leading '+' is dropped; "+3" against 5 rows gives 3, while "", "+", "-1", "3a" and
  // "7" against 5 rows all give nullopt.
  if (!name.empty() && name[0] == '+') name.remove_prefix(1);
  if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  uint64_t v = 0;
  auto r = std::from_chars(name.data(), name.data() + name.size(), v);
  // from_chars reports an out-of-range error for digit runs that do not fit in 64 bits, which then
  // give nullopt.
  if (r.ec != std::errc() || r.ptr != name.data() + name.size() || v >= rows) return std::nullopt;
  return static_cast<size_t>(v);
}

// The radius is passed as text so that a caller can format it once and reuse it for every node.
void append_circle(std::string& out, std::string_view css, double cx, double cy, std::string_view r) {
  out += "<circle class=\"";
  out += css;
  out += "\" cx=\"" + fixed1(cx) + "\" cy=\"" + fixed1(cy) + "\" r=\"";
  out += r;
  out += "\"/>";
}

void append_value_text(std::string& out, double x, double y, const std::string& text) {
  out += "<text class=\"ovp-vt\" x=\"" + fixed1(x) + "\" y=\"" + fixed1(y) + "\" text-anchor=\"middle\">" +
         xml_escape(text) + "</text>";
}

// Each row must have at least one entry; the second entry, when present, becomes y, otherwise y is
// 0.
std::vector<Point> rows_as_points(const std::vector<std::vector<double>>& rows) {
  std::vector<Point> out;
  out.reserve(rows.size());
  for (const std::vector<double>& r : rows) out.push_back({r[0], r.size() > 1 ? r[1] : 0});
  return out;
}

}  // namespace

std::vector<std::string> split_names(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0;
  // The loop runs one step past the end so the last piece is flushed; "a, b;;c" gives a, b and c.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != ',' && text[i] != ';' && text[i] != ' ') continue;
    std::string_view piece = num::trim_white_space(text.substr(start, i - start));
    if (!piece.empty()) out.emplace_back(piece);
    start = i + 1;
  }
  return out;
}

std::optional<FigureSketch> network_figure(const FigureContext& ctx) {
  std::vector<engine::Edge> edges;
  std::string source;
  bool given = false;
  // Only the first edges input that coerces to an edge list is read, the loop stopping there; an
  // empty list leaves `given` false and falls back to the answer.
  for (const auto& [name, value] : ctx.inputs) {
    const InputDescriptor* d = find_descriptor(ctx.descriptors, name);
    if (d == nullptr || d->type_word != "edges" || d->spec == nullptr) continue;
    std::optional<engine::InputArg> arg = coerced(*d->spec, value);
    const auto* list = arg ? std::get_if<engine::InputArg::Edges>(&arg->value) : nullptr;
    if (list == nullptr) continue;
    if (!list->edges.empty()) {
      edges = list->edges;
      source = d->symbol;
      given = true;
    }
    break;
  }
  // Without given edges, every array output whose symbol contains "edge" adds its pairs, endpoints
  // taken as string text or as written JSON, and source ends as the last such symbol.
  if (!given) {
    for (const AnswerOutput& o : ctx.outputs) {
      if (o.symbol.find("edge") == std::string::npos || !o.value.is_array()) continue;
      const json::Value::Array& items = o.value.as_array();
      for (size_t i = 0; i < items.size() && i < MAX_EDGES; ++i) {
        const json::Value& pair = items[i];
        // One item that is not an array of at least two entries abandons the whole figure.
        if (!pair.is_array() || pair.as_array().size() < 2) return std::nullopt;
        auto text = [](const json::Value& v) { return v.is_string() ? v.as_string() : json::write(v); };
        edges.push_back({text(pair.as_array()[0]), text(pair.as_array()[1]), std::nullopt});
      }
      source = o.symbol;
    }
  }
  if (edges.empty() || edges.size() > MAX_EDGES) return std::nullopt;
  // Nodes are kept in order of first appearance, from before to; this index pairs each node with
  // its position and with per-node values.
  std::vector<std::string> nodes;
  for (const engine::Edge& e : edges) {
    add_unique(nodes, e.from);
    add_unique(nodes, e.to);
  }
  if (nodes.size() > MAX_NODES) return std::nullopt;

  // A two-column input matrix gives coordinates when every node name is a row index, node "0"
  // taking row 0; a later matching matrix replaces an earlier one.
  std::optional<std::vector<Point>> given_at;
  for (const auto& [name, value] : ctx.inputs) {
    const InputDescriptor* d = find_descriptor(ctx.descriptors, name);
    if (d == nullptr || d->type_word != "matrix" || d->spec == nullptr) continue;
    std::optional<engine::InputArg> arg = coerced(*d->spec, value);
    const auto* m = arg ? std::get_if<engine::InputArg::Matrix>(&arg->value) : nullptr;
    if (m == nullptr || m->rows.empty() || m->rows[0].size() != 2) continue;
    std::vector<Point> at;
    for (const std::string& node : nodes) {
      std::optional<size_t> k = row_index(node, m->rows.size());
      // The first node that is not a row index stops the walk, leaving `at` shorter so that this
      // matrix is not used.
      if (!k) break;
      at.push_back({m->rows[*k][0], m->rows[*k][1]});
    }
    if (at.size() == nodes.size()) given_at = std::move(at);
  }

  // filled collects nodes named by the answer, ringed collects nodes named by other inputs, and
  // per_node holds an output symbol with one formatted value for each node.
  std::vector<std::string> filled, ringed;
  std::optional<std::pair<std::string, std::vector<std::string>>> per_node;
  for (const AnswerOutput& o : ctx.outputs) {
    if (o.value.is_array()) {
      const json::Value::Array& items = o.value.as_array();
      if (items.empty() || items.size() > MAX_NODE_LIST) continue;
      std::vector<std::optional<std::string>> texts;
      bool all_named = true;
      for (const json::Value& item : items) {
        texts.push_back(name_text(item));
        if (!texts.back() || !contains(nodes, *texts.back())) all_named = false;
      }
      // The first array of finite numbers as long as the node list becomes per-node values unless
      // every item also names a node; nodes a, b, c and answer [1.5, 2, 0.25] give values written
      // under a, b and c in that order.
      if (items.size() == nodes.size() && !per_node &&
          std::all_of(items.begin(), items.end(), [](const json::Value& v) { return finite_number(v).has_value(); })) {
        if (!all_named) {
          std::vector<std::string> values;
          for (const json::Value& item : items) values.push_back(num::format_number(*finite_number(item), 3));
          per_node.emplace(o.symbol, std::move(values));
          continue;
        }
      }
      // Only an array shorter than the node list and made wholly of node names fills those nodes,
      // as with a path answer [0, 2]; a full-length list of names marks nothing.
      if (items.size() < nodes.size() && all_named)
        for (const std::optional<std::string>& t : texts) add_unique(filled, *t);
      continue;
    }
    if (std::optional<std::string> t = name_text(o.value); t && contains(nodes, *t)) {
      for (std::string_view w : NODE_WORDS)
        if (o.symbol.find(w) != std::string::npos) {
          add_unique(filled, *t);
          break;
        }
    }
  }
  // Each other input rings the nodes it names, if its pieces are all node names and fewer than the
  // node count; vector, text and integer inputs are split into pieces, a number input is one
  // piece, and other kinds give none.
  for (const auto& [name, value] : ctx.inputs) {
    if (name == source) continue;
    const InputDescriptor* d = find_descriptor(ctx.descriptors, name);
    if (d == nullptr) continue;
    // An input with no text reads as the empty string, which yields no pieces.
    const std::string text = input_value_text(value).value_or("");
    std::vector<std::string> pieces;
    if (d->type_word == "vector" || d->type_word == "text" || d->type_word == "integer")
      pieces = split_names(text);
    else if (d->type_word == "number")
      pieces.emplace_back(num::trim_white_space(text));
    if (pieces.size() >= nodes.size()) continue;
    if (!std::all_of(pieces.begin(), pieces.end(), [&](const std::string& p) { return contains(nodes, p); })) continue;
    for (const std::string& p : pieces) add_unique(ringed, p);
  }

  std::vector<Point> at(nodes.size());
  if (given_at) {
    std::vector<double> xs, ys;
    for (const Point& p : *given_at) {
      xs.push_back(p.x);
      ys.push_back(p.y);
    }
    // Given coordinates go through the equal-aspect frame so that the drawn distances keep their
    // ratios.
    const auto [xa, ya] = equal_aspect_frame(xs, ys);
    for (size_t i = 0; i < nodes.size(); ++i) at[i] = {xa.map((*given_at)[i].x), ya.map((*given_at)[i].y)};
  } else {
    const double n = static_cast<double>(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
      // The circle starts at the top, at angle -pi/2, around centre (300, 165) with radii 136.25
      // and 109; for 4 nodes node 0 sits at (300, 56) and node 1 at (436.25, 165).
      const double theta = 2 * std::numbers::pi * static_cast<double>(i) / n - std::numbers::pi / 2;
      at[i] = {300 + 136.25 * std::cos(theta), 165 + 109 * std::sin(theta)};
    }
  }
  auto position = [&](const std::string& name) {
    // Every edge endpoint was added to nodes, so the lookup always finds a match.
    return at[static_cast<size_t>(std::find(nodes.begin(), nodes.end(), name) - nodes.begin())];
  };

  FigureSketch s;
  draw_heading(s.body, ctx.heading_label);
  bool weights_drawn = false;
  for (const engine::Edge& e : edges) {
    const Point a = position(e.from), b = position(e.to);
    s.body += "<line class=\"ovp-k\" x1=\"" + fixed1(a.x) + "\" y1=\"" + fixed1(a.y) + "\" x2=\"" + fixed1(b.x) +
              "\" y2=\"" + fixed1(b.y) + "\"/>";
    // A weight is written 4 pixels right of and 4 pixels above the edge midpoint.
    if (edges.size() <= WEIGHT_LABEL_EDGES && e.weight) {
      append_value_text(s.body, (a.x + b.x) / 2 + 4, (a.y + b.y) / 2 - 4, num::format_number(*e.weight, FIGURE_DIGITS));
      weights_drawn = true;
    }
  }
  const double r = nodes.size() <= LARGE_DISC_NODES ? 13 : 9;
  const std::string r_text = shortest_number(r);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const Point p = at[i];
    // The ring, 5 pixels wider than the disc, is appended before the disc so that the disc is
    // drawn over its inner part.
    if (contains(ringed, nodes[i])) append_circle(s.body, "ovp-k", p.x, p.y, fixed1(r + 5));
    append_circle(s.body, contains(filled, nodes[i]) ? "ovp-d" : "ovp-d4", p.x, p.y, r_text);
    s.body += "<text class=\"ovp-bt\" x=\"" + fixed1(p.x) + "\" y=\"" + fixed1(p.y + 4.5) +
              "\" text-anchor=\"middle\">" + xml_escape(shorten_label(nodes[i], NODE_LABEL_CHARS)) + "</text>";
    // The per-node value sits 15 pixels below the disc edge, taken by position: the i-th answer
    // item goes under the i-th node in first-appearance order.
    if (per_node) append_value_text(s.body, p.x, p.y + r + 15, per_node->second[i]);
  }
  const std::string edge_count = std::to_string(edges.size());
  // Given edges are titled with their node and edge counts; edges read from the answer are titled
  // by the output symbol.
  s.title = given
                ? "The network of " + source + " (" + std::to_string(nodes.size()) + " nodes, " + edge_count + " edges)"
                : "The computed " + source + " as a graph";
  s.caption = "The " + edge_count + " edges as given" + (weights_drawn ? " (weights written on them)" : "") +
              ", drawn " + (given_at ? "at the given coordinates" : "with the nodes on a circle") + ".";
  if (!filled.empty()) s.caption += " Filled: nodes named by the answer (" + join(filled, ", ") + ").";
  if (!ringed.empty()) s.caption += " Ringed: nodes named in the inputs (" + join(ringed, ", ") + ").";
  if (per_node) s.caption += " Under each node: its " + per_node->first + ".";
  return s;
}

std::vector<std::string> number_texts(std::span<const double> values) {
  std::vector<std::string> out;
  out.reserve(values.size());
  for (double v : values) out.push_back(figure_number(v));
  return out;
}

bool has_unit(const FigureContext& ctx, std::string_view unit, const VectorEntry& entry) {
  if (entry.answer) {
    const AnswerOutput* o = find_output(ctx.outputs, entry.name);
    // An answer entry compares its output's unit and an input entry its descriptor's unit; a name
    // with neither compares as the empty unit.
    return (o ? o->unit : std::string()) == unit;
  }
  const InputDescriptor* d = find_descriptor(ctx.descriptors, entry.name);
  return (d ? d->unit : std::string()) == unit;
}

std::optional<FigureSketch> plane_figure(const FigureContext& ctx) {
  std::vector<VectorEntry> vectors;
  std::optional<PointSet> points;
  // Only inputs whose spec is a vector or matrix are read: each two-entry vector becomes a
  // non-answer vector entry, and the first two-column matrix with 3 to 400 rows becomes the point
  // set.
  for (const auto& [name, value] : ctx.inputs) {
    const engine::InputSpec* spec = spec_of(ctx, name);
    // only a vector or a matrix reads as a vector or a matrix
    if (spec == nullptr || (spec->type != engine::InputType::Vector && spec->type != engine::InputType::Matrix))
      continue;
    std::optional<engine::InputArg> arg = coerced(*spec, value);
    if (!arg) continue;
    if (const auto* v = std::get_if<engine::InputArg::Vector>(&arg->value); v && v->values.size() == 2)
      vectors.push_back({name, v->values[0], v->values[1], false});
    if (const auto* m = std::get_if<engine::InputArg::Matrix>(&arg->value);
        m && !points && !m->rows.empty() && m->rows[0].size() == 2 && m->rows.size() >= MIN_POINTS &&
        m->rows.size() <= MAX_POINTS)
      points = PointSet{name, rows_as_points(m->rows)};
  }
  // Any input described as edges makes this figure return nothing.
  for (const auto& [name, value] : ctx.inputs) {
    const InputDescriptor* d = find_descriptor(ctx.descriptors, name);
    if (d && d->type_word == "edges") return std::nullopt;
  }

  FigureSketch s;
  if (points) {
    const size_t n = points->points.size();
    std::optional<std::pair<std::string, std::vector<std::string>>> labels;
    // Point labels come from the first answer array of length n whose items are all numbers or
    // strings; a number that is not finite is written as 0.
    for (const AnswerOutput& o : ctx.outputs) {
      if (!o.value.is_array() || o.value.as_array().size() != n) continue;
      const json::Value::Array& items = o.value.as_array();
      if (!std::all_of(items.begin(), items.end(), [](const json::Value& v) { return v.is_number() || v.is_string(); }))
        continue;
      std::vector<std::string> texts;
      for (const json::Value& v : items)
        texts.push_back(v.is_string() ? v.as_string() : figure_number(finite_number(v).value_or(0)));
      labels.emplace(o.symbol, std::move(texts));
      break;
    }
    // Failing that, the first vector input with exactly n entries supplies numeric labels.
    if (!labels) {
      for (const auto& [name, value] : ctx.inputs) {
        const engine::InputSpec* spec = spec_of(ctx, name);
        if (spec == nullptr || spec->type != engine::InputType::Vector) continue;
        std::optional<engine::InputArg> arg = coerced(*spec, value);
        const auto* v = arg ? std::get_if<engine::InputArg::Vector>(&arg->value) : nullptr;
        if (v == nullptr || v->values.size() != n) continue;
        labels.emplace(name, number_texts(v->values));
        break;
      }
    }
    // Squares come from every answer that reads as a two-column matrix, which matrix_of_json never
    // returns empty so that row 0 exists, and from other two-column input matrices of at most 20
    // rows.
    std::vector<PointSet> squares;
    for (const AnswerOutput& o : ctx.outputs)
      if (std::optional<Matrix> m = matrix_of_json(o.value); m && (*m)[0].size() == 2)
        squares.push_back({o.symbol, rows_as_points(*m)});
    for (const auto& [name, value] : ctx.inputs) {
      if (name == points->name) continue;
      const engine::InputSpec* spec = spec_of(ctx, name);
      if (spec == nullptr) continue;
      std::optional<engine::InputArg> arg = coerced(*spec, value);
      const auto* m = arg ? std::get_if<engine::InputArg::Matrix>(&arg->value) : nullptr;
      if (m && !m->rows.empty() && m->rows[0].size() == 2 && m->rows.size() <= MAX_SQUARE_ROWS)
        squares.push_back({name, rows_as_points(m->rows)});
    }
    // A dashed line w1 x + w2 y + b = 0 is drawn only from a two-entry input vector named exactly
    // "w" and an input named "b" whose text reads as a number; only the first "w" is tried.
    std::optional<std::array<double, 3>> line;
    for (const VectorEntry& v : vectors) {
      if (v.name != "w") continue;
      for (const auto& [name, value] : ctx.inputs) {
        if (name != "b") continue;
        if (std::optional<std::string> t = input_value_text(value))
          if (std::optional<NumberText> b = read_number_text(*t)) line = std::array<double, 3>{v.x, v.y, b->value};
        break;
      }
      break;
    }
    // Every vector other than "w" is drawn as a star at its point.
    std::vector<const VectorEntry*> stars;
    for (const VectorEntry& v : vectors)
      if (v.name != "w") stars.push_back(&v);

    // The frame covers the points, the squares and the stars, but not the line, which the clip
    // path cuts off at the plot edge.
    std::vector<double> xs, ys;
    for (const Point& p : points->points) xs.push_back(p.x), ys.push_back(p.y);
    for (const PointSet& set : squares)
      for (const Point& p : set.points) xs.push_back(p.x), ys.push_back(p.y);
    for (const VectorEntry* v : stars) xs.push_back(v->x), ys.push_back(v->y);
    const auto [xa, ya] = equal_aspect_frame(xs, ys);

    draw_axes(s.body, xa, ya, "First column", "Second column", ctx.heading_label);
    // The clip rectangle is the 408 by 234 plot area starting at (96, 44), so marks and the line
    // beyond it are cut off.
    s.body +=
        "<clipPath id=\"CLIPID\"><rect x=\"96\" y=\"44\" width=\"408\" height=\"234\"/></clipPath><g "
        "clip-path=\"url(#CLIPID)\">";
    if (line) {
      const auto [w1, w2, b] = *line;
      std::optional<std::array<double, 4>> ends;
      // A line not near vertical is drawn between the frame's left and right x by solving for y; w
      // = (1, 1), b = -2 over x from 0 to 4 gives (0, 2) to (4, -2).
      if (std::fabs(w2) > 1e-300)
        ends = std::array<double, 4>{xa.lo, -(w1 * xa.lo + b) / w2, xa.hi, -(w1 * xa.hi + b) / w2};
      else if (std::fabs(w1) > 1e-300)
        ends = std::array<double, 4>{-b / w1, ya.lo, -b / w1, ya.hi};
      if (ends)
        s.body += "<line class=\"ovp-c4\" stroke-dasharray=\"6 4\" x1=\"" + fixed1(xa.map((*ends)[0])) + "\" y1=\"" +
                  fixed1(ya.map((*ends)[1])) + "\" x2=\"" + fixed1(xa.map((*ends)[2])) + "\" y2=\"" +
                  fixed1(ya.map((*ends)[3])) + "\"/>";
    }
    // Distinct labels keep first-seen order, and label j colours its dots DOT_CLASSES[j % 4], so a
    // fifth distinct label shares the first one's colour.
    std::vector<std::string> distinct;
    if (labels)
      for (const std::string& l : labels->second) add_unique(distinct, l);
    for (size_t i = 0; i < n; ++i) {
      std::string_view css = DOT_CLASSES[0];
      if (labels) {
        const size_t j =
            static_cast<size_t>(std::find(distinct.begin(), distinct.end(), labels->second[i]) - distinct.begin());
        css = DOT_CLASSES[j % 4];
      }
      append_circle(s.body, css, xa.map(points->points[i].x), ya.map(points->points[i].y), "5");
    }
    for (const PointSet& set : squares)
      for (size_t i = 0; i < set.points.size() && i < MAX_SQUARES_DRAWN; ++i)
        s.body += "<rect class=\"ovp-k\" x=\"" + fixed1(xa.map(set.points[i].x) - 6) + "\" y=\"" +
                  fixed1(ya.map(set.points[i].y) - 6) + "\" width=\"12\" height=\"12\"/>";
    for (const VectorEntry* v : stars) {
      const double px = xa.map(v->x), py = ya.map(v->y);
      s.body += "<path class=\"ovp-m\" d=\"M" + fixed1(px) + "," + fixed1(py - 9) + " L" + fixed1(px + 8) + "," +
                fixed1(py + 6) + " L" + fixed1(px - 8) + "," + fixed1(py - 3) + " L" + fixed1(px + 8) + "," +
                fixed1(py - 3) + " L" + fixed1(px - 8) + "," + fixed1(py + 6) + " Z\"/>";
    }
    s.body += "</g>";
    if (labels && distinct.size() <= LEGEND_LABELS) {
      std::vector<LegendEntry> legend;
      for (size_t j = 0; j < distinct.size(); ++j)
        legend.push_back({labels->first + " " + distinct[j], DOT_CLASSES[j]});
      draw_legend(s.body, legend);
    }
    s.title = "The points of " + points->name + " in the plane";
    s.caption = "The " + std::to_string(n) + " rows of " + points->name +
                " as points (first column across, second up)" +
                (labels ? ", coloured by " + labels->first : std::string()) + ".";
    for (const PointSet& set : squares)
      s.caption += " Squares: " + set.name + " (" + std::to_string(set.points.size()) + " points).";
    for (const VectorEntry* v : stars)
      s.caption += " Star: " + v->name + " = (" + figure_number(v->x) + ", " + figure_number(v->y) + ").";
    if (line) s.caption += " Line: where w.x + b = 0.";
    return s;
  }

  // Without a point set, answer arrays of exactly two numbers are added as answer vectors after
  // the input vectors.
  for (const AnswerOutput& o : ctx.outputs) {
    if (!o.value.is_array() || o.value.as_array().empty() || o.value.as_array().size() > MAX_VECTOR_LIST) continue;
    if (std::optional<std::vector<double>> xs = numbers_of_list(o.value); xs && xs->size() == 2)
      vectors.push_back({o.symbol, (*xs)[0], (*xs)[1], true});
  }
  const auto first_answer = std::find_if(vectors.begin(), vectors.end(), [](const VectorEntry& v) { return v.answer; });
  // Vectors are kept only when their unit equals that of the first answer vector, dropping inputs
  // and other answers in a different unit.
  if (first_answer != vectors.end()) {
    const AnswerOutput* o = find_output(ctx.outputs, first_answer->name);
    const std::string unit = o ? o->unit : std::string();
    std::erase_if(vectors, [&](const VectorEntry& v) { return !has_unit(ctx, unit, v); });
  }
  // Zero vectors are named in the caption but removed before drawing.
  std::vector<std::string> zeros;
  for (const VectorEntry& v : vectors)
    if (v.x == 0 && v.y == 0) zeros.push_back(v.name);
  std::erase_if(vectors, [](const VectorEntry& v) { return v.x == 0 && v.y == 0; });
  // The view needs at least two non-zero vectors, at least one of them an answer.
  if (vectors.size() < 2 || std::none_of(vectors.begin(), vectors.end(), [](const VectorEntry& v) { return v.answer; }))
    return std::nullopt;
  // The list holds input vectors first, then answers, and the first five in that order are kept.
  if (vectors.size() > MAX_VECTORS) vectors.resize(MAX_VECTORS);
  // The origin is put into the frame so that every arrow's start is inside it.
  std::vector<double> xs{0}, ys{0};
  for (const VectorEntry& v : vectors) xs.push_back(v.x), ys.push_back(v.y);
  const auto [xa, ya] = equal_aspect_frame(xs, ys);
  draw_axes(s.body, xa, ya, "First entry", "Second entry", ctx.heading_label);
  const double ox = xa.map(0), oy = ya.map(0);
  std::vector<std::string> items;
  for (size_t k = 0; k < vectors.size(); ++k) {
    const VectorEntry& v = vectors[k];
    const double px = xa.map(v.x), py = ya.map(v.y);
    const std::string coords = "(" + figure_number(v.x) + ", " + figure_number(v.y) + ")";
    // Answers cycle through three colours by list position k, while inputs are drawn in ovp-c4 and
    // ovp-d4.
    s.body += "<line class=\"" + std::string(v.answer ? ARROW_CLASSES[k % 3] : "ovp-c4") + "\" x1=\"" + fixed1(ox) +
              "\" y1=\"" + fixed1(oy) + "\" x2=\"" + fixed1(px) + "\" y2=\"" + fixed1(py) + "\"/>";
    append_circle(s.body, v.answer ? DOT_CLASSES[k % 3] : "ovp-d4", px, py, "4.5");
    s.body += "<text class=\"ovp-bt\" x=\"" + fixed1(px + 7) + "\" y=\"" + fixed1(py - 7) + "\">" +
              xml_escape(v.name + " " + coords) + "</text>";
    items.push_back(v.name + " = " + coords);
  }
  s.title = "The vectors in the plane";
  s.caption = "Each vector drawn from the origin: " + join(items, ", ") + " (answers drawn bold).";
  if (!zeros.empty()) s.caption += " Zero (not drawn): " + join(zeros, ", ") + ".";
  return s;
}

}  // namespace ov::figures
