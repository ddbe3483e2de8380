// libFuzzer target for typed expression text: any bytes either read as an expression free of
// undefined values (which reads back from its printed text) or are refused with one of the
// reader's own messages; the tokeniser and the parser take any length and nesting.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/sym_text.h"
#include "ov/py/error.h"
#include "ov/py/text.h"
#include "ov/symparse/read.h"
#include "ov/symparse/syntax.h"

namespace {

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool known_refusal(const std::string& m, std::string_view text) {
  const std::string quoted = ov::py::str_repr(text);
  return m == "the expression is missing or too long" || m == "the expression is too complex" ||
         m == "the expression is undefined" || m == "division by zero in the expression" ||
         m == "exponents are limited to 64 in size" || m == "cannot read the expression " + quoted ||
         m == "unsupported syntax in " + quoted || m == ov::py::MSG_BEYOND_64_BITS ||
         (starts_with(m, "unknown name ") && m.ends_with(" (this capability uses x, y, z, t)"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (auto tokens = ov::symparse::tokenize_expression(text)) {
    if (tokens->empty() || tokens->back().kind != ov::symparse::TokenKind::End) std::abort();
    ov::symparse::TokenCursor cursor{*tokens};
    if (auto tree = ov::symparse::parse_expression_list(cursor)) {
      if (tree->height > ov::symparse::MAX_TREE_HEIGHT || cursor.depth != 0) std::abort();
    }
  }

  // Reading never fails otherwise: a broken invariant escapes as an exception, which libFuzzer
  // reports.
  auto e = ov::fuzzing::sym_text::first_step(text);
  if (!e && !known_refusal(e.error(), text)) std::abort();
  // What the printer writes reads back, whenever it can be read at all (the printer's E, for
  // one, is no name of the reader), and reading the printed text again settles on a form that
  // the next reading keeps. The readings before may still move things: (111/10)**(1/10) keeps
  // 10**(-1/10), which is printed as a divisor and read back as 10**(9/10)/10; in
  // -(x - y)/z - (x - y)/z only the next reading collects the two terms, into 2*(y - x)/z,
  // whose coefficient the reading after that multiplies out.
  if (e) {
    auto previous = ov::symparse::parse_sym_text(ov::sym::expr_print(*e));
    bool settled = !previous;
    for (int reading = 0; reading < 6 && !settled; ++reading) {
      auto next = ov::symparse::parse_sym_text(ov::sym::expr_print(*previous));
      if (!next) std::abort();
      settled = ov::sym::expr_eq(*previous, *next);
      previous = std::move(next);
    }
    if (!settled) std::abort();
  }
  return 0;
}
