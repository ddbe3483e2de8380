// The 2x2 table cell check: a float such as 20.0 or a bool is refused like a zero, so a cell is
// always an exact int when the estimates divide by it.
#include "bms/procedures/measures_of_association/table2x2_check.h"

namespace bms {

PyResult _table2x2_check(const PyValue& a, const PyValue& b, const PyValue& c, const PyValue& d) {
  ValueArith v;
  OV_TRY(table2x2_check(v, a, b, c, d));
  return PyValue::none();
}

}  // namespace bms
