// The table of type slots, filled by the kinds' own modules before main.
#include "ov/py/slots.h"

#include <array>

namespace ov::py {
namespace {

constexpr size_t TAG_COUNT = static_cast<size_t>(Tag::Mpf) + 1;

// Constant-initialised, so registrations from other translation units' static initialisers
// never run before it exists.
constinit std::array<TypeSlots, TAG_COUNT> g_slots{};
constinit std::array<bool, TAG_COUNT> g_registered{};

}  // namespace

bool register_type_slots(Tag tag, const TypeSlots& slots) {
  const size_t i = static_cast<size_t>(tag);
  if (i >= TAG_COUNT || !has_slot_kind(tag)) internal_failure("type slots for a kind of the runtime's own");
  if (g_registered[i]) internal_failure("type slots registered twice");
  g_slots[i] = slots;
  g_registered[i] = true;
  return true;
}

const TypeSlots& type_slots(Tag tag) {
  const size_t i = static_cast<size_t>(tag);
  OV_ASSERT(i < TAG_COUNT);
  return g_slots[i];
}

HandOff<PyValue> slot_binop(const PyValue& a, const PyValue& b, BinOp op) {
  decltype(TypeSlots::binop) offered = nullptr;
  for (Tag t : SLOT_KINDS) {
    if (!a.is(t) && !b.is(t)) continue;
    auto binop = type_slots(t).binop;
    if (binop == nullptr || binop == offered) continue;
    offered = binop;
    HandOff<PyValue> h = binop(a, b, op);
    if (h.is_mine()) return h;
  }
  return NOT_MINE;
}

}  // namespace ov::py
