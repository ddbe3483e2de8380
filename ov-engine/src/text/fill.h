// Messages from their patterns: fill(MSG, a, b) puts each part in turn in place of the next "{}"
// of MSG. The pattern is a constant, and the build checks that it has as many placeholders as
// the call gives parts, so a message can neither lose a part nor show a bare "{}".
#pragma once

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace ov::text {

// The number of "{}" in a text.
constexpr size_t placeholder_count(std::string_view pattern) {
  size_t n = 0;
  for (size_t i = 0; i + 1 < pattern.size(); ++i)
    if (pattern[i] == '{' && pattern[i + 1] == '}') {
      ++n;
      ++i;
    }
  return n;
}

// A constant pattern with exactly N placeholders; any other text does not compile.
template <size_t N>
struct FillPattern {
  std::string_view text;
  template <class T>
  requires std::convertible_to<const T&, std::string_view>
  consteval FillPattern(const T& pattern) : text(pattern) {  // NOLINT: the call's pattern converts
    if (placeholder_count(text) != N) throw "the pattern's {} do not match the parts given";
  }
};

// The pattern's text with its placeholders replaced; a part that itself holds "{}" is never
// expanded again.
std::string fill_parts(std::string_view pattern, std::initializer_list<std::string_view> parts);

template <class... Parts>
requires(std::convertible_to<const Parts&, std::string_view>&&...) std::string
    fill(std::type_identity_t<FillPattern<sizeof...(Parts)>> pattern, const Parts&... parts) {
  return fill_parts(pattern.text, {std::string_view(parts)...});
}

}  // namespace ov::text
