// The validity check of a glyph tree: every node of a kind the layout knows, with the
// arguments that kind needs, nested no deeper than the layout's stack allows.
#include "desktop/math/formula.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "desktop/math/node_access.h"

namespace desktop {
namespace math_detail {

// Writes a value as JSON with no spaces, walking containers with an explicit stack rather than by
// recursion, so even a tree refused for its depth can be quoted in an error without exhausting the
// call stack. An empty array opens, finds its counter already equal to its size, and closes at
// once: "[]".
std::string compact_json(const MathNode& value) {
  std::string out;
  // Each open container with the position of its next element.
  std::vector<std::pair<const MathNode*, size_t>> open;
  auto write_scalar_or_open = [&](const MathNode& v) {
    switch (v.kind()) {
      case MathNode::Kind::Array:
        out.push_back('[');
        open.emplace_back(&v, 0);
        break;
      case MathNode::Kind::Object:
        out.push_back('{');
        open.emplace_back(&v, 0);
        break;
      default:
        ov::json::append_value(out, v);  // scalars only: no recursion
        break;
    }
  };
  write_scalar_or_open(value);
  while (!open.empty()) {
    // These references point into `open` and are valid only until the next write_scalar_or_open,
    // which may push onto it.
    auto& [container, next] = open.back();
    const bool is_array = container->is_array();
    const size_t size = is_array ? container->as_array().size() : container->as_object().size();
    // Once every element is written, the container closes and the loop resumes with its parent,
    // whose counter already points past it.
    if (next == size) {
      out.push_back(is_array ? ']' : '}');
      open.pop_back();
      continue;
    }
    // A comma goes before every element except the first.
    if (next > 0) out.push_back(',');
    const size_t i = next++;
    if (is_array) {
      write_scalar_or_open(container->as_array()[i]);
    } else {
      const MathNode::Member& m = container->as_object()[i];
      ov::json::append_string(out, m.first);
      out.push_back(':');
      write_scalar_or_open(m.second);  // may grow `open`: the references above are not used again
    }
  }
  return out;
}

}  // namespace math_detail

namespace {

using math_detail::compact_json;
using math_detail::kind_of;

using Error = std::optional<std::string>;

// Declared ahead because check_nodes and check_node call each other.
Error check_node(const MathNode& node, size_t depth);

Error text_error(std::string_view kind) { return std::string(kind) + ": text"; }

Error unknown(std::string_view kind, size_t arguments) {
  return "unknown node " + std::string(kind) + " with " + std::to_string(arguments) + " arguments";
}

Error check_nodes(std::span<const MathNode> nodes, size_t depth) {
  for (const MathNode& n : nodes) {
    if (Error e = check_node(n, depth)) return e;
  }
  return std::nullopt;
}

// depth is the node's own level, 1 for the root. Each child is checked at depth + 1, so a tree of
// exactly MAX_FORMULA_DEPTH levels passes and one more level is refused.
Error check_node(const MathNode& node, size_t depth) {
  const std::optional<std::string_view> kind = kind_of(node);
  // The node test runs before the depth test, so a value that is not a node is reported as such at
  // any depth.
  if (!kind) return "not a node: " + compact_json(node);
  if (depth > MAX_FORMULA_DEPTH) {
    return "nested deeper than " + std::to_string(MAX_FORMULA_DEPTH) + " levels";
  }
  const MathNode::Array& a = node.as_array();
  // k counts the arguments after the kind: ["^", base, exponent] gives k = 2.
  const size_t k = a.size() - 1;
  const std::string_view kd = *kind;
  const size_t below = depth + 1;

  // "^_" is the only kind longer than one character; all three of its arguments must be nodes.
  if (kd == "^_") return k == 3 ? check_nodes(std::span(a).subspan(1), below) : unknown(kd, k);
  if (kd.size() != 1) return unknown(kd, k);
  switch (kd[0]) {
    case 'i':
    case 'k':
    case 'n':
    case 'o':
    case 'p':
    case 'r':
    case 't':
      // Text kinds need a string as their first argument; any further arguments are not examined.
      if (k < 1 || !a[1].is_string()) return text_error(kd);
      return std::nullopt;
    case 's': {
      // A missing, non-numeric, infinite or NaN first argument all give the same error, "s: em".
      const std::optional<double> em = k >= 1 && a[1].is_number() ? a[1].as_f64() : std::nullopt;
      if (!em || !std::isfinite(*em)) return "s: em";
      return std::nullopt;
    }
    case 'g':
      if (k < 1 || !a[1].is_array()) return "g: row";
      return check_nodes(a[1].as_array(), below);
    case '^':
    case '_': return k == 2 ? check_nodes(std::span(a).subspan(1), below) : unknown(kd, k);
    // 'f' checks only its first two arguments. 'q' checks one argument, or two when it has at
    // least two.
    case 'f': return k >= 2 ? check_nodes(std::span(a).subspan(1, 2), below) : unknown(kd, k);
    case 'q': return k >= 1 ? check_nodes(std::span(a).subspan(1, k >= 2 ? 2 : 1), below) : unknown(kd, k);
    case 'a':
      if (k != 2) return unknown(kd, k);
      if (!a[1].is_string()) return text_error(kd);
      return check_node(a[2], below);
    case 'd':
      if (k != 3) return unknown(kd, k);
      if (!a[1].is_string() || !a[2].is_string()) return text_error(kd);
      return check_node(a[3], below);
    case 'L':
      if (k != 3) return unknown(kd, k);
      if (!a[1].is_string()) return text_error(kd);
      // A null in either of these positions is accepted without a check; anything else must pass
      // as a node.
      for (size_t i : {2u, 3u}) {
        if (a[i].is_null()) continue;
        if (Error e = check_node(a[i], below)) return e;
      }
      return std::nullopt;
    case 'm':
      // The rows in a[1] must be arrays of nodes, and a[2] and a[3] must be strings; arguments
      // after the third are not examined.
      if (k < 3) return unknown(kd, k);
      if (!a[1].is_array()) return "m: rows";
      for (const MathNode& row : a[1].as_array()) {
        if (!row.is_array()) return "m: row";
        if (Error e = check_nodes(row.as_array(), below)) return e;
      }
      if (!a[2].is_string() || !a[3].is_string()) return text_error(kd);
      return std::nullopt;
    default: return unknown(kd, k);
  }
}

}  // namespace

// The root is checked at depth 1.
std::optional<std::string> check_formula(const MathNode& node) { return check_node(node, 1); }

}  // namespace desktop
