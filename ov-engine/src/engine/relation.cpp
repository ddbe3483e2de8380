// Solving a relation for its target from the other symbols, wording the reasons when it has no
// value, and the relation path from the caller's inputs to an Outcome.
#include "ov/engine/relation.h"

#include <cmath>
#include <limits>
#include <tuple>

#include "ov/engine/coerce.h"
#include "ov/engine/units.h"
#include "ov/f64/f64.h"
#include "ov/num/number_text.h"
#include "ov/py/error.h"
#include "ov/py/text.h"
#include "ov/text/fill.h"
#include "ov/text/unicode.h"

namespace ov::engine {
namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// Message templates: each {} takes the next argument passed to text::fill, so the argument count
// at each call must match the slots. MSG_* texts become whole outcome messages of the relation
// path, and ISSUE_* texts word a SolveResult in describe_issue.
constexpr std::string_view MSG_NOT_AN_INPUT = "'{}' is not an input of {}. It takes: {}.";
constexpr std::string_view MSG_BAD_TARGET = "target '{}' is not a quantity of {}. It has: {}.";
constexpr std::string_view MSG_TARGET_GIVEN = "{} is given as an input and asked for as the target.";
constexpr std::string_view MSG_ALL_GIVEN =
    "every quantity of {} is given; leave out the one to compute (or pass target=).";
constexpr std::string_view MSG_NEEDS = "{} needs {}. Example: solve({}, {}).";
constexpr std::string_view MSG_NAMED = "{}: {}";
constexpr std::string_view MSG_NO_DIGIT =
    "{}: with these inputs {} ({}) cannot be computed reliably: nearly equal quantities cancel in the formula. "
    "Give the inputs with more significant digits, or check that they are not almost equal by mistake.";
constexpr std::string_view MSG_FEW_DIGITS =
    "{}: with these inputs only about {} significant digits of {} ({}) are certain (nearly equal quantities "
    "cancel in the formula): {} \u2248 {}{}. Give the inputs with more significant digits, or check that they are "
    "not almost equal by mistake.";
constexpr std::string_view MSG_SITUATION = "the situation is: {}";
constexpr std::string_view MSG_DEFAULT_TEXT = "default: {}";
constexpr std::string_view MSG_DEFAULT_ASSUMPTION = "default {}";

// The closing sentence of the result-sign, no-real-value and impossible-magnitude reasons, which
// all point at inputs that contradict each other.
constexpr std::string_view ISSUE_EXTRA = "These inputs cannot all hold at once: check each value and its unit.";
constexpr std::string_view ISSUE_INPUT_SIGN = "{} ({}) must be {}, but it was given as {}. Check this input.";
constexpr std::string_view ISSUE_RESULT_SIGN =
    "with these inputs, {} ({}) would come out as {}, which is impossible: it must be {}. {}";
constexpr std::string_view ISSUE_NO_REAL_VALUE =
    "with these inputs, no real value of {} ({}) satisfies the formula (it would need, for example, the square "
    "root or logarithm of a negative number, or a division by zero). {}";
constexpr std::string_view ISSUE_AMBIGUOUS =
    "these inputs allow {} values of {} ({}): {}. The formula alone cannot choose between them; use a capability "
    "or a condition that tells them apart.";
constexpr std::string_view ISSUE_TOO_LARGE =
    "with these inputs, {} ({}) comes out at about 1e{}{}, larger than the largest number this program can "
    "represent (about 1e308).";
constexpr std::string_view ISSUE_TOO_SMALL =
    "with these inputs, {} ({}) comes out at about 1e{}{}, smaller than the smallest number this program can "
    "represent (about 1e-308): it is effectively zero.";
constexpr std::string_view ISSUE_CANCELLATION =
    "with these inputs {} ({}) cannot be computed reliably: nearly equal quantities cancel in the formula and no "
    "digit of the result survives in double precision. Check each value and its unit.";
constexpr std::string_view ISSUE_IMPOSSIBLE_MAGNITUDE =
    "with these inputs, {} ({}) would come out at about {}1e{}{}, which is impossible: it must be {}. {}";

using Kind_ = SolveResult::Kind;

// Scans left to right and resumes after each replaced match, so matches never overlap: "a__b" with
// "_" replaced by " " gives "a  b".
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text.substr(i, from.size()) == from) {
      out.append(to);
      i += from.size();
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

// Turns identifiers into words for messages, e.g. "flow_speed" becomes "flow speed".
std::string spaced(std::string_view text) { return replace_all(text, "_", " "); }

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out.append(sep);
    out.append(parts[i]);
  }
  return out;
}

// Linear search by exact, case-sensitive name; the first match wins when names repeat.
const RelationSymbol* find_symbol(const std::vector<RelationSymbol>& symbols, std::string_view name) {
  for (const RelationSymbol& s : symbols)
    if (s.name == name) return &s;
  return nullptr;
}

