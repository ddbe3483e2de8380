// The runtime value: a one-byte tag and at most two words of payload. None, bool, int, float and
// complex live inline; every other kind holds one share of a reference-counted payload (a Box).
// Counts and borrow states are plain fields: values never cross threads.
#pragma once

#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ov/py/error.h"

namespace ov::py {

enum class Tag : uint8_t {
  None = 0,
  Bool = 1,
  Int = 2,
  BigInt = 3,
  Float = 4,
  Complex = 5,
  Fraction = 6,
  Str = 7,
  List = 8,
  Tuple = 9,
  Dict = 10,
  Set = 11,
  Function = 12,
  Pattern = 13,
  Match = 14,
  Sym = 15,
  Poly = 16,
  Mpf = 17,
};

// Python's type name of a kind ("int", "float", "str", ...), for messages.
std::string_view tag_type_name(Tag tag);

// The base of every shared payload. Payloads of other modules (patterns, matches, symbolic
// expressions, polynomials, mpf numbers) derive from it too.
struct Box {
  uint64_t strong = 1;  // 64 bits: the count cannot overflow
  virtual ~Box() = default;
};

// Borrow state of a mutable container: free, read by n readers, or written by one writer.
// A conflict is a broken internal invariant.
class BorrowCell {
 public:
  void begin_read() const {
    if (state_ < 0) internal_failure("container read while it is being modified");
    ++state_;
  }
  void end_read() const {
    OV_ASSERT(state_ > 0);
    --state_;
  }
  void begin_write() const {
    if (state_ != 0) internal_failure("container modified while it is borrowed");
    state_ = -1;
  }
  void end_write() const {
    OV_ASSERT(state_ == -1);
    state_ = 0;
  }

 private:
  mutable int32_t state_ = 0;
};

class ReadBorrow {
 public:
  explicit ReadBorrow(const BorrowCell& c) : cell_(c) { cell_.begin_read(); }
  ~ReadBorrow() { cell_.end_read(); }
  ReadBorrow(const ReadBorrow&) = delete;
  ReadBorrow& operator=(const ReadBorrow&) = delete;

 private:
  const BorrowCell& cell_;
};

class WriteBorrow {
 public:
  explicit WriteBorrow(const BorrowCell& c) : cell_(c) { cell_.begin_write(); }
  ~WriteBorrow() { cell_.end_write(); }
  WriteBorrow(const WriteBorrow&) = delete;
  WriteBorrow& operator=(const WriteBorrow&) = delete;

 private:
  const BorrowCell& cell_;
};

struct DictEntry;
struct StrBox;
struct ListBox;
struct TupleBox;
struct DictBox;
struct FunctionBox;
struct BigIntBox;
struct FractionBox;

class PyValue {
 public:
  PyValue() noexcept : tag_(Tag::None) { u_.i = 0; }
  ~PyValue() { release(); }
  PyValue(const PyValue& o) noexcept : tag_(o.tag_), u_(o.u_) { retain(); }
  PyValue(PyValue&& o) noexcept : tag_(o.tag_), u_(o.u_) { o.tag_ = Tag::None; }
  PyValue& operator=(const PyValue& o) noexcept {
    if (this != &o) {
      PyValue tmp(o);
      swap(tmp);
    }
    return *this;
  }
  PyValue& operator=(PyValue&& o) noexcept {
    if (this != &o) {
      release();
      tag_ = o.tag_;
      u_ = o.u_;
      o.tag_ = Tag::None;
    }
    return *this;
  }
  void swap(PyValue& o) noexcept {
    std::swap(tag_, o.tag_);
    std::swap(u_, o.u_);
  }

  // Inline kinds.
  static PyValue none() { return PyValue(); }
  static PyValue from_bool(bool b) {
    PyValue v(Tag::Bool);
    v.u_.i = b ? 1 : 0;
    return v;
  }  // the bits of u_.b, written whole
  static PyValue from_int(int64_t i) {
    PyValue v(Tag::Int);
    v.u_.i = i;
    return v;
  }
  static PyValue from_float(double f) {
    PyValue v(Tag::Float);
    v.u_.f = f;
    return v;
  }
  static PyValue from_complex(double re, double im) {
    PyValue v(Tag::Complex);
    v.u_.c.re = re;
    v.u_.c.im = im;
    return v;
  }

  // Shared kinds. Each constructor takes ownership of what it is given.
  static PyValue new_str(std::string_view text);
  static PyValue new_str_owned(std::string text);
  static PyValue new_list(std::vector<PyValue> items);
  static PyValue new_tuple(std::vector<PyValue> items);
  static PyValue new_dict(std::vector<DictEntry> entries);  // the caller gives distinct keys
  static PyValue new_set(std::vector<PyValue> items);       // the caller gives distinct items
  static PyValue new_float_list(std::span<const double> xs);
  static PyValue new_fraction(mpq_class q);  // reduced to lowest terms here
  static PyValue new_function(std::function<Result<PyValue>(std::span<const PyValue>)> call);
  // A big int payload as it stands; only value_from_big_int (the normalising gate) calls it.
  static PyValue new_big_int_unnormalised(mpz_class z);
  // Wraps a payload of another module (pattern, match, Sym, Poly, mpf); takes the box's share.
  static PyValue from_box(Tag tag, Box* box) {
    PyValue v(tag);
    v.u_.box.ptr = box;
    v.u_.box.len = 0;
    return v;
  }

