// Loading the built-in model definition once per process and installing the dispatcher before
// any caller can see the Pack.
#include "bms/lib/bundled_model.h"

#include <memory>
#include <mutex>

#include "bms/lib/builtin_data.h"
#include "bms/lib/native_dispatch.h"
#include "bms/procedures/framework.h"
#include "ov/py/error.h"

namespace bms {

namespace {

std::unique_ptr<ov::engine::Pack> load_bundled() {
  ov::engine::LoadResult<ov::engine::Pack> loaded = ov::engine::load_pack_text(definition_document());
  if (!loaded) ov::py::internal_failure("the bundled model data is valid: " + debug_quoted(loaded.error()));
  auto pack = std::make_unique<ov::engine::Pack>(std::move(*loaded));
  pack->dispatcher = &native_dispatch;
  return pack;
}

}  // namespace

const ov::engine::Pack& bundled_model() {
  // A function-local static is initialised once under the language's guard; an exception
  // leaves it uninitialised, so a later call tries again. The model lives as long as the
  // process: nothing is left to release at exit, and a process's end does not spend its time
  // freeing it piece by piece.
  static const ov::engine::Pack* const pack = load_bundled().release();
  return *pack;
}

}  // namespace bms
