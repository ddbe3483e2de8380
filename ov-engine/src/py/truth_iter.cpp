// Truth of runtime values, and iteration: collected items, code points of a str, live lists.

#include "ov/py/iter.h"
#include "ov/py/slots.h"
#include "ov/py/value.h"

namespace ov::py {
namespace {

// Byte length of the UTF-8 sequence that starts with `lead`. A stray continuation or invalid
// lead byte stands alone, so even malformed text splits into pieces that rejoin to the whole.
size_t utf8_sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

bool value_is_true(const PyValue& v) {
  switch (v.tag()) {
    case Tag::None: return false;
    case Tag::Bool: return v.as_bool();
    case Tag::Int: return v.as_int() != 0;
    case Tag::BigInt: return true;
    case Tag::Float: return v.as_float() != 0.0;
    // != is true for NaN, so a NaN real part decides at once.
    case Tag::Complex: return v.re() != 0.0 || v.im() != 0.0;
    case Tag::Fraction: return mpq_sgn(v.fraction().get_mpq_t()) != 0;
    case Tag::Str: return !v.str().empty();
    case Tag::List:
    case Tag::Set: {
      ReadBorrow r(v.list().cell);
      return !v.list().items.empty();
    }
    case Tag::Dict: {
      ReadBorrow r(v.dict().cell);
      return !v.dict().entries.empty();
    }
    case Tag::Tuple: return !v.tuple().items.empty();
    case Tag::Function:
    case Tag::Pattern:
    case Tag::Match: return true;
    case Tag::Sym:
    case Tag::Poly:
    case Tag::Mpf:
      if (auto truth = type_slots(v.tag()).truth) return truth(v);
      return true;
  }
  return true;
}

std::optional<NextChar> str_next_char(std::string_view text, size_t pos) {
  if (pos >= text.size()) return std::nullopt;
  size_t len = utf8_sequence_length(static_cast<unsigned char>(text[pos]));
  if (len > text.size() - pos) len = text.size() - pos;
  return NextChar{PyValue::new_str(text.substr(pos, len)), pos + len};
}

Result<std::vector<PyValue>> value_iter(const PyValue& v) {
  std::vector<PyValue> items;
  switch (v.tag()) {
    case Tag::Str: {
      std::string_view text = v.str();
      size_t pos = 0;
      while (std::optional<NextChar> c = str_next_char(text, pos)) {
        items.push_back(std::move(c->ch));
        pos = c->next;
      }
      return items;
    }
    case Tag::List:
    case Tag::Set: {
      ReadBorrow r(v.list().cell);
      items = v.list().items;
      return items;
    }
    case Tag::Tuple: return v.tuple().items;
    case Tag::Dict: {
      ReadBorrow r(v.dict().cell);
      items.reserve(v.dict().entries.size());
      for (const DictEntry& e : v.dict().entries) items.push_back(e.key);
      return items;
    }
    default: return type_error("object is not iterable");
  }
}

Result<PyIter> py_iter(const PyValue& v) {
  if (v.is(Tag::List)) return PyIter::live_list(v);
  std::vector<PyValue> items = OV_TRY(value_iter(v));
  return PyIter::collected(std::move(items));
}

std::optional<PyValue> PyIter::next() {
  if (list_.is(Tag::List)) {
    const ListBox& box = list_.list();
    ReadBorrow r(box.cell);
    const size_t at = pos_++;
    if (at < box.items.size()) return box.items[at];
    return std::nullopt;
  }
  if (pos_ >= items_.size()) return std::nullopt;
  return std::move(items_[pos_++]);
}

}  // namespace ov::py
