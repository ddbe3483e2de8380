// The run-and-check wrapper: every procedure's result becomes a ProcedureOutcome here, after a
// second run of its compute whose largest relative difference from the first is the residual.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "bms/procedures/framework.h"
#include "ov/engine/border.h"
#include "ov/engine/outcome.h"
#include "ov/py/builtins.h"
#include "ov/py/compare.h"
#include "ov/py/convert.h"
#include "ov/py/methods.h"
#include "ov/py/ops.h"
#include "ov/py/text.h"
#include "ov/pympf/mpf.h"

namespace bms {

using ov::engine::ArgMap;
using ov::engine::ProcedureOutcome;
using ov::py::PyErrKind;
using ov::py::Tag;

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

constexpr std::string_view MSG_TOO_LARGE =
    "with these inputs, {} comes out larger than the largest number this program can represent (about 1.8e308)";
constexpr std::string_view MSG_TOO_NEGATIVE =
    "with these inputs, {} comes out below the most negative number this program can represent (about -1.8e308)";

// Outputs nest lists a few levels at most; deeper values are not looked into.
constexpr int MAX_OUTPUT_NESTING = 32;

// Looked up afresh for every line: a change of the environment shows at the next run.
bool debug_enabled() { return std::getenv("OV_DEBUG") != nullptr; }

void debug_line(const std::string& line) {
  std::string out = line;
  out.push_back('\n');
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}

bool is_sequence(const PyValue& v) { return v.is(Tag::List) || v.is(Tag::Tuple); }

const std::vector<PyValue>& sequence_items(const PyValue& v) {
  return v.is(Tag::List) ? v.list().items : v.tuple().items;
}

// The value of `key` in a dict's entries, compared as the runtime compares keys.
const PyValue* dict_find(const PyValue& dict, const PyValue& key) {
  for (const ov::py::DictEntry& e : dict.dict().entries)
    if (ov::py::value_eq(e.key, key)) return &e.value;
  return nullptr;
}

// The second run's argument values, in call order, made afresh from the argument map.
ov::py::Result<std::vector<PyValue>> second_run_arguments(const ArgMap& args, const ProcedureEntry& entry) {
  std::vector<PyValue> values;
  values.reserve(entry.inputs.size());
  for (const InputDecl& decl : entry.inputs) {
    std::optional<PyValue> v = input_value(decl, args);
    if (!v) return ov::py::key_error(ov::py::str_repr(decl.symbol));  // inputs[symbol] of a missing key
    values.push_back(std::move(*v));
  }
  return values;
}

// Steps 6 to 8 of the check: the residual, or the error that makes the check fail.
ov::py::Result<double> second_run_residual(const PyValue& r1, const ArgMap& args, const ProcedureEntry& entry) {
  ov::py::Result<std::vector<PyValue>> values = second_run_arguments(args, entry);
  if (!values) return INF;
  PyResult r2 = entry.compute(*values);
  if (!r2) {
    if (r2.error().kind == PyErrKind::Unsupported) return std::unexpected(std::move(r2).error());
    return INF;
  }
  if (r2->is_none()) return INF;
  if (!r2->is(Tag::Dict)) {
    // A non-dict has no items to list: the method call's own error fails the check.
    PyResult items = ov::py::call_method(*r2, "items", {});
    if (!items) return std::unexpected(std::move(items).error());
    return ov::py::type_error("the second run's result is not a dict");
  }
  // max() is the runtime's, so the comparisons count against the work budget like the runs.
  PyValue worst = PyValue::from_float(0.0);
  ov::py::ReadBorrow borrow(r2->dict().cell);
  for (const ov::py::DictEntry& e : r2->dict().entries) {
    const PyValue* first = dict_find(r1, e.key);
    if (first == nullptr) return INF;
    PyResult r = _residual(*first, e.value);
    if (!r) return std::unexpected(std::move(r).error());
    const PyValue pair[2] = {std::move(worst), std::move(*r)};
    PyResult larger = ov::py::py_min_max(pair, true);
    if (!larger) return std::unexpected(std::move(larger).error());
    worst = std::move(*larger);
  }
  return ov::py::value_to_float(worst);
}

// +1 or -1 when a number in `v` (alone or inside lists, tuples and dicts) lies beyond the
// binary64 range, so that its answer would be written without a value; 0 otherwise. Both runs
// agree on an infinity, so the check alone would pass it.
int out_of_range_sign(const PyValue& v, int depth) {
  if (depth > MAX_OUTPUT_NESTING) return 0;
  switch (v.tag()) {
    case Tag::Float: return std::isinf(v.as_float()) ? (v.as_float() > 0 ? 1 : -1) : 0;
    case Tag::Mpf: {
      double x = ov::pympf::mpf_to_f64(ov::pympf::mpf_of(v));
      return std::isinf(x) ? (x > 0 ? 1 : -1) : 0;
    }
    case Tag::BigInt:
    case Tag::Fraction: {
      ov::py::Result<double> x = ov::py::value_to_float(v);
      if (x && !std::isinf(*x)) return 0;
      PyResult negative = ov::py::py_lt(v, PyValue::from_int(0));
      return negative && negative->as_bool() ? -1 : 1;
    }
    case Tag::List:
    case Tag::Tuple:
      for (const PyValue& item : sequence_items(v))
        if (int s = out_of_range_sign(item, depth + 1)) return s;
      return 0;
    case Tag::Dict:
      for (const ov::py::DictEntry& e : v.dict().entries)
        if (int s = out_of_range_sign(e.value, depth + 1)) return s;
      return 0;
    default: return 0;
  }
}

std::string fill_symbol(std::string_view pattern, std::string_view symbol) {
  std::string out(pattern);
  out.replace(out.find("{}"), 2, symbol);
  return out;
}

}  // namespace