// A sign rule forbids the value; a NaN breaks no rule among candidates.
bool breaks_sign(std::string_view sign, double x) {
  if (sign == "nonnegative") return x < 0;
  if (sign == "positive") return x <= 0;
  return false;
}

// The whole number below `x`, written without decimals.
std::string floor_text(double x) {
  // Floors toward minus infinity, so negative exponents round away from zero: 307.6 gives "307"
  // and -309.2 gives "-310". Infinities and NaN keep float_repr's text.
  double f = std::floor(x);
  if (!std::isfinite(f)) return num::float_repr(f);
  return num::decimal_text(static_cast<long long>(f));
}

bool finite(CValue v) { return std::isfinite(v.re) && std::isfinite(v.im); }

// Collects what every form of the target contributes; solve_for_target later reads the fields in a
// fixed priority. accepted holds distinct values with their error bounds and rejected holds values
// a sign rule forbids. out_of_range and impossible keep only the latest report, because later
// forms overwrite them.
struct FormState {
  std::vector<std::pair<double, double>> accepted;  // (value, bound)
  std::vector<double> rejected;
  std::optional<double> out_of_range;
  std::optional<std::pair<double, double>> impossible;  // (sign, exponent)
  bool cancellation = false;
};

// The first variant whose magnitude can be trusted.
const ExprNode* reliable_variant(const RelationForm& form, const SymbolMap& si) {
  for (const ExprNode& v : form.variants)
    if (magnitude_reliable(v, si)) return &v;
  return nullptr;
}

// A form whose expressions give no finite value: why not, as a flag.
void no_value_rule(const RelationForm& form, const SymbolMap& si, std::string_view target_sign, FormState& st) {
  // The magnitude is estimated only from an expression that magnitude_reliable accepts, the form
  // itself first. With none, the form records cancellation only when it contains log1p; otherwise
  // it adds nothing and may end as NoRealValue.
  const ExprNode* e = magnitude_reliable(form.form, si) ? &form.form : reliable_variant(form, si);
  if (e == nullptr) {
    if (contains_log1p(form.form)) st.cancellation = true;
    return;
  }
  std::optional<double> m = log10_magnitude(*e, si);
  // Only magnitudes above 1e307 are classified, as overflow near the double limit of about
  // 1.8e308. Smaller or unknown magnitudes leave the state untouched: m = 412.3 goes on, m = 250
  // returns.
  if (!m || !(*m > 307)) return;
  std::optional<double> s = sign_of(*e, si);
  // With a known magnitude but unknown sign, cancellation is recorded. A sign the target forbids,
  // such as -1 for a positive target, records an impossible magnitude; any other sign records
  // plain overflow.
  if (!s) {
    st.cancellation = true;
  } else if (breaks_sign(target_sign, *s)) {
    st.impossible = std::pair{*s, *m};
  } else {
    st.out_of_range = *m;
  }
}

// Newton steps on the relation's residual: the polished value and its bound.
std::pair<double, double> polish(const Relation& relation, std::string_view target, const SymbolMap& si, double x) {
  // R evaluates the residual sum with the target set to t and yields (residual, its error bound);
  // a failed evaluation yields nothing.
  auto R = [&](double t) { return eval_residual_sum(relation.residual_terms, si, target, t); };
  const double start = x;
  std::optional<std::pair<double, double>> r = R(x);
  // If the starting value itself cannot be evaluated, it comes back unchanged with an infinite
  // bound.
  if (!r) return {x, INF};
  double F = r->first;
  double B = r->second;
  double d = std::numeric_limits<double>::quiet_NaN();
  // Up to six Newton steps, each slope taken by central difference with h = 1e-7·max(|x|, 1e-300);
  // x = 2 gives h = 2e-7. Any failed probe abandons polishing and returns the starting value with
  // an infinite bound.
  for (int step = 0; step < 6; ++step) {
    double s = std::fmax(std::fabs(x), 1e-300);
    double h = s * 1e-7;
    auto up = R(x + h);
    auto down = R(x - h);
    if (!up || !down) return {start, INF};
    d = (up->first - down->first) / (2 * h);
    // Stops once the residual is exactly zero or at most twice its own error bound, where further
    // steps would chase rounding noise. It also stops when the slope is zero or not finite.
    if (F == 0 || 2 * B >= std::fabs(F) || d == 0 || !std::isfinite(d)) break;
    double next = x - F / d;
    // A step longer than 0.1% of the scale is refused, which keeps Newton near the closed-form
    // root instead of jumping to another root. A step that does not shrink |F| is refused too.
    if (!std::isfinite(next) || std::fabs(next - x) > 0.001 * s) break;
    auto rn = R(next);
    if (!rn) return {start, INF};
    if (std::fabs(rn->first) >= std::fabs(F)) break;
    x = next;
    F = rn->first;
    B = rn->second;
  }
  // First-order error of the root: the residual plus its uncertainty, divided by the slope. F =
  // 2e-10, B = 1e-12 and d = 4 give about 5.0e-11. Without a usable slope the bound is infinite.
  double bound = std::isfinite(d) && d != 0 ? (B + std::fabs(F)) / std::fabs(d) : INF;
  return {x, bound};
}

