// Averaging for signal-to-noise: SNR grows with sqrt(N). The count for a target is the ceiling
// of the squared ratio after a relative nudge of 1e-12 downwards, so that a square that rounding
// lifted just above a whole number (0.3 -> 2.1 gives 49.000000000000014) still asks for 49.
#include "bms/procedures/medical_imaging/snr.h"

#include <array>
#include <string_view>

#include "bms/procedures/arith.h"

namespace bms {

namespace {

constexpr std::string_view MSG_ONE_OF = "give the number of averages N or a target SNR (one of them)";
constexpr std::string_view MSG_N_RANGE = "N must be a whole number from 1 to 10 million";
constexpr std::string_view MSG_TOO_MANY = "the target needs more than 10 million averages";
constexpr int64_t MAX_AVERAGES = 10000000;

bool integer_kind(const PyValue& v) {
  using ov::py::Tag;
  return v.is(Tag::Bool) || v.is(Tag::Int) || v.is(Tag::BigInt);
}

// The smallest count whose sqrt reaches SNR_target / SNR1, at least 1 and at most 10 million.
template <class A, class X>
auto count_for_target(A& a, const X& SNR1, const PyValue& target_arg) -> typename A::template Result<decltype(a.i(0))> {
  auto target = OV_TRY(a.num(target_arg));
  OV_TRY(a.positive("the target SNR", {target}));
  auto r = OV_TRY(a.div(target, SNR1));
  // A ratio whose square leaves the float range needs too many averages: it is refused like any
  // other count above the limit rather than ending in an overflow.
  auto r2 = OV_TRY(a.pow_or_refuse(r, 2, MSG_TOO_MANY));
  auto nudge = OV_TRY(a.sub(a.i(1), a.f(1e-12)));
  auto x = OV_TRY(a.mul(r2, nudge));
  const bool too_many = OV_TRY(a.lt(a.i(MAX_AVERAGES), x));
  OV_TRY(a.require(!too_many, MSG_TOO_MANY));
  auto up = OV_TRY(a.ceil(x));
  // max(1, up): its one comparison.
  const bool more = OV_TRY(a.lt(a.i(1), up));
  if (more) return up;
  return a.i(1);
}

struct SnrAveraging {
  static constexpr std::array KEYS = {std::string_view("SNR"), std::string_view("gain"), std::string_view("N")};

  template <class A>
  static Outputs<A, 3> body(A& a, const PyValue& SNR1_arg, const PyValue& N_arg, const PyValue& target_arg) {
    auto SNR1 = OV_TRY(a.num(SNR1_arg));
    OV_TRY(a.positive("the single-acquisition SNR", {SNR1}));
    const bool no_n = N_arg.is_none(), no_target = target_arg.is_none();
    OV_TRY(a.require(no_n != no_target, MSG_ONE_OF));

    // A whole number: a runtime int, or on doubles a machine one.
    decltype(a.i(0)) n{};
    if (!no_n) {
      // int kind and 1 <= N <= 10 ** 7, each comparison made only when the one before it holds.
      bool ok = integer_kind(N_arg);
      if (ok) {
        auto N = OV_TRY(a.whole(N_arg));
        ok = OV_TRY(a.le(a.i(1), N));
        if (ok) {
          auto bound = OV_TRY(a.pow(a.i(10), 7));
          ok = OV_TRY(a.le(N, bound));
        }
        n = N;
      }
      OV_TRY(a.require(ok, MSG_N_RANGE));
    } else {
      n = OV_TRY(count_for_target(a, SNR1, target_arg));
    }

    // n is at most 10 million, so its square root on doubles reads the very number.
    auto root = OV_TRY(a.fn(MathFn::Sqrt, n));
    auto snr = OV_TRY(a.mul(SNR1, root));
    auto gain = OV_TRY(a.fn(MathFn::Sqrt, n));
    auto count = OV_TRY(a.to_float(n));
    return std::array{snr, gain, count};
  }
};

}  // namespace

PyResult bmed_snr_averaging(const PyValue& SNR1, const PyValue& N, const PyValue& SNR_target) {
  return compute<SnrAveraging>(SNR1, N, SNR_target);
}

}  // namespace bms
