// Per-thread module constants: each constant's cell is filled on its first read on a thread and
// released when that thread ends.
#include "bms/procedures/framework.h"

namespace bms {

ConstCell::~ConstCell() { const_cell_destroy(*this); }

void const_cell_destroy(ConstCell& cell) {
  cell.state = CellState::Destroyed;
  cell.held = PyValue::none();
}

ConstCell& const_cell_init(ConstCell& cell, PyResult (*make)()) {
  if (cell.state == CellState::Destroyed)
    ov::py::internal_failure("a module constant was read after its thread's cell was released");
  if (cell.state == CellState::Uninitialised) {
    cell.held = make();
    cell.state = CellState::Alive;
  }
  return cell;
}

PyResult const_cell_read(const ConstCell& cell) { return cell.held; }

PyResult ln2_init() { return PyValue::from_float(LN2); }
PyResult ln2_get() { return module_constant<&ln2_init>(); }

}  // namespace bms