// Evaluates one closed form for the target and adds at most one thing to st: an accepted value, a
// sign-rejected value, or one no-value flag. The steps run in order: pick a finite candidate, move
// to the expression with the smallest relative error bound, prefer a reliable magnitude, screen
// underflow and zero, drop complex results, bound and polish, then check sign and residual and
// drop duplicates.
void try_form(const Relation& relation, std::string_view target, std::string_view target_sign, const RelationForm& form,
              const SymbolMap& si, FormState& st) {
  // Candidate: the form, else the alternative, else the first finite variant.
  const ExprNode* e = nullptr;
  CValue val;
  if (EvalResult<CValue> v = eval_expr_node(form.form, si); v && finite(*v)) {
    e = &form.form;
    val = *v;
  } else {
    // When the form itself gives no finite value, a finite alternative wins over the variants; the
    // first finite variant is only kept as a fallback.
    const ExprNode* remembered = nullptr;
    CValue remembered_val;
    for (const ExprNode& variant : form.variants) {
      if (EvalResult<CValue> w = eval_expr_node(variant, si); w && finite(*w)) {
        remembered = &variant;
        remembered_val = *w;
        break;
      }
    }
    if (form.alt) {
      if (EvalResult<CValue> a = eval_expr_node(*form.alt, si); a && finite(*a)) {
        e = &*form.alt;
        val = *a;
      }
    }
    if (e == nullptr && remembered != nullptr) {
      e = remembered;
      val = remembered_val;
    }
  }
  if (e == nullptr) {
    no_value_rule(form, si, target_sign, st);
    return;
  }

  // Refinement: the expression with the smallest relative error bound.
  for (const ExprNode& variant : form.variants) {
    // The current choice's bound is recomputed on each pass because e may have changed. rc is
    // infinite for a zero current value, so any nonzero finite variant replaces it. Errors of
    // 1e-12 against 1e-15 on the same value 3.0 switch to the variant.
    EvalResult<BValue> be = eval_expr_bound(*e, si);
    EvalResult<BValue> bv = eval_expr_bound(variant, si);
    if (!be || !bv) continue;
    double he = expr_abs(be->re, be->im);
    double rc = he == 0 ? INF : be->err / he;
    double hv = expr_abs(bv->re, bv->im);
    if (std::isfinite(bv->re) && std::isfinite(bv->im) && hv > 0 && bv->err / hv < rc) {
      e = &variant;
      val = CValue{bv->re, bv->im};
    }
  }

  // A value from an expression whose magnitude cannot be trusted gives way to the first reliable
  // variant that evaluates finite, even if that variant's error bound is larger.
  if (!magnitude_reliable(*e, si)) {
    for (const ExprNode& variant : form.variants) {
      if (!magnitude_reliable(variant, si)) continue;
      EvalResult<CValue> w = eval_expr_node(variant, si);
      if (w && finite(*w)) {
        e = &variant;
        val = *w;
        break;
      }
    }
  }

  // A nonzero real value below 2^-1022, the smallest normal double, counts as underflow. For
  // example, 1e-310 records exponent -310, and the form adds no candidate.
  if (val.im == 0 && val.re != 0 && std::fabs(val.re) < 0x1p-1022) {
    st.out_of_range = f64::f64_log10(std::fabs(val.re));
    return;
  }

  // An exact zero may come from underflow or cancellation rather than from a root. For a log1p
  // expression of unreliable magnitude, a reliable expression decides. A positive target whose
  // magnitude is under 1e-307 is out of range, and any other positive target is cancellation. Any
  // other zero continues as a candidate.
  if (val.re == 0 && val.im == 0) {
    if (!magnitude_reliable(*e, si) && contains_log1p(*e)) {
      const ExprNode* e2 = magnitude_reliable(form.form, si) ? &form.form : reliable_variant(form, si);
      if (e2 == nullptr) {
        st.cancellation = true;
        return;
      }
      if (target_sign == "positive") {
        std::optional<double> m = log10_magnitude(*e2, si);
        if (m && *m < -307) {
          st.out_of_range = *m;
        } else {
          st.cancellation = true;
        }
        return;
      }
    } else if (target_sign == "positive") {
      std::optional<double> m = log10_magnitude(*e, si);
      if (m && *m < -307) {
        st.out_of_range = *m;
        return;
      }
    }
  }

  // A value whose imaginary part exceeds 1e-9·max(|re|, 1) is not real, and the form contributes
  // nothing. 3 + 2e-9i passes as 3 (threshold 3e-9), while 0.5 + 2e-9i is dropped (threshold
  // 1e-9).
  if (std::fabs(val.im) > std::fmax(std::fabs(val.re), 1.0) * 1e-9) return;
  // Adding 0.0 turns a negative zero into a positive zero.
  double x = val.re + 0.0;

  double bound;
  EvalResult<BValue> be = eval_expr_bound(*e, si);
  // When the evaluation error reaches |x|, not one digit is certain, so the value becomes 0 with
  // an infinite bound. A zero is not polished either; only other values go through Newton.
  if (be && x != 0 && be->err >= std::fabs(x)) {
    x = 0;
    bound = INF;
  } else if (x == 0) {
    bound = INF;
  } else {
    std::tie(x, bound) = polish(relation, target, si, x);
  }

  // Values the target's sign rule forbids are kept for a ResultSign reason instead of being
  // discarded.
  if (breaks_sign(target_sign, x)) {
    st.rejected.push_back(x);
    return;
  }

  // The candidate must satisfy the whole relation, not just this form. A relative residual above
  // 1e-9 and above four times its error estimate drops it silently.
  SymbolMap with = si;
  with.insert_or_assign(std::string(target), x);
  std::optional<std::pair<double, double>> check = relation_residual(relation, with);
  if (!check || (check->first > 1e-9 && check->first > 4 * check->second)) return;

  // A candidate within 1e-6 of an accepted value (relative, or absolute for magnitudes under 1) is
  // the same root reached through another form. 2.0000001 against 2.0 differs by 1e-7 ≤ 2e-6 and
  // is dropped.
  for (const auto& [v, b] : st.accepted)
    if (std::fabs(x - v) <= std::fmax(std::fabs(v), 1.0) * 1e-6) return;
  // The stored bound is the smaller of the polished bound and the evaluation error. It falls back
  // to the evaluation error when the polished bound is NaN, and a failed bound evaluation counts
  // as infinite.
  double err = be ? be->err : INF;
  st.accepted.emplace_back(x, std::isnan(bound) ? err : std::fmin(bound, err));
}

