// The one loaded model definition of the process, with the model's dispatcher installed.
#pragma once

#include "ov/engine/pack.h"

namespace bms {

// The built-in model, loaded on the first call (concurrent first callers wait for it) and
// shared read-only for the rest of the process. A definition that does not load is a defect of
// the program: ov::py::InternalFailure, and the next call tries again.
const ov::engine::Pack& bundled_model();

}  // namespace bms
