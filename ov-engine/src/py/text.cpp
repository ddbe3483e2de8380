// repr and str of every value kind, quoted strs, and the diagnostic text of an error.
#include "ov/py/text.h"

#include <gmpxx.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ov/num/number_text.h"
#include "ov/py/slots.h"
#include "ov/pyre/re_text.h"

namespace ov::py {
namespace {

// Containers that are being printed on this thread, outermost first. A container met again
// inside itself is written as "[...]" or "{...}" (as Python does), and nesting beyond
// MAX_DEPTH is cut the same way so that no value can exhaust the stack.
constexpr size_t MAX_DEPTH = 1000;
// Each entry is compared by address alone, so only the very same payload counts as re-entry, and
// the scan is linear in the current nesting depth.
thread_local std::vector<const Box*> t_printing;

// Kept on the stack for the span of one container repr. The destructor pops only when the
// constructor pushed, so an early "[...]" return leaves the stack as it found it.
class PrintingGuard {
 public:
  // False when `box` is already being printed or the nesting is too deep.
  explicit PrintingGuard(const Box* box) {
    if (t_printing.size() >= MAX_DEPTH) return;
    for (const Box* b : t_printing)
      if (b == box) return;
    t_printing.push_back(box);
    entered_ = true;
  }
  ~PrintingGuard() {
    if (entered_) t_printing.pop_back();
  }
  PrintingGuard(const PrintingGuard&) = delete;
  PrintingGuard& operator=(const PrintingGuard&) = delete;
  bool entered() const { return entered_; }

 private:
  bool entered_ = false;
};

// Each item goes back through value_repr, so a nested container re-enters the guard of its own
// kind.
void append_items(std::string& out, std::span<const PyValue> items) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += value_repr(items[i]);
  }
}

// The sign between the parts comes from the imaginary text itself; for example 0+2j prints "2j"
// and 1-2j prints "(1-2j)".
std::string complex_repr(double re, double im) {
  std::string imag = num::complex_part_text(im);
  // Only a real part of exactly +0.0 is left out; -0.0 and NaN are shown.
  if (re == 0 && !std::signbit(re)) return imag + "j";
  std::string out = "(" + num::complex_part_text(re);
  if (!imag.starts_with('-')) out.push_back('+');
  out += imag;
  out += "j)";
  return out;
}

// When decimal conversion yields no text, the int is described by its bit length instead, for
// example "<int of 20000 bits>".
std::string big_int_repr(const mpz_class& z) {
  auto text = num::big_int_to_decimal(z);
  if (text) return std::move(*text);
  std::string out = "<int of ";
  num::append_decimal(out, static_cast<int64_t>(mpz_sizeinbase(z.get_mpz_t(), 2)));
  out += " bits>";
  return out;
}

std::string list_repr(const PyValue& v) {
  const ListBox& box = v.list();
  PrintingGuard guard(&box);
  // The guard is checked before the read borrow is taken, so a list that holds itself prints
  // "[...]" at the inner level.
  if (!guard.entered()) return "[...]";
  // Held while items are read; a write borrow on this list during the walk would end in
  // internal_failure.
  ReadBorrow borrow(box.cell);
  std::string out = "[";
  append_items(out, box.items);
  out.push_back(']');
  return out;
}

std::string set_repr(const PyValue& v) {
  const ListBox& box = v.list();
  PrintingGuard guard(&box);
  if (!guard.entered()) return "{...}";
  ReadBorrow borrow(box.cell);
  // An empty set cannot print as "{}", which is the repr of an empty dict, so it prints "set()". A
  // set that holds itself prints "{...}", the same as a dict.
  if (box.items.empty()) return "set()";
  std::string out = "{";
  append_items(out, box.items);
  out.push_back('}');
  return out;
}

std::string tuple_repr(const PyValue& v) {
  const TupleBox& box = v.tuple();
  PrintingGuard guard(&box);
  // A tuple payload has no borrow cell, so no borrow is taken here.
  if (!guard.entered()) return "(...)";
  std::string out = "(";
  append_items(out, box.items);
  // A one-item tuple keeps its trailing comma, "(1,)", which tells it apart from a parenthesised
  // value.
  if (box.items.size() == 1) out.push_back(',');
  out.push_back(')');
  return out;
}

std::string dict_repr(const PyValue& v) {
  const DictBox& box = v.dict();
  PrintingGuard guard(&box);
  if (!guard.entered()) return "{...}";
  ReadBorrow borrow(box.cell);
  std::string out = "{";
  for (size_t i = 0; i < box.entries.size(); ++i) {
    if (i > 0) out += ", ";
    out += value_repr(box.entries[i].key);
    out += ": ";
    out += value_repr(box.entries[i].value);
  }
  out.push_back('}');
  return out;
}