// A SolveResult carrying only the kind and the symbol; each caller sets the value fields that kind
// uses.
SolveResult issue(Kind_ kind, std::string_view symbol) {
  SolveResult r;
  r.kind = kind;
  r.symbol = std::string(symbol);
  return r;
}

// Gives text such as "v (flow speed, m/s)", with "/role" after the kind when the role is not
// "plain". The unit is empty when the kind is not in the pack.
std::string symbol_description(const Pack& pack, const RelationSymbol& s) {
  std::string role = s.role != "plain" ? "/" + s.role : std::string();
  return s.name + " (" + spaced(s.kind) + role + ", " + unit_of_kind(pack, s.kind) + ")";
}

std::string desc_or_kind(const RelationSymbol& s) { return s.desc.empty() ? spaced(s.kind) : s.desc; }

}  // namespace

// An unknown kind gives empty text rather than a failure.
std::string unit_of_kind(const Pack& pack, std::string_view kind) {
  auto it = pack.kinds.find(std::string(kind));
  return it == pack.kinds.end() ? std::string() : it->second.unit;
}

// Measures how well the values satisfy the relation: the modulus of the summed residual terms
// divided by the sum of their moduli, with the error estimate scaled the same way. Terms 3 and
// -2.9999 give 1e-4 / 5.9999 ≈ 1.7e-5. Any failed or non-finite term makes the whole check empty.
std::optional<std::pair<double, double>> relation_residual(const Relation& relation, const SymbolMap& values) {
  double sre = 0, sim = 0, moduli = 0, errors = 0;
  for (const ExprNode& t : relation.residual_terms) {
    EvalResult<BValue> v = eval_expr_bound(t, values);
    if (!v || !std::isfinite(v->re) || !std::isfinite(v->im)) return std::nullopt;
    sre += v->re;
    sim += v->im;
    moduli += expr_abs(v->re, v->im);
    errors += v->err;
  }
  // Bounded terms only widen the scale: their moduli can raise the denominator but add nothing to
  // the sum.
  double bounded = 0;
  for (const ExprNode& t : relation.residual_bounded) {
    EvalResult<CValue> v = eval_expr_node(t, values);
    if (!v || !finite(*v)) return std::nullopt;
    bounded += expr_abs(v->re, v->im);
  }
  double denom = std::isnan(bounded) ? moduli : std::fmax(moduli, bounded);
  // A zero denominator means every term is zero or there are none, which counts as a perfect fit
  // (0, 0).
  if (denom > 0) return std::pair{expr_abs(sre, sim) / denom, errors / denom};
  return std::pair{0.0, 0.0};
}

