// The model's dispatcher: the one contract between the engine and the procedures. The engine
// calls it through the Pack's dispatcher slot with a key and the converted inputs.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "bms/procedures/framework.h"
#include "ov/engine/pack.h"

namespace bms {

// Runs the procedure named `key` (compared byte for byte) on `args`: DONE, REFUSED, or FAILED
// for an unknown key, a procedure not built, or a missing required input.
ov::engine::ProcedureOutcome native_dispatch(std::string_view key, const ov::engine::ArgMap& args);

// The same for one entry: each declared input from `args` (an absent optional one takes its
// absent value), the compute, then check_run. FAILED for an entry without a compute, or with
// more than 12 inputs, or when a required input is missing (the compute is not run).
ov::engine::ProcedureOutcome dispatch_entry(const ProcedureEntry& entry, const ov::engine::ArgMap& args);

// The entry of `key`, matched exactly without allocating; null when no procedure has the key.
const ProcedureEntry* find_entry(std::string_view key);

// All entries, ordered by key length and then bytes.
std::span<const ProcedureEntry> procedure_entries();

}  // namespace bms