  Tag tag() const { return tag_; }
  bool is(Tag t) const { return tag_ == t; }
  bool is_none() const { return tag_ == Tag::None; }
  bool is_shared() const { return tag_ == Tag::BigInt || tag_ >= Tag::Fraction; }

  // Payload access; the caller has checked the tag.
  bool as_bool() const {
    OV_ASSERT(tag_ == Tag::Bool);
    return u_.b;
  }
  int64_t as_int() const {
    OV_ASSERT(tag_ == Tag::Int);
    return u_.i;
  }
  double as_float() const {
    OV_ASSERT(tag_ == Tag::Float);
    return u_.f;
  }
  double re() const {
    OV_ASSERT(tag_ == Tag::Complex);
    return u_.c.re;
  }
  double im() const {
    OV_ASSERT(tag_ == Tag::Complex);
    return u_.c.im;
  }
  const mpz_class& big_int() const;
  const mpq_class& fraction() const;
  std::string_view str() const;
  ListBox& list() const;  // also the payload of a set
  TupleBox& tuple() const;
  DictBox& dict() const;
  FunctionBox& function() const;
  Box* box() const { return u_.box.ptr; }
  template <class T>
  T& box_as() const {
    OV_ASSERT(is_shared());
    return *static_cast<T*>(u_.box.ptr);
  }
  // True when both values share one payload (or are the same inline value bits).
  bool same_payload(const PyValue& o) const { return tag_ == o.tag_ && u_.box.ptr == o.u_.box.ptr; }

 private:
  explicit PyValue(Tag t) noexcept : tag_(t) {
    u_.c.re = 0;
    u_.c.im = 0;
  }
  void retain() const noexcept {
    if (is_shared()) {
      ++u_.box.ptr->strong;
    }
  }
  void release() noexcept {
    if (is_shared()) {
      OV_ASSERT(u_.box.ptr->strong > 0);
      if (--u_.box.ptr->strong == 0) delete u_.box.ptr;
    }
    tag_ = Tag::None;
  }

  Tag tag_;
  union Payload {
    bool b;
    int64_t i;
    double f;
    struct {
      double re, im;
    } c;
    struct {
      Box* ptr;
      size_t len;  // byte length of a str
    } box;
  } u_;
};

static_assert(sizeof(PyValue) <= 24, "a value is a tag and two words");

using PyResult = Result<PyValue>;

struct DictEntry {
  PyValue key;
  PyValue value;
};

struct BigIntBox : Box {
  mpz_class value;
};
struct FractionBox : Box {
  mpq_class value;
};
struct StrBox : Box {
  std::string text;
};
struct ListBox : Box {  // list and set
  BorrowCell cell;
  std::vector<PyValue> items;
};
struct TupleBox : Box {
  std::vector<PyValue> items;
};
struct DictBox : Box {
  BorrowCell cell;
  std::vector<DictEntry> entries;
};
struct FunctionBox : Box {
  std::function<Result<PyValue>(std::span<const PyValue>)> call;
};

inline const mpz_class& PyValue::big_int() const {
  OV_ASSERT(tag_ == Tag::BigInt);
  return static_cast<BigIntBox*>(u_.box.ptr)->value;
}
inline const mpq_class& PyValue::fraction() const {
  OV_ASSERT(tag_ == Tag::Fraction);
  return static_cast<FractionBox*>(u_.box.ptr)->value;
}
inline std::string_view PyValue::str() const {
  OV_ASSERT(tag_ == Tag::Str);
  return std::string_view(static_cast<StrBox*>(u_.box.ptr)->text.data(), u_.box.len);
}
inline ListBox& PyValue::list() const {
  OV_ASSERT(tag_ == Tag::List || tag_ == Tag::Set);
  return *static_cast<ListBox*>(u_.box.ptr);
}
inline TupleBox& PyValue::tuple() const {
  OV_ASSERT(tag_ == Tag::Tuple);
  return *static_cast<TupleBox*>(u_.box.ptr);
}
inline DictBox& PyValue::dict() const {
  OV_ASSERT(tag_ == Tag::Dict);
  return *static_cast<DictBox*>(u_.box.ptr);
}
inline FunctionBox& PyValue::function() const {
  OV_ASSERT(tag_ == Tag::Function);
  return *static_cast<FunctionBox*>(u_.box.ptr);
}

// One more share of the same payload (inline kinds are copied).
inline PyValue value_clone(const PyValue& v) { return v; }

// Python's truth; never fails.
bool value_is_true(const PyValue& v);

// Calls a function value with the given arguments; Type "object is not callable" otherwise.
PyResult py_call(const PyValue& fn, std::span<const PyValue> args);

}  // namespace ov::py