std::optional<std::string> out_of_range_refusal(const PyResult& first) {
  if (!first || !first->is(Tag::Dict)) return std::nullopt;
  ov::py::ReadBorrow borrow(first->dict().cell);
  for (const ov::py::DictEntry& e : first->dict().entries) {
    if (int sign = out_of_range_sign(e.value, 0)) {
      std::string key = e.key.is(Tag::Str) ? std::string(e.key.str()) : ov::py::value_str(e.key);
      return fill_symbol(sign > 0 ? MSG_TOO_LARGE : MSG_TOO_NEGATIVE, key);
    }
  }
  return std::nullopt;
}

PyValue absent_value(const InputDecl& decl) {
  if (decl.absent == Absent::AsFloat) return PyValue::from_float(decl.absent_value);
  return PyValue::none();
}

std::optional<PyValue> input_value(const InputDecl& decl, const ArgMap& args) {
  auto it = args.find(std::string(decl.symbol));
  if (it != args.end()) return ov::py::value_from_input(it->second);
  if (decl.absent != Absent::Required) return absent_value(decl);
  return std::nullopt;
}

std::string residual_text(double residual) {
  if (std::isnan(residual)) return "NaN";
  if (std::isinf(residual)) return residual > 0 ? "inf" : "-inf";
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, residual, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

PyResult _residual(const PyValue& a, const PyValue& b) {
  if (is_sequence(a) || is_sequence(b)) {
    if (!is_sequence(a) || !is_sequence(b)) return PyValue::from_float(INF);
    const std::vector<PyValue>& xs = sequence_items(a);
    const std::vector<PyValue>& ys = sequence_items(b);
    if (xs.size() != ys.size()) return PyValue::from_float(INF);
    // Every pair first, then one max() over them with 0.0 as the last candidate.
    std::vector<PyValue> candidates;
    candidates.reserve(xs.size() + 1);
    for (size_t i = 0; i < xs.size(); ++i) candidates.push_back(OV_TRY(_residual(xs[i], ys[i])));
    candidates.push_back(PyValue::from_float(0.0));
    const PyValue all = PyValue::new_list(std::move(candidates));
    return ov::py::py_min_max(std::span<const PyValue>(&all, 1), true);
  }
  auto plain = [](const PyValue& v) { return v.is(Tag::Bool) || v.is(Tag::Str) || v.is_none(); };
  if (plain(a) || plain(b)) return PyValue::from_float(ov::py::value_eq(a, b) ? 0.0 : INF);

  PyValue x, y;
  for (auto [src, dst] : {std::pair{&a, &x}, std::pair{&b, &y}}) {
    PyResult f = ov::py::py_float(*src);
    if (!f) {
      const PyErr& e = f.error();
      if (e.kind == PyErrKind::Type || e.kind == PyErrKind::Value ||
          (e.kind == PyErrKind::Other && e.message == "TypeError"))
        return PyValue::from_float(INF);
      return f;
    }
    *dst = std::move(*f);
  }
  if (!std::isfinite(x.as_float()) || !std::isfinite(y.as_float()))
    return PyValue::from_float(x.as_float() == y.as_float() ? 0.0 : INF);
  // The runtime's operators, so that the comparison counts against the work budget as the
  // procedure's own arithmetic does.
  const PyValue diff = OV_TRY(ov::py::py_sub(x, y));
  const PyValue d = OV_TRY(ov::py::py_abs(diff));
  if (ov::py::value_eq(d, PyValue::from_int(0))) return PyValue::from_float(0.0);
  const PyValue floor = PyValue::from_float(1e-15);
  const PyValue ax = OV_TRY(ov::py::py_abs(x));
  const PyValue ay = OV_TRY(ov::py::py_abs(y));
  PyValue below = OV_TRY(ov::py::py_lt(ax, floor));
  if (below.as_bool()) below = OV_TRY(ov::py::py_lt(ay, floor));
  if (below.as_bool()) return PyValue::from_float(0.0);
  const PyValue magnitudes[2] = {ax, ay};
  const PyValue larger = OV_TRY(ov::py::py_min_max(magnitudes, true));
  return ov::py::py_truediv(d, larger);
}

ProcedureOutcome check_run(PyResult first, const ArgMap& args, const ProcedureEntry& entry) {
  if (!first) {
    PyErr& e = first.error();
    if (e.kind == PyErrKind::Value) return ProcedureOutcome::refused(std::move(e.message));
    if (debug_enabled()) debug_line("internal error: " + err_debug_text(e));
    return ProcedureOutcome::failed();
  }
  const PyValue r1 = std::move(*first);
  if (!r1.is(Tag::Dict) || entry.compute == nullptr) return ProcedureOutcome::failed();

  std::vector<std::pair<std::string, ov::json::Value>> outputs;
  {
    ov::py::ReadBorrow borrow(r1.dict().cell);
    outputs.reserve(r1.dict().entries.size());
    for (const ov::py::DictEntry& e : r1.dict().entries) {
      std::string key = e.key.is(Tag::Str) ? std::string(e.key.str()) : ov::py::value_str(e.key);
      outputs.emplace_back(std::move(key), ov::py::value_to_json(e.value));
    }
  }

  double residual;
  ov::py::Result<double> checked = second_run_residual(r1, args, entry);
  if (checked) {
    residual = *checked;
  } else {
    if (debug_enabled()) debug_line("check error: " + err_debug_text(checked.error()));
    residual = std::numeric_limits<double>::quiet_NaN();
  }
  if (!(residual <= ov::engine::CHECK_TOLERANCE) && debug_enabled())
    debug_line("check failed: residual " + residual_text(residual));
  return ProcedureOutcome::done(std::move(outputs), residual);
}

}  // namespace bms