// Solves one relation for `target` from SI values. It first rejects any given input that breaks
// its own sign rule. It then tries every form listed for the target and turns the collected
// FormState into one SolveResult.
SolveResult solve_for_target(const Relation& relation, std::string_view target, const SymbolMap& si_values) {
  for (const RelationSymbol& s : relation.symbols) {
    auto it = si_values.find(s.name);
    if (it == si_values.end()) continue;
    double v = it->second;
    // The negated comparisons make NaN fail both rules. The first offending symbol, in the
    // relation's order, is reported with its value.
    if ((s.sign == "nonnegative" && !(v >= 0)) || (s.sign == "positive" && !(v > 0))) {
      SolveResult r = issue(Kind_::InputSign, s.name);
      r.value = v;
      return r;
    }
  }
  const RelationSymbol* target_symbol = find_symbol(relation.symbols, target);
  const std::string_view target_sign = target_symbol ? std::string_view(target_symbol->sign) : "any";
  auto forms = relation.forms.find(std::string(target));
  if (forms == relation.forms.end() || forms->second.empty()) return issue(Kind_::NoRealValue, target);

  FormState st;
  for (const RelationForm& form : forms->second) try_form(relation, target, target_sign, form, si_values, st);

  // Priority after all forms: one accepted value; then several (Ambiguous); then overflow or
  // underflow, impossible magnitude, cancellation and sign-rejected values; finally NoRealValue.
  if (st.accepted.size() == 1) {
    auto [x, b] = st.accepted.front();
    // A bound below |x| means the value is distinguishable from zero. An infinite bound is passed
    // on unchanged for solve_relation's precision check.
    if (b < std::fabs(x) || !std::isfinite(b)) {
      SolveResult r = issue(Kind_::Solved, target);
      r.value = x;
      r.bound = b;
      return r;
    }
    // Otherwise the value cannot be told apart from zero. A positive target then has no valid
    // result, and any other target is reported as zero with the same bound.
    if (target_sign == "positive") {
      SolveResult r = issue(Kind_::ResultSign, target);
      r.values = {0.0};
      return r;
    }
    SolveResult r = issue(Kind_::Solved, target);
    r.value = 0;
    r.bound = b;
    return r;
  }
  if (st.accepted.size() > 1) {
    SolveResult r = issue(Kind_::Ambiguous, target);
    for (const auto& [x, b] : st.accepted) r.values.push_back(x);
    return r;
  }
  if (st.out_of_range) {
    SolveResult r = issue(Kind_::OutOfRange, target);
    r.exponent = *st.out_of_range;
    return r;
  }
  if (st.impossible) {
    SolveResult r = issue(Kind_::ImpossibleMagnitude, target);
    r.sign = st.impossible->first;
    r.exponent = st.impossible->second;
    return r;
  }
  if (st.cancellation) return issue(Kind_::Cancellation, target);
  if (!st.rejected.empty()) {
    SolveResult r = issue(Kind_::ResultSign, target);
    r.values = st.rejected;
    return r;
  }
  return issue(Kind_::NoRealValue, target);
}

// The number as num::format_number gives it with 4, then the unit after a space when there is one.
std::string value_with_unit(std::string_view unit, double value) {
  std::string out = num::format_number(value, 4);
  if (!unit.empty()) {
    out += ' ';
    out += unit;
  }
  return out;
}

