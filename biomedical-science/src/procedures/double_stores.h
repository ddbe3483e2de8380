// What the double arithmetic keeps for a body's run: the switch that lets it run on a thread,
// the numbers a body reads or makes on the way (in place up to 64), the finite floats of a list,
// and the rounding of its float outputs.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "bms/procedures/framework.h"
#include "ov/py/context.h"

namespace bms {

using ov::py::take_work_steps;

// Whether bodies try the double arithmetic on this thread: always, but for the tests that hold
// each body on doubles against the same body on runtime values.
inline thread_local bool t_double_arith = true;

// Turns the double arithmetic off on this thread for its lifetime.
struct DoubleArithOff {
  bool saved = t_double_arith;
  DoubleArithOff() { t_double_arith = false; }
  ~DoubleArithOff() { t_double_arith = saved; }
  DoubleArithOff(const DoubleArithOff&) = delete;
  DoubleArithOff& operator=(const DoubleArithOff&) = delete;
};

// The float as _round12 rounds it.
double round12_float(double x);

// The value of _finish(output_dict(entries)) for float outputs.
PyValue finished_floats(std::initializer_list<std::pair<std::string_view, double>> entries);

// Numbers computed on the way: up to 64 kept in place, more on the heap. Adding one is a store
// and a count while there is room; only the move to a larger place is out of line.
template <class T>
class SmallItems {
 public:
  SmallItems() = default;
  SmallItems(const SmallItems&) = delete;
  SmallItems& operator=(const SmallItems&) = delete;
  void reserve(size_t n) {
    if (n > capacity_) grow(n);
  }
  void push_back(T x) {
    if (size_ == capacity_) [[unlikely]]
      grow(2 * capacity_);
    data_[size_++] = x;
  }
  // The numbers of `xs` after the items.
  void append(std::span<const T> xs) {
    reserve(size_ + xs.size());
    std::copy(xs.begin(), xs.end(), data_ + size_);
    size_ += xs.size();
  }
  // n more items, left for the caller to write.
  T* extend(size_t n) {
    reserve(size_ + n);
    T* more = data_ + size_;
    size_ += n;
    return more;
  }
  // No items; the place stays.
  void clear() { size_ = 0; }
  // n copies of x in place of the items.
  void assign(size_t n, T x) {
    size_ = 0;
    reserve(n);
    std::fill_n(data_, n, x);
    size_ = n;
  }
  T operator[](size_t i) const { return data_[i]; }
  T& operator[](size_t i) { return data_[i]; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::span<const T> items() const { return {data_, size_}; }

 private:
  // Moves the items to a heap place for n of them.
  [[gnu::noinline]] void grow(size_t n) {
    std::unique_ptr<T[]> bigger(new T[n]);
    std::copy(data_, data_ + size_, bigger.get());
    heap_ = std::move(bigger);
    data_ = heap_.get();
    capacity_ = n;
  }
  static constexpr size_t INLINE = 64;
  std::array<T, INLINE> inline_;
  std::unique_ptr<T[]> heap_;
  T* data_ = inline_.data();
  size_t size_ = 0;
  size_t capacity_ = INLINE;
};
using SmallDoubles = SmallItems<double>;

// The items of a list of finite floats, read while the double arithmetic may run, kept in a
// SmallDoubles.
class FiniteFloats {
 public:
  FiniteFloats() = default;
  FiniteFloats(const FiniteFloats&) = delete;
  FiniteFloats& operator=(const FiniteFloats&) = delete;

  // False, with nothing kept, when the double arithmetic is off, `v` is not a list or an item is not a
  // finite float (an int, a bool, an infinity or a NaN among them).
  bool read(const PyValue& v);

  std::span<const double> items() const { return items_.items(); }
  size_t size() const { return items_.size(); }

 private:
  SmallDoubles items_;
};

// The same items as a vector, or nothing.
std::optional<std::vector<double>> finite_floats(const PyValue& v);

}  // namespace bms
