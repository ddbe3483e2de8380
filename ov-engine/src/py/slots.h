// The type slots: what a value kind from a module above the runtime (mpf numbers, symbolic
// expressions, polynomials) does for the runtime's operators, conversions and text forms. The
// kind's module registers them; the runtime calls them by tag and never includes that module.
#pragma once

#include <gmpxx.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ov/py/binop.h"
#include "ov/py/compare.h"
#include "ov/py/value.h"

namespace ov::py {

// Each slot may be empty; the runtime then applies its own rule for the tag (usually
// "unsupported operand"). A slot receives borrowed values and returns new shares.
struct TypeSlots {
  // a op b for the operators + - * / **, where a or b has the kind: the result, or NOT_MINE to
  // let the next kind and then the runtime's own rules try.
  HandOff<PyValue> (*binop)(const PyValue& a, const PyValue& b, BinOp op) = nullptr;
  PyResult (*neg)(const PyValue& x) = nullptr;
  PyResult (*abs)(const PyValue& x) = nullptr;
  // The exact rational a value of the kind stands for, when it is one (int() truncates it).
  std::optional<mpq_class> (*exact_rational)(const PyValue& x) = nullptr;
  Result<double> (*to_float)(const PyValue& x) = nullptr;
  bool (*truth)(const PyValue& x) = nullptr;
  std::string (*repr)(const PyValue& x) = nullptr;
  // a == b where a or b has the kind.
  bool (*eq)(const PyValue& a, const PyValue& b) = nullptr;
  // The order of a and b where a or b has the kind; Unordered when they cannot be ordered.
  Ordering (*compare)(const PyValue& a, const PyValue& b) = nullptr;
  PyResult (*call_method)(const PyValue& receiver, std::string_view name, std::span<const PyValue> args) = nullptr;
};

// Installs the slots of a kind; called once per kind, from a static initialiser in the
// translation unit that makes the kind's values, so a program that can hold such a value has
// its slots. Registering a kind twice, or a kind of the runtime's own, is an internal failure.
bool register_type_slots(Tag tag, const TypeSlots& slots);

// The slots of a tag: empty slots for a kind nobody registered.
const TypeSlots& type_slots(Tag tag);

// The kinds with slots, in the order in which the operators offer operands to them: mpf first,
// then the symbolic kinds.
inline constexpr Tag SLOT_KINDS[] = {Tag::Mpf, Tag::Sym, Tag::Poly};

constexpr bool has_slot_kind(Tag t) { return t == Tag::Mpf || t == Tag::Sym || t == Tag::Poly; }

// Offers a op b to the slot kinds of a and b in SLOT_KINDS order (one slot function is offered
// once even when two kinds share it); NOT_MINE when none takes it.
HandOff<PyValue> slot_binop(const PyValue& a, const PyValue& b, BinOp op);

}  // namespace ov::py