// Words a non-solved SolveResult for the user, using the symbol's description and unit; texts
// holds each symbol's input as the caller stated it. The result is empty for Solved, for a symbol
// not in `symbols`, and when the value list a kind needs is empty.
std::string describe_issue(const std::vector<RelationSymbol>& symbols, const Pack& pack, const SolveResult& issue,
                           const std::unordered_map<std::string, std::string>& texts) {
  const RelationSymbol* s = find_symbol(symbols, issue.symbol);
  if (s == nullptr) return {};
  const std::string desc = desc_or_kind(*s);
  std::string unit = unit_of_kind(pack, s->kind);
  // A unit of "1" marks a dimensionless kind and is not shown.
  if (unit == "1") unit.clear();
  const std::string suffix = unit.empty() ? std::string() : " " + unit;
  const std::string_view requirement = s->sign == "nonnegative" ? "zero or more"
                                       : s->sign == "positive"  ? "greater than zero"
                                                                : "valid";
  switch (issue.kind) {
    case Kind_::Solved: return {};
    case Kind_::InputSign: {
      auto t = texts.find(s->name);
      // The input as the caller stated it, e.g. "-3 K", is preferred over the SI value formatted
      // again.
      std::string given = t != texts.end() ? t->second : value_with_unit(unit, issue.value);
      return text::fill(ISSUE_INPUT_SIGN, desc, s->name, requirement, given);
    }
    case Kind_::ResultSign:
      if (issue.values.empty()) return {};
      return text::fill(ISSUE_RESULT_SIGN, desc, s->name, value_with_unit(unit, issue.values.front()), requirement,
                        ISSUE_EXTRA);
    case Kind_::NoRealValue: return text::fill(ISSUE_NO_REAL_VALUE, desc, s->name, ISSUE_EXTRA);
    case Kind_::Ambiguous: {
      if (issue.values.empty()) return {};
      std::vector<std::string> shown;
      for (double v : issue.values) shown.push_back(value_with_unit(unit, v));
      return text::fill(ISSUE_AMBIGUOUS, std::to_string(issue.values.size()), desc, s->name, join(shown, ", "));
    }
    case Kind_::OutOfRange:
      // A non-negative exponent means overflow and a negative one underflow; floor_text makes
      // -310.4 read "about 1e-311".
      if (issue.exponent >= 0) return text::fill(ISSUE_TOO_LARGE, desc, s->name, floor_text(issue.exponent), suffix);
      return text::fill(ISSUE_TOO_SMALL, desc, s->name, floor_text(issue.exponent), suffix);
    case Kind_::Cancellation: return text::fill(ISSUE_CANCELLATION, desc, s->name);
    case Kind_::ImpossibleMagnitude:
      return text::fill(ISSUE_IMPOSSIBLE_MAGNITUDE, desc, s->name, issue.sign < 0 ? "-" : "",
                        floor_text(issue.exponent), suffix, requirement, ISSUE_EXTRA);
  }
  return {};
}

// Maps what the caller wrote to a symbol name, trying in turn: the exact name, "kind/role" (an
// empty role means "plain"), the normalised text as a kind, a pack label, and a description. Each
// step after the first needs exactly one match.
std::optional<std::string> resolve_quantity(const std::vector<RelationSymbol>& symbols, const Pack& pack,
                                            std::string_view text) {
  if (const RelationSymbol* s = find_symbol(symbols, text)) return s->name;
  auto unique = [](const std::vector<const RelationSymbol*>& found) -> std::optional<std::string> {
    if (found.size() == 1) return found.front()->name;
    return std::nullopt;
  };
  // Text with a slash is settled here and never tried as a kind, label or description: "speed/"
  // matches only a symbol of kind "speed" with role "plain".
  if (size_t slash = text.find('/'); slash != std::string_view::npos) {
    std::string_view kind = text.substr(0, slash);
    std::string_view role = text.substr(slash + 1);
    if (role.empty()) role = "plain";
    std::vector<const RelationSymbol*> found;
    for (const RelationSymbol& s : symbols)
      if (s.kind == kind && s.role == role) found.push_back(&s);
    return unique(found);
  }
  // The text is trimmed, lower-cased and has underscores turned to spaces: "  Flow_Speed" gives n
  // = "flow speed" and as_kind = "flow_speed".
  const std::string n = spaced(text::to_lower(num::trim_white_space(text)));
  const std::string as_kind = replace_all(n, " ", "_");
  std::vector<const RelationSymbol*> found;
  for (const RelationSymbol& s : symbols)
    if (s.kind == as_kind) found.push_back(&s);
  // When several symbols share a kind, the kind is ambiguous, so the label and then the
  // description decide.
  if (found.size() == 1) return found.front()->name;
  // A known label ends the search. Role matches are preferred, and if they (or else the kind
  // matches) are not unique, the result is empty without trying descriptions.
  if (auto label = pack.labels.find(n); label != pack.labels.end()) {
    const auto& [kind, role] = label->second;
    std::vector<const RelationSymbol*> by_role, by_kind;
    for (const RelationSymbol& s : symbols) {
      if (s.kind != kind) continue;
      by_kind.push_back(&s);
      if (s.role == role) by_role.push_back(&s);
    }
    if (!by_role.empty()) return unique(by_role);
    return unique(by_kind);
  }
  // Descriptions compare against n case-insensitively, but the description itself is not trimmed
  // or respaced.
  found.clear();
  for (const RelationSymbol& s : symbols)
    if (!s.desc.empty() && text::to_lower(s.desc) == n) found.push_back(&s);
  return unique(found);
}

