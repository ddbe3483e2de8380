// The 2x2 table cell check: a float such as 20.0 or a bool is refused like a zero, so a cell is
// always an exact int when the estimates divide by it.
#include "bms/procedures/measures_of_association/table2x2_check.h"

#include <array>
#include <string_view>
#include <utility>

namespace bms {

PyResult _table2x2_check(const PyValue& a, const PyValue& b, const PyValue& c, const PyValue& d) {
  const std::array<std::pair<std::string_view, const PyValue*>, 4> cells = {
      {{"a", &a}, {"b", &b}, {"c", &c}, {"d", &d}}};
  for (const auto& [name, value] : cells) OV_TRY(_whole_at_least(name, *value, 1));
  return PyValue::none();
}

}  // namespace bms
