// Reading a glyph tree node: its kind and its arguments, with the defaults the layout uses for
// whatever a node does not give.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "desktop/data/index_records.h"

namespace desktop::math_detail {

// The kind of a node: the text that begins a non-empty array; none for anything else.
inline std::optional<std::string_view> kind_of(const MathNode& node) {
  const MathNode::Array& a = node.as_array();
  if (a.empty() || !a.front().is_string()) return std::nullopt;
  return std::string_view(a.front().as_string());
}

// Element i of the node's array (1 is the first argument), or null past its end.
inline const MathNode* arg(const MathNode& node, size_t i) {
  const MathNode::Array& a = node.as_array();
  return i < a.size() ? &a[i] : nullptr;
}

// Element i as text; the empty text when it is missing or not a string.
inline std::string_view text_arg(const MathNode& node, size_t i) {
  const MathNode* v = arg(node, i);
  return v != nullptr && v->is_string() ? std::string_view(v->as_string()) : std::string_view();
}

// Compact JSON text of any value, written without recursion: a node that fails the check may
// itself nest deeper than any stack allows.
std::string compact_json(const MathNode& value);

}  // namespace desktop::math_detail