// Runs the whole relation path: it resolves and converts each input, settles the target, fills
// defaults and reports what is missing. It then solves, rechecks the residual, and refuses answers
// with too few certain digits. A symbol whose kind is missing from the pack goes to
// py::internal_failure instead of an Outcome.
Outcome solve_relation(const Pack& pack, const Relation& relation, std::string_view key, const InputList& inputs,
                       const std::optional<std::string>& target_text) {
  std::vector<std::string> described;
  for (const RelationSymbol& s : relation.symbols) described.push_back(symbol_description(pack, s));
  const std::string descriptions = join(described, ", ");

  SymbolMap si_values;
  std::vector<std::string> si_order;
  std::unordered_map<std::string, std::string> texts;
  // Each input goes through the same chain, and the first failure returns: name resolution,
  // splitting number and unit, unit parsing, a dimension check, then SI conversion that skips the
  // offset for difference kinds.
  for (const auto& [name, value] : inputs) {
    std::optional<std::string> s = resolve_quantity(relation.symbols, pack, name);
    if (!s) return new_outcome(INVALID_INPUT, text::fill(MSG_NOT_AN_INPUT, name, key, descriptions));
    const RelationSymbol& symbol = *find_symbol(relation.symbols, *s);
    auto kind_it = pack.kinds.find(symbol.kind);
    if (kind_it == pack.kinds.end()) py::internal_failure("relation symbol " + symbol.name + " has no kind");
    const Kind& kind = kind_it->second;
    std::optional<ValueUnit> split = split_input_value(value, kind.unit);
    if (!split) return cannot_read_outcome(name, value, kind);
    auto parsed = parse_quantity(split->unit);
    if (!parsed) return cannot_read_outcome(name, value, kind);
    if (!unit_matches(*parsed, kind.dim))
      return new_outcome(INVALID_INPUT, wrong_unit_message(name, kind, split->unit));
    double si = to_si(split->number, *parsed, kind.difference);
    // Two inputs naming the same symbol keep one entry: the later value wins, but the position
    // stays that of the first.
    if (!si_values.contains(*s)) si_order.push_back(*s);
    si_values.insert_or_assign(*s, si);
    // The number at six digits plus its unit is kept for messages; trimming removes the trailing
    // space an empty unit leaves.
    std::string stated = num::format_number(split->number, 6) + " " + split->unit;
    texts.insert_or_assign(*s, std::string(num::trim_white_space(stated)));
  }

  std::optional<std::string> target;
  if (target_text) {
    std::optional<std::string> t = resolve_quantity(relation.symbols, pack, *target_text);
    if (!t) return new_outcome(INVALID_INPUT, text::fill(MSG_BAD_TARGET, *target_text, key, descriptions));
    if (si_values.contains(*t)) return new_outcome(INVALID_INPUT, text::fill(MSG_TARGET_GIVEN, *t));
    target = *t;
  }

  // Defaults fill every symbol that is neither given nor the requested target, before any
  // automatic target choice. A symbol with a default therefore becomes the target only when named
  // explicitly.
  std::vector<std::string> assumptions = relation.assumptions;
  for (const RelationSymbol& s : relation.symbols) {
    if (si_values.contains(s.name) || (target && *target == s.name) || !s.default_value) continue;
    // Defaults skip the kind's dimension check, and a default with an unparsable unit is skipped,
    // leaving its symbol missing. A value of 20 with scale 1 and offset 273.15 gives 293.15.
    auto unit = parse_quantity(s.default_value->unit);
    if (!unit) continue;
    // A default's offset always applies: defaults are stated as absolute values.
    si_values.insert_or_assign(s.name, s.default_value->value * unit->scale + unit->offset);
    si_order.push_back(s.name);
    const std::optional<std::string>& assumption = s.default_value->assumption;
    texts.insert_or_assign(s.name, text::fill(MSG_DEFAULT_TEXT, assumption ? *assumption : std::string()));
    assumptions.push_back(assumption ? *assumption : text::fill(MSG_DEFAULT_ASSUMPTION, s.name));
  }

  std::vector<std::string> missing;
  for (const RelationSymbol& s : relation.symbols)
    if (!si_values.contains(s.name)) missing.push_back(s.name);
  // Without a requested target, a single missing symbol becomes the target. With several, the
  // relation's lhs is chosen if it is among them; otherwise there is no target.
  if (!target) {
    if (missing.size() == 1) {
      target = missing.front();
    } else {
      for (const std::string& m : missing)
        if (m == relation.lhs) target = m;
    }
  }
  // Every symbol is given or defaulted, so nothing is left to solve for.
  if (missing.empty()) return new_outcome(INVALID_INPUT, text::fill(MSG_ALL_GIVEN, key));
  std::vector<std::string> others;
  for (const std::string& m : missing)
    if (!target || m != *target) others.push_back(m);
  // Inputs are requested when a symbol besides the target is missing or no target was found. The
  // message lists each missing symbol with its description (or kind) and unit, plus an example
  // call leaving out the target, or lhs when there is none.
  if (!target || !others.empty()) {
    std::vector<std::string> needed;
    for (const std::string& m : others) {
      const RelationSymbol& s = *find_symbol(relation.symbols, m);
      needed.push_back(m + " (" + (s.desc.empty() ? s.kind : s.desc) + ", " + unit_of_kind(pack, s.kind) + ")");
    }
    const std::string& left_out = target ? *target : relation.lhs;
    std::vector<std::string> example;
    for (const RelationSymbol& s : relation.symbols)
      if (s.name != left_out) example.push_back(s.name + "='... " + unit_of_kind(pack, s.kind) + "'");
    return new_outcome(NEEDS_INPUT,
                       text::fill(MSG_NEEDS, key, join(needed, ", "), py::str_repr(key), join(example, ", ")));
  }

  // SI values in first-given order with defaults last, attached to every outcome from here on.
  SiList si;
  for (const std::string& name : si_order) si.emplace_back(name, si_values.at(name));
  auto named_outcome = [&](OutcomeCode code, const std::string& message) {
    Outcome o = new_outcome(code, text::fill(MSG_NAMED, relation.name, message));
    o.si = si;
    o.solved_for = *target;
    return o;
  };

  SolveResult r = solve_for_target(relation, *target, si_values);
  if (r.kind != Kind_::Solved) {
    // Ambiguous maps to AMBIGUOUS, and overflow, underflow and cancellation map to OUT_OF_SCOPE.
    // Bad input sign, result sign, no real value and impossible magnitude map to INVALID_INPUT.
    OutcomeCode code = r.kind == Kind_::Ambiguous                                     ? AMBIGUOUS
                       : r.kind == Kind_::OutOfRange || r.kind == Kind_::Cancellation ? OUT_OF_SCOPE
                                                                                      : INVALID_INPUT;
    return named_outcome(code, describe_issue(relation.symbols, pack, r, texts));
  }
  const double x = r.value;
  SymbolMap with = si_values;
  with.insert_or_assign(*target, x);
  // The residual is checked again on the final value with every symbol known; an evaluation
  // failure here is worded as no real value.
  std::optional<std::pair<double, double>> check = relation_residual(relation, with);
  if (!check)
    return named_outcome(INVALID_INPUT,
                         describe_issue(relation.symbols, pack, issue(Kind_::NoRealValue, *target), texts));
  // Passing needs the relative residual within four times its error estimate or at most 1e-9.
  const bool passed = check->first <= 4 * check->second || check->first <= 1e-9;
  // A zero result counts as exact here, whatever its bound.
  const double rel = x != 0 ? r.bound / std::fabs(x) : 0.0;
  const RelationSymbol& target_symbol = *find_symbol(relation.symbols, *target);
  const std::string unit = unit_of_kind(pack, target_symbol.kind);

  // A passing value of a dimensionally consistent relation whose relative bound exceeds 1e-5 is
  // refused with a count of certain digits. rel = 3e-4 gives d = floor(3.52) = 3 and the value
  // shown at 3 digits. rel = 0.05 gives d = 1 and the no-digit message, and an infinite rel gives
  // d = 0.
  if (passed && rel > 1e-5 && relation.dimensions_consistent) {
    double d = std::fmax(std::floor(-f64::f64_log10(rel)), 0.0);
    const std::string desc = desc_or_kind(target_symbol);
    std::string message;
    if (d <= 1) {
      message = text::fill(MSG_NO_DIGIT, relation.name, desc, *target);
    } else {
      const std::string digits = std::to_string(static_cast<int>(d));
      const std::string suffix = unit.empty() || unit == "1" ? std::string() : " " + unit;
      message = text::fill(MSG_FEW_DIGITS, relation.name, digits, desc, *target, desc,
                           num::format_number(x, static_cast<int>(d)), suffix);
    }
    Outcome o = new_outcome(OUT_OF_SCOPE, std::move(message));
    o.si = si;
    o.solved_for = *target;
    return o;
  }

  // A failed residual or an inconsistent relation gives INTERNAL_ERROR without a value, but with
  // the same descriptive fields.
  const bool verified = passed && relation.dimensions_consistent;
  if (!relation.requires_list.empty()) {
    std::vector<std::string> words;
    for (const std::string& w : relation.requires_list) words.push_back(spaced(w));
    assumptions.push_back(text::fill(MSG_SITUATION, join(words, ", ")));
  }
  Outcome o = new_outcome(verified ? SOLVED : INTERNAL_ERROR, {});
  if (verified) o.value = x;
  o.unit = unit;
  o.solved_for = *target;
  o.target = *target;
  o.si = si;
  o.phrase = desc_or_kind(target_symbol);
  o.assumptions = std::move(assumptions);
  o.name = relation.name;
  o.equation = relation.equation;
  // Inputs used, in SI order, each with its kind's unit, SI value and stated text; defaults carry
  // their "default: ..." text.
  for (const std::string& name : si_order) {
    const RelationSymbol* s = find_symbol(relation.symbols, name);
    auto t = texts.find(name);
    o.inputs_used.push_back(UsedInput{name, s ? unit_of_kind(pack, s->kind) : std::string(), si_values.at(name),
                                      t != texts.end() ? t->second : std::string()});
  }
  return o;
}

}  // namespace ov::engine
