// The small value helpers of the procedure framework: a call, an item and a sign, which the
// computes on runtime values share.
#include "bms/procedures/framework.h"
#include "ov/py/compare.h"
#include "ov/py/ops.h"
#include "ov/py/subscript.h"

namespace bms {

PyResult call1(const PyValue& fn, const PyValue& x) { return ov::py::py_call(fn, std::span<const PyValue>(&x, 1)); }

// An index within a list is read in place (as the subscript reads it); anything else goes
// through the subscript.
PyResult at(const PyValue& v, int64_t i) {
  if (v.is(ov::py::Tag::List) && i >= 0) {
    const ov::py::ListBox& box = v.list();
    ov::py::ReadBorrow r(box.cell);
    if (static_cast<size_t>(i) < box.items.size()) return box.items[static_cast<size_t>(i)];
  }
  return ov::py::py_getitem(v, int_value(i));
}

ov::py::Result<bool> positive(const PyValue& v) {
  PyValue r = OV_TRY(ov::py::py_lt(int_value(0), v));
  return r.as_bool();
}

}  // namespace bms