std::string_view err_kind_name(PyErrKind kind) {
  switch (kind) {
    case PyErrKind::Value: return "Value";
    case PyErrKind::ZeroDivision: return "ZeroDivision";
    case PyErrKind::Overflow: return "Overflow";
    case PyErrKind::Type: return "Type";
    case PyErrKind::Key: return "Key";
    case PyErrKind::Index: return "Index";
    case PyErrKind::Unsupported: return "Unsupported";
    case PyErrKind::Other: return "Other";
  }
  // Reached only for a kind value outside the enumeration.
  return "Other";
}

}  // namespace

std::string value_repr(const PyValue& v) {
  switch (v.tag()) {
    case Tag::None: return "None";
    case Tag::Bool: return v.as_bool() ? "True" : "False";
    case Tag::Int: {
      std::string out;
      num::append_decimal(out, v.as_int());
      return out;
    }
    case Tag::BigInt: return big_int_repr(v.big_int());
    case Tag::Float: return num::float_repr(v.as_float());
    case Tag::Complex: return complex_repr(v.re(), v.im());
    case Tag::Fraction: {
      const mpq_class& q = v.fraction();
      // For example 3/4 prints as "Fraction(3, 4)". new_fraction stores lowest terms, so 6/8
      // prints the same way.
      return "Fraction(" + q.get_num().get_str(10) + ", " + q.get_den().get_str(10) + ")";
    }
    case Tag::Str: return str_repr(v.str());
    case Tag::List: return list_repr(v);
    case Tag::Tuple: return tuple_repr(v);
    case Tag::Dict: return dict_repr(v);
    case Tag::Set: return set_repr(v);
    case Tag::Function: return "<function>";
    case Tag::Pattern: return pyre::pattern_repr(v);
    case Tag::Match: return pyre::match_repr(v);
    case Tag::Sym:
    case Tag::Poly:
    case Tag::Mpf:
      // These kinds print through the repr their module registers in type_slots; without one the
      // type name is used, for example "<Poly>".
      if (auto repr = type_slots(v.tag()).repr) return repr(v);
      return "<" + std::string(tag_type_name(v.tag())) + ">";
  }
  internal_failure("value_repr: a value with an unknown tag");
}

std::string value_str(const PyValue& v) {
  // str is the raw text with no quotes, and a Fraction prints as "3/4", or as "3" when its
  // denominator is 1; every other kind falls back to repr.
  if (v.is(Tag::Str)) return std::string(v.str());
  if (v.is(Tag::Fraction)) {
    const mpq_class& q = v.fraction();
    if (q.get_den() == 1) return q.get_num().get_str(10);
    return q.get_num().get_str(10) + "/" + q.get_den().get_str(10);
  }
  return value_repr(v);
}

std::vector<std::string> value_reprs(std::span<const PyValue> vs) {
  std::vector<std::string> out;
  out.reserve(vs.size());
  for (const PyValue& v : vs) out.push_back(value_repr(v));
  return out;
}

std::string str_repr(std::string_view text) {
  const bool has_apostrophe = text.find('\'') != std::string_view::npos;
  const bool has_double = text.find('"') != std::string_view::npos;
  // Double quotes are used only when the text has an apostrophe and no double quote: it's gives
  // "it's". Text with both kinds of quote keeps ' and escapes it.
  const char quote = has_apostrophe && !has_double ? '"' : '\'';
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back(quote);
  // Only ASCII is ever escaped, and no byte of a multi-byte UTF-8 sequence is ASCII, so the
  // text can be walked byte by byte and non-ASCII characters copied as they are.
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default:
        if (c == static_cast<unsigned char>(quote)) {
          out.push_back('\\');
          out.push_back(quote);
        } else if (c < 32 || c == 127) {
          out += "\\x";
          // Two lowercase hex digits of the byte; DEL (127) becomes "\x7f".
          out.push_back(HEX[c >> 4]);
          out.push_back(HEX[c & 15]);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back(quote);
  return out;
}

std::string fmt_err_kind(const PyErr& e) {
  // A Value error with message bad prints as Value('bad'); without a message only the kind name is
  // printed.
  std::string out(err_kind_name(e.kind));
  if (e.has_message()) {
    out.push_back('(');
    out += str_repr(e.message);
    out.push_back(')');
  }
  return out;
}

}  // namespace ov::py
