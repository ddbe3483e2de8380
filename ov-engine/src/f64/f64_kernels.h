// The algorithms behind ov/f64/f64.h, compiled twice: once with the processor's fused
// multiply-add (f64_fma.cpp) and once with the C library's (f64.cpp). Internal to f64.
//
// Everything here has internal linkage, so the two compilations never meet at link time, and
// calls only compiler builtins, never an inline C++ library function that one compilation could
// emit with the FMA instruction set for the other to pick up. Each expression is written in the
// order it must be evaluated: the build forbids contraction, so only fused() is ever fused and
// every other product and sum is rounded on its own.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>

#include "ov/f64/f64_tables.h"

static_assert(FLT_EVAL_METHOD == 0, "binary64 operations must round to binary64, not wider");
static_assert(sizeof(double) == 8 && DBL_MANT_DIG == 53, "binary64 doubles are required");

namespace ov::f64::f64_detail {
namespace {

namespace tables = ov::f64::f64_tables;

using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i64 = std::int64_t;

inline double fused(double a, double b, double c) { return __builtin_fma(a, b, c); }
constexpr u64 asuint(double x) { return __builtin_bit_cast(u64, x); }
constexpr double asdouble(u64 u) { return __builtin_bit_cast(double, u); }
inline u32 top12(double x) { return static_cast<u32>(asuint(x) >> 52); }
inline u32 high_word(double x) { return static_cast<u32>(asuint(x) >> 32); }
inline u32 low_word(double x) { return static_cast<u32>(asuint(x)); }
inline double with_high_word(double x, u32 hi) {
  return asdouble((static_cast<u64>(hi) << 32) | (asuint(x) & 0xffffffffULL));
}
inline double fabs_(double x) { return asdouble(asuint(x) & 0x7fffffffffffffffULL); }

constexpr double INF = __builtin_inf();
// Domain violations answer one fixed NaN, not the processor's default one, so that the bits
// agree across processors.
constexpr double DOMAIN_NAN = __builtin_nan("");

// ---------------------------------------------------------------------------------------------
// exp, N = 128, polynomial order 5

constexpr u32 EXP_N_BITS = 7;
constexpr u64 EXP_N = 1u << EXP_N_BITS;
constexpr double EXP_INV_LN2_N = 0x1.71547652b82fep+7;
constexpr double EXP_NEG_LN2_HI_N = -0x1.62e42fefa0000p-8;
constexpr double EXP_NEG_LN2_LO_N = -0x1.cf79abc9e3b3ap-47;
constexpr double EXP_SHIFT = 0x1.8p52;
constexpr double EXP_C2 = 0x1.ffffffffffdbdp-2;
constexpr double EXP_C3 = 0x1.555555555543cp-3;
constexpr double EXP_C4 = 0x1.55555cf172b91p-5;
constexpr double EXP_C5 = 0x1.1111167a4d017p-7;
constexpr u32 POW_SIGN_BIAS = 0x800u << EXP_N_BITS;

static_assert(tables::EXP_TABLE_SIZE == EXP_N);

// The result when the exponent of the scale may leave the normal range (|x| >= 512): scale
// twice, and round once in the subnormal range rather than twice.
inline double exp_scaled(double tmp, u64 sbits, u64 ki) {
  if ((ki & 0x80000000u) == 0) {
    double scale = asdouble(sbits - (1009ULL << 52));
    return fused(scale, tmp, scale) * 0x1p1009;
  }
  // k < 0: y is computed unfused, and when the result will be subnormal it is first rounded to
  // the precision it will have there (adding and removing 1), so that the scaling is exact.
  double scale = asdouble(sbits + (1022ULL << 52));
  double st = scale * tmp;
  double y = st + scale;
  if (y < 1.0) {
    double lo = st + (scale - y);
    double hi = y + 1.0;
    lo = ((1.0 - hi) + y) + lo;
    y = (lo + hi) - 1.0;
    if (y == 0.0) y = 0.0;  // never -0
  }
  return y * 0x1p-1022;
}

inline double exp_kernel(double x) {
  u32 abstop = top12(x) & 0x7ff;
  if (abstop - 0x3c9 >= 0x3f) {
    if (abstop < 0x3c9) return 1.0 + x;  // |x| < 2^-54
    if (abstop >= 0x409) {               // |x| >= 1024, inf or NaN
      if (asuint(x) == asuint(-INF)) return 0.0;
      if (abstop >= 0x7ff) return 1.0 + x;
      return (asuint(x) >> 63) ? 0.0 : INF;
    }
    abstop = 0;  // 512 <= |x| < 1024: finish in the scaled case
  }
  double kd = fused(x, EXP_INV_LN2_N, EXP_SHIFT);
  u64 ki = asuint(kd);
  kd = kd - EXP_SHIFT;
  double r = fused(kd, EXP_NEG_LN2_HI_N, x);
  r = fused(kd, EXP_NEG_LN2_LO_N, r);
  u64 idx = 2 * (ki % EXP_N);
  double tail = asdouble(tables::EXP_TABLE[idx]);
  u64 sbits = tables::EXP_TABLE[idx + 1] + (ki << (52 - EXP_N_BITS));
  double r2 = r * r;
  double r4 = r2 * r2;
  double tmp = fused(r4, fused(r, EXP_C5, EXP_C4), fused(r2, fused(r, EXP_C3, EXP_C2), r + tail));
  if (abstop == 0) return exp_scaled(tmp, sbits, ki);
  double scale = asdouble(sbits);
  return fused(scale, tmp, scale);
}

// ---------------------------------------------------------------------------------------------
// log, N = 128, polynomial orders 6 (table path) and 12 (near 1)

constexpr double LN2_HI = 0x1.62e42fefa3800p-1;
constexpr double LN2_LO = 0x1.ef35793c76730p-45;
constexpr double LOG_A[5] = {-0x1.0000000000001p-1, 0x1.555555551305bp-2, -0x1.fffffffeb459p-3, 0x1.999b324f10111p-3,
                             -0x1.55575e506c89fp-3};
constexpr double LOG_B[11] = {-0x1p-1,
                              0x1.5555555555577p-2,
                              -0x1.ffffffffffdcbp-3,
                              0x1.999999995dd0cp-3,
                              -0x1.55555556745a7p-3,
                              0x1.24924a344de3p-3,
                              -0x1.fffffa4423d65p-4,
                              0x1.c7184282ad6cap-4,
                              -0x1.999eb43b068ffp-4,
                              0x1.78182f7afd085p-4,
                              -0x1.5521375d145cdp-4};
constexpr u64 LOG_OFF = 0x3fe6000000000000ULL;

// Shared by log and log2: the bits of x ready for the table path, or the final result of a
// special input (+-0, negative, infinity, NaN). Subnormals are normalised.
struct LogEntryBits {
  u64 ix;
  bool done;
  double result;
};

inline LogEntryBits log_special_or_normalised(double x, u64 ix) {
  u32 top = static_cast<u32>(ix >> 48);
  if (top - 0x0010 >= 0x7ff0 - 0x0010) {
    if (ix * 2 == 0) return {ix, true, -INF};
    if (ix == asuint(INF)) return {ix, true, x};
    if ((top & 0x7ff0) == 0x7ff0 && (ix << 12) != 0) return {ix, true, x + x};  // NaN
    if (top & 0x8000) return {ix, true, DOMAIN_NAN};
    return {asuint(x * 0x1p52) - (52ULL << 52), false, 0.0};
  }
  return {ix, false, 0.0};
}

inline double log_kernel(double x) {
  u64 ix = asuint(x);
  if (ix - 0x3fee000000000000ULL < 0x3ff1090000000000ULL - 0x3fee000000000000ULL) {
    if (ix == asuint(1.0)) return 0.0;
    const double* B = LOG_B;
    double r = x - 1.0;
    double r2 = r * r;
    double r3 = r * r2;
    double q1 = fused(r3, B[10], fused(r2, B[9], fused(r, B[8], B[7])));
    double q2 = fused(r3, q1, fused(r2, B[6], fused(r, B[5], B[4])));
    double p = fused(r3, q2, fused(r2, B[3], fused(r, B[2], B[1])));
    // r*r*B0 is the largest term: split r so that it is computed exactly.
    double w = r * 0x1p27;
    double rhi = (r + w) - w;
    double rlo = r - rhi;
    double w2 = (rhi * rhi) * B[0];
    double hi = r + w2;
    double lo = (r - hi) + w2;
    lo = fused(rlo * B[0], rhi + r, lo);
    return fused(r3, p, lo) + hi;
  }
  LogEntryBits e = log_special_or_normalised(x, ix);
  if (e.done) return e.result;
  ix = e.ix;
  u64 tmp = ix - LOG_OFF;
  u64 i = (tmp >> (52 - 7)) % tables::LOG_TABLE_SIZE;
  i64 k = static_cast<i64>(tmp) >> 52;
  double z = asdouble(ix - (tmp & (0xfffULL << 52)));
  double invc = tables::LOG_TABLE[i].invc;
  double logc = tables::LOG_TABLE[i].logc;
  double r = fused(z, invc, -1.0);
  double kd = static_cast<double>(k);
  double w = fused(kd, LN2_HI, logc);
  double hi = w + r;
  double lo = fused(kd, LN2_LO, (w - hi) + r);
  const double* A = LOG_A;
  double r2 = r * r;
  double p = fused(r2, fused(r, A[4], A[3]), fused(r, A[2], A[1]));
  double r3 = r * r2;
  return fused(r3, p, fused(r2, A[0], lo)) + hi;
}

// ---------------------------------------------------------------------------------------------
// log2, N = 64, polynomial orders 7 (table path) and 11 (near 1)

constexpr double INV_LN2_HI = 0x1.7154765200000p+0;
constexpr double INV_LN2_LO = 0x1.705fc2eefa200p-33;
constexpr double LOG2_A[6] = {-0x1.71547652b8339p-1, 0x1.ec709dc3a04bep-2,  -0x1.7154764702ffbp-2,
                              0x1.2776c50034c48p-2,  -0x1.ec7b328ea92bcp-3, 0x1.a6225e117f92ep-3};
constexpr double LOG2_B[10] = {-0x1.71547652b82fep-1, 0x1.ec709dc3a03f7p-2, -0x1.71547652b7c3fp-2, 0x1.2776c50f05be4p-2,
                               -0x1.ec709dd768fe5p-3, 0x1.a61761ec4e736p-3, -0x1.7153fbc64a79bp-3, 0x1.484d154f01b4ap-3,
                               -0x1.289e4a72c383cp-3, 0x1.0b32f285aee66p-3};

inline double log2_kernel(double x) {
  u64 ix = asuint(x);
  if (ix - 0x3feea4af00000000ULL < 0x3ff0b55900000000ULL - 0x3feea4af00000000ULL) {
    if (ix == asuint(1.0)) return 0.0;
    const double* B = LOG2_B;
    double r = x - 1.0;
    double hi = r * INV_LN2_HI;
    double lo = fused(r, INV_LN2_LO, fused(r, INV_LN2_HI, -hi));
    double r2 = r * r;
    double r4 = r2 * r2;
    double q = fused(r, B[1], B[0]);
    double y = fused(r2, q, hi);
    lo = lo + fused(r2, q, hi - y);
    double s = fused(r4, fused(r2, fused(r, B[9], B[8]), fused(r, B[7], B[6])),
                     fused(r2, fused(r, B[5], B[4]), fused(r, B[3], B[2])));
    return fused(r4, s, lo) + y;
  }
  LogEntryBits e = log_special_or_normalised(x, ix);
  if (e.done) return e.result;
  ix = e.ix;
  u64 tmp = ix - LOG_OFF;
  u64 i = (tmp >> (52 - 6)) % tables::LOG2_TABLE_SIZE;
  i64 k = static_cast<i64>(tmp) >> 52;
  double z = asdouble(ix - (tmp & (0xfffULL << 52)));
  double kd = static_cast<double>(k);
  double invc = tables::LOG2_TABLE[i].invc;
  double logc = tables::LOG2_TABLE[i].logc;
  double r = fused(z, invc, -1.0);
  double t1 = r * INV_LN2_HI;
  double t2 = fused(r, INV_LN2_LO, fused(r, INV_LN2_HI, -t1));
  double t3 = kd + logc;
  double hi = t3 + t1;
  double lo = ((t3 - hi) + t1) + t2;
  const double* A = LOG2_A;
  double r2 = r * r;
  double r4 = r2 * r2;
  double p = fused(r4, fused(r, A[5], A[4]), fused(r2, fused(r, A[3], A[2]), fused(r, A[1], A[0])));
  return fused(r2, p, lo) + hi;
}

// ---------------------------------------------------------------------------------------------
// pow: log(x) in double-double, times y, then exp of the double-double with the result's sign

constexpr double POW_A[7] = {-0x1p-1,
                             -0x1.555555555556p-1,
                             0x1.0000000000006p-1,
                             0x1.999999959554ep-1,
                             -0x1.555555529a47ap-1,
                             -0x1.2495b9b4845e9p+0,
                             0x1.0002b8b263fc3p+0};
constexpr u64 POW_LOG_OFF = 0x3fe6955500000000ULL;

// 0: y is not an integer, 1: an odd integer, 2: an even integer.
inline int pow_checkint(u64 iy) {
  int e = static_cast<int>((iy >> 52) & 0x7ff);
  if (e < 0x3ff) return 0;
  if (e > 0x3ff + 52) return 2;
  if (iy & ((1ULL << (0x3ff + 52 - e)) - 1)) return 0;
  if (iy & (1ULL << (0x3ff + 52 - e))) return 1;
  return 2;
}

struct DoubleDouble {
  double hi;
  double lo;
};

inline DoubleDouble pow_log(u64 ix) {
  u64 tmp = ix - POW_LOG_OFF;
  u64 i = (tmp >> (52 - 7)) % tables::POW_LOG_TABLE_SIZE;
  i64 k = static_cast<i64>(tmp) >> 52;
  double z = asdouble(ix - (tmp & (0xfffULL << 52)));
  double kd = static_cast<double>(k);
  const tables::PowLogEntry& t = tables::POW_LOG_TABLE[i];
  const double* A = POW_A;
  double r = fused(z, t.invc, -1.0);
  double t1 = fused(kd, LN2_HI, t.logc);
  double t2 = t1 + r;
  double lo1 = fused(kd, LN2_LO, t.logctail);
  double lo2 = (t1 - t2) + r;
  double ar = A[0] * r;
  double ar2 = r * ar;
  double ar3 = r * ar2;
  double hi = t2 + ar2;
  double lo3 = fused(ar, r, -ar2);
  double lo4 = (t2 - hi) + ar2;
  double p = fused(ar2, fused(ar2, fused(r, A[6], A[5]), fused(r, A[4], A[3])), fused(r, A[2], A[1]));
  double lo = fused(ar3, p, ((lo1 + lo2) + lo3) + lo4);
  double l = hi + lo;
  return {l, (hi - l) + lo};
}

inline double pow_exp_scaled(double tmp, u64 sbits, u64 ki) {
  if ((ki & 0x80000000u) == 0) {
    double scale = asdouble(sbits - (1009ULL << 52));
    return fused(scale, tmp, scale) * 0x1p1009;
  }
  // As in exp_scaled, with the sign of the result carried by the scale.
  sbits += 1022ULL << 52;
  double scale = asdouble(sbits);
  double st = scale * tmp;
  double y = st + scale;
  if (fabs_(y) < 1.0) {
    double one = y < 0.0 ? -1.0 : 1.0;
    double lo = st + (scale - y);
    double hi = y + one;
    lo = ((one - hi) + y) + lo;
    y = (lo + hi) - one;
    if (y == 0.0) y = asdouble(sbits & 0x8000000000000000ULL);
  }
  return y * 0x1p-1022;
}

inline double pow_exp(double x, double xtail, u32 sign_bias) {
  u32 abstop = top12(x) & 0x7ff;
  if (abstop - 0x3c9 >= 0x3f) {
    if (abstop < 0x3c9) {
      double one = 1.0 + x;
      return sign_bias ? -one : one;
    }
    if (abstop >= 0x409) {
      double r = (asuint(x) >> 63) ? 0.0 : INF;
      return sign_bias ? -r : r;
    }
    abstop = 0;
  }
  double kd = fused(x, EXP_INV_LN2_N, EXP_SHIFT);
  u64 ki = asuint(kd);
  kd = kd - EXP_SHIFT;
  double r = fused(kd, EXP_NEG_LN2_HI_N, x);
  r = fused(kd, EXP_NEG_LN2_LO_N, r);
  r = r + xtail;
  u64 idx = 2 * (ki % EXP_N);
  double tail = asdouble(tables::EXP_TABLE[idx]);
  u64 sbits = tables::EXP_TABLE[idx + 1] + ((ki + sign_bias) << (52 - EXP_N_BITS));
  double r2 = r * r;
  double r4 = r2 * r2;
  double tmp = fused(r4, fused(r, EXP_C5, EXP_C4), fused(r2, fused(r, EXP_C3, EXP_C2), r + tail));
  if (abstop == 0) return pow_exp_scaled(tmp, sbits, ki);
  double scale = asdouble(sbits);
  return fused(scale, tmp, scale);
}

inline double pow_kernel(double x, double y) {
  u32 sign_bias = 0;
  u64 ix = asuint(x);
  u64 iy = asuint(y);
  u32 topx = top12(x);
  u32 topy = top12(y);
  if (topx - 0x001 >= 0x7ff - 0x001 || (topy & 0x7ff) - 0x3be >= 0x43e - 0x3be) {
    // x is not positive and normal, or |y| is outside [2^-65, 2^63).
    constexpr u64 TWICE_INF = 2 * 0x7ff0000000000000ULL;
    if (2 * iy - 1 >= TWICE_INF - 1) {  // y is +-0, +-inf or NaN
      if (2 * iy == 0) return 1.0;
      if (ix == asuint(1.0)) return 1.0;
      if (2 * ix > TWICE_INF || 2 * iy > TWICE_INF) return x + y;
      if (2 * ix == 2 * asuint(1.0)) return 1.0;
      if ((2 * ix < 2 * asuint(1.0)) == !(iy >> 63)) return 0.0;
      return y * y;
    }
    if (2 * ix - 1 >= TWICE_INF - 1) {  // x is +-0, +-inf or NaN
      double x2 = x * x;
      if ((ix >> 63) && pow_checkint(iy) == 1) x2 = -x2;
      return (iy >> 63) ? 1.0 / x2 : x2;
    }
    // Both finite and non-zero.
    if (ix >> 63) {
      int yint = pow_checkint(iy);
      if (yint == 0) return DOMAIN_NAN;
      if (yint == 1) sign_bias = POW_SIGN_BIAS;
      ix &= 0x7fffffffffffffffULL;
      topx &= 0x7ff;
    }
    if ((topy & 0x7ff) - 0x3be >= 0x43e - 0x3be) {
      // y is an even integer here or tiny; sign_bias is 0.
      if (ix == asuint(1.0)) return 1.0;
      if ((topy & 0x7ff) < 0x3be) return ix > asuint(1.0) ? 1.0 + y : 1.0 - y;
      return (ix > asuint(1.0)) == (topy < 0x800) ? INF : 0.0;
    }
    if (topx == 0) {  // subnormal x: normalise, the exponent becomes negative
      ix = asuint(asdouble(ix) * 0x1p52);
      ix &= 0x7fffffffffffffffULL;
      ix -= 52ULL << 52;
    }
  }
  DoubleDouble l = pow_log(ix);
  double ehi = y * l.hi;
  double elo = fused(y, l.lo, fused(y, l.hi, -ehi));
  return pow_exp(ehi, elo, sign_bias);
}

// ---------------------------------------------------------------------------------------------
// expm1 (fdlibm), with the fused steps of the FMA build

constexpr double EXPM1_O_THRESHOLD = 709.782712893384;
constexpr double FD_LN2_HI = 0.6931471803691238;  // 0x3fe62e42fee00000
constexpr double FD_LN2_LO = 1.9082149292705877e-10;
constexpr double EXPM1_INVLN2 = 1.4426950408889634;
constexpr double EXPM1_Q1 = -0.03333333333333313;
constexpr double EXPM1_Q2 = 0.0015873015872548146;
constexpr double EXPM1_Q3 = -7.93650757867488e-05;
constexpr double EXPM1_Q4 = 4.008217827329362e-06;
constexpr double EXPM1_Q5 = -2.0109921818362437e-07;

static_assert(asuint(FD_LN2_HI) == 0x3fe62e42fee00000ULL);

// y times 2^k for y near 1 by adding k to its exponent field (no rounding).
inline double add_to_exponent(double y, int k) {
  return asdouble(asuint(y) + (static_cast<u64>(static_cast<i64>(k)) << 52));
}

inline double expm1_kernel(double x) {
  u32 hx = high_word(x);
  bool negative = (hx & 0x80000000u) != 0;
  hx &= 0x7fffffffu;

  if (hx >= 0x4043687Au) {  // |x| >= 56 ln 2
    if (hx >= 0x40862E42u) {
      if (hx >= 0x7ff00000u) {
        if (((hx & 0xfffffu) | low_word(x)) != 0) return x + x;
        return negative ? -1.0 : x;
      }
      if (x > EXPM1_O_THRESHOLD) return INF;
    }
    if (negative) return -1.0;
  }

  double xr;
  double c = 0.0;
  int k = 0;
  if (hx > 0x3fd62e42u) {    // |x| > 0.5 ln 2
    if (hx < 0x3FF0A2B2u) {  // and |x| < 1.5 ln 2
      double hi;
      double lo;
      if (!negative) {
        hi = x + (-FD_LN2_HI);
        lo = FD_LN2_LO;
        k = 1;
      } else {
        hi = x + FD_LN2_HI;
        lo = -FD_LN2_LO;
        k = -1;
      }
      xr = hi - lo;
      c = (hi - xr) - lo;
    } else {
      k = static_cast<int>(fused(x, EXPM1_INVLN2, negative ? -0.5 : 0.5));
      double t = k;
      double hi = fused(t, -FD_LN2_HI, x);
      xr = fused(-t, FD_LN2_LO, hi);
      c = fused(-t, FD_LN2_LO, hi - xr);
    }
  } else if (hx < 0x3c900000u) {  // |x| < 2^-54
    return x;
  } else {
    xr = x;
  }

  double hfx = 0.5 * xr;
  double hxs = xr * hfx;
  double R1 = fused(hxs, EXPM1_Q1, 1.0);
  double R2 = fused(hxs, EXPM1_Q3, EXPM1_Q2);
  double R3 = fused(hxs, EXPM1_Q5, EXPM1_Q4);
  double h2 = hxs * hxs;
  double h4 = h2 * h2;
  double r1 = fused(h4, R3, fused(h2, R2, R1));
  double t = fused(-r1, hfx, 3.0);
  double e = ((r1 - t) / fused(-xr, t, 6.0)) * hxs;
  if (k == 0) return xr - fused(xr, e, -hxs);

  e = fused(xr, e - c, -c) - hxs;
  if (k == -1) return fused(xr - e, 0.5, -0.5);
  if (k == 1) {
    if (xr < -0.25) return (e - (xr + 0.5)) * (-2.0);
    return fused(xr - e, 2.0, 1.0);
  }
  if (k <= -2 || k > 56) {
    // k reaches 1024 only for x just below the overflow threshold, where xr < 0 keeps y < 1.
    double y = (xr - e) + 1.0;
    return add_to_exponent(y, k) - 1.0;
  }
  if (k < 20) {
    double y = (xr - e) + (1.0 - asdouble((0x3ffULL - k) << 52));
    return add_to_exponent(y, k);
  }
  double y = (xr - (e + asdouble((0x3ffULL - k) << 52))) + 1.0;
  return add_to_exponent(y, k);
}

// ---------------------------------------------------------------------------------------------
// log1p (fdlibm as carried by FreeBSD), no fused operations

constexpr double LP1 = 0.6666666666666735;
constexpr double LP2 = 0.3999999999940942;
constexpr double LP3 = 0.2857142874366239;
constexpr double LP4 = 0.22222198432149784;
constexpr double LP5 = 0.1818357216161805;
constexpr double LP6 = 0.15313837699209373;
constexpr double LP7 = 0.14798198605116586;

inline double log1p_kernel(double x) {
  i64 hx64 = static_cast<i64>(asuint(x)) >> 32;
  std::int32_t hx = static_cast<std::int32_t>(hx64);
  std::int32_t ha = hx & 0x7fffffff;

  int k = 1;
  double f = 0.0;
  double c = 0.0;
  std::int32_t hu = 0;
  if (hx < 0x3FDA827A) {     // 1 + x < sqrt(2), negative x included
    if (ha >= 0x3ff00000) {  // x <= -1 (or a negative NaN)
      if (x == -1.0) return -INF;
      if (__builtin_isnan(x)) return x + x;
      return DOMAIN_NAN;
    }
    if (ha < 0x3e200000) {  // |x| < 2^-29
      if (ha < 0x3c900000) return x;
      return (x * x) * (-0.5) + x;
    }
    // sqrt(2)/2 < 1 + x < sqrt(2): no reduction. The bound must reach high word 0xbfd2bec4
    // itself: below it 1 + x can round up to where the reduction gives k = 0, and the k = 0
    // formulas drop the correction term of the rounded 1 + x (a 2-ulp error).
    if (static_cast<u32>(hx) - 1u < 0xbfd2bec4u) {
      k = 0;
      f = x;
      hu = 1;
    }
  }
  if (hx >= 0x7ff00000) return x + x;
  if (k != 0) {
    double u;
    if (hx < 0x43400000) {
      u = 1.0 + x;
      hu = static_cast<std::int32_t>(high_word(u));
      k = (hu >> 20) - 1023;
      c = (k > 0 ? 1.0 - (u - x) : x - (u - 1.0)) / u;  // the rounding error of 1 + x
    } else {
      u = x;
      hu = static_cast<std::int32_t>(high_word(u));
      k = (hu >> 20) - 1023;
      c = 0.0;
    }
    hu &= 0x000fffff;
    if (hu < 0x6a09e) {  // u < sqrt(2)
      u = with_high_word(u, static_cast<u32>(hu) | 0x3ff00000u);
    } else {
      k += 1;
      u = with_high_word(u, static_cast<u32>(hu) | 0x3fe00000u);
      hu = (0x00100000 - hu) >> 2;
    }
    f = u - 1.0;
  }
  double hfsq = (0.5 * f) * f;
  double dk = k;
  if (hu == 0) {  // |f| < 2^-20
    if (f == 0.0) {
      if (k == 0) return 0.0;
      return dk * FD_LN2_HI + (c + dk * FD_LN2_LO);
    }
    double R = hfsq * ((-0.6666666666666666) * f + 1.0);
    if (k == 0) return f - R;
    return dk * FD_LN2_HI - ((R - (c + dk * FD_LN2_LO)) - f);
  }
  double s = f / (2.0 + f);
  double z = s * s;
  double w = z * z;
  double R = ((LP1 * z + w * (LP2 + z * LP3)) + (w * w) * (LP4 + z * LP5)) + (w * (w * w)) * (LP6 + z * LP7);
  if (k == 0) return f - (hfsq - s * (hfsq + R));
  return dk * FD_LN2_HI - ((hfsq - ((c + dk * FD_LN2_LO) + s * (hfsq + R))) - f);
}

// ---------------------------------------------------------------------------------------------
// sinh, cosh, tanh (fdlibm) over exp and expm1

constexpr u64 HYPERBOLIC_OVERFLOW_BITS = 0x408633CE8FB9F87DULL;

inline double sinh_kernel(double x) {
  u32 ix = high_word(x) & 0x7fffffffu;
  if (ix >= 0x7ff00000u) return x + x;
  double h = (asuint(x) >> 63) ? -0.5 : 0.5;
  double ax = fabs_(x);
  if (ix < 0x40360000u) {  // |x| < 22
    if (ix < 0x3e300000u) return x;
    double t = expm1_kernel(ax);
    if (ix < 0x3ff00000u) return h * ((t + t) - (t * t) / (t + 1.0));
    return h * (t + t / (t + 1.0));
  }
  if (ix < 0x40862E42u) return h * exp_kernel(ax);
  if (asuint(ax) <= HYPERBOLIC_OVERFLOW_BITS) {
    double w = exp_kernel(0.5 * ax);
    return (h * w) * w;
  }
  return x * 1e307;
}

inline double cosh_kernel(double x) {
  u32 ix = high_word(x) & 0x7fffffffu;
  double ax = fabs_(x);
  if (ix < 0x40360000u) {  // |x| < 22
    if (ix >= 0x3fd62e43u) {
      double t = exp_kernel(ax);
      return 0.5 / t + 0.5 * t;
    }
    if (ix < 0x3c800000u) return 1.0;
    double t = expm1_kernel(ax);
    return 1.0 + (t * t) / ((t + 1.0) + (t + 1.0));
  }
  if (ix < 0x40862E42u) return 0.5 * exp_kernel(ax);
  if (asuint(ax) <= HYPERBOLIC_OVERFLOW_BITS) {
    double w = exp_kernel(0.5 * ax);
    return (0.5 * w) * w;
  }
  if (ix >= 0x7ff00000u) return x * x;
  return INF;
}

inline double tanh_kernel(double x) {
  u32 ix = high_word(x) & 0x7fffffffu;
  bool negative = (asuint(x) >> 63) != 0;
  if (ix >= 0x7ff00000u) return negative ? 1.0 / x - 1.0 : 1.0 / x + 1.0;
  double z;
  if (ix < 0x40360000u) {  // |x| < 22
    if ((asuint(x) << 1) == 0) return x;
    if (ix < 0x3c800000u) return x * (1.0 + x);
    double ax = fabs_(x);
    if (ix >= 0x3ff00000u) {
      double t = expm1_kernel(ax + ax);
      z = 1.0 - 2.0 / (t + 2.0);
    } else {
      double t = expm1_kernel(ax * (-2.0));
      z = -t / (t + 2.0);
    }
  } else {
    z = 1.0;
  }
  return negative ? -z : z;
}

// ---------------------------------------------------------------------------------------------
// log10 (the older fdlibm) over log

constexpr double IVLN10 = 0.4342944819032518;
constexpr double LOG10_2HI = 0.30102999566361177;
constexpr double LOG10_2LO = 3.694239077158931e-13;

static_assert(asuint(LOG10_2HI) == 0x3FD34413509F6000ULL);

inline double log10_kernel(double x) {
  i64 b = static_cast<i64>(asuint(x));
  int bias = -1023;
  if (b < 0x0010000000000000LL) {
    if ((b & 0x7fffffffffffffffLL) == 0) return -INF;
    if (b < 0) return __builtin_isnan(x) ? x + x : DOMAIN_NAN;
    x = x * 0x1p54;
    bias = -1077;
    b = static_cast<i64>(asuint(x));
  }
  if (b > 0x7fefffffffffffffLL) return x + x;
  int k = static_cast<int>(b >> 52) + bias;
  int i = k < 0 ? 1 : 0;
  double m = asdouble((asuint(x) & 0x000fffffffffffffULL) | (static_cast<u64>(0x3ff - i) << 52));
  double y = k + i;
  double z = y * LOG10_2LO + IVLN10 * log_kernel(m);
  return z + y * LOG10_2HI;
}

// ---------------------------------------------------------------------------------------------
// The accurate Euclidean norm: squares in double-double, one differential correction of the root

inline double vector_norm_kernel(double* values, std::size_t n, bool found_nan, double max) {
  if (__builtin_isinf(max)) return max;
  if (found_nan) return DOMAIN_NAN;
  if (max == 0.0 || n <= 1) return max;
  int max_e;
  __builtin_frexp(max, &max_e);
  if (max_e < -1023) {
    // 2^-max_e would overflow: lift everything into the normal range first (exactly).
    for (std::size_t i = 0; i < n; ++i) values[i] = values[i] * 0x1p1022;
    return 0x1p-1022 * vector_norm_kernel(values, n, false, max * 0x1p1022);
  }
  double scale = __builtin_ldexp(1.0, -max_e);
  double csum = 1.0;
  double frac1 = 0.0;
  double frac2 = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    double x = values[i] * scale;
    double ph = x * x;
    double pl = fused(x, x, -ph);
    double s = csum + ph;
    double sl = (csum - s) + ph;
    csum = s;
    frac1 = frac1 + pl;
    frac2 = frac2 + sl;
  }
  double h = __builtin_sqrt((csum - 1.0) + (frac1 + frac2));
  double ph = (-h) * h;
  double pl = fused(-h, h, -ph);
  double s = csum + ph;
  double sl = (csum - s) + ph;
  csum = s;
  frac1 = frac1 + pl;
  frac2 = frac2 + sl;
  double x = (csum - 1.0) + (frac1 + frac2);
  h = h + x / (2.0 * h);
  return h / scale;
}

}  // namespace
}  // namespace ov::f64::f64_detail
