// Polynomial roots for mpmath's polyroots: a binary64 Durand–Kerner finder with Newton polishing,
// and a multi-precision Durand–Kerner finder for working precisions of 54 to 1000 bits.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ov/py/value.h"
#include "ov/pympf/mpf.h"

namespace ov::pympf {

// Coefficients are given highest degree first: [a0, ..., an] is a0·x^n + ... + an. Both finders
// answer a list of roots ordered by |im|, then by re (stable, so conjugate pairs keep the order of
// their start values).

// The binary64 finder: floats for real roots, complex values for the others. Value "Input to
// polyroots must not be the zero polynomial" for a zero leading coefficient; Unsupported
// "polyroots did not converge" when a root ends infinite or NaN; conversion failures unchanged.
// Both finders refuse a degree above 100 (Unsupported), which bounds the cost of one call.
py::PyResult polyroots_f64(std::span<const py::PyValue> coefficients);

// The multi-precision finder at the working precision: mpf values for real roots, binary64
// complex values for the others. *Not mine* for coefficients it cannot take (non-numbers,
// symbolic values) and above 1000 bits, so the caller falls back to polyroots_f64.
// Other "NoConvergence" after 50 sweeps; ZeroDivision for a zero leading coefficient.
py::HandOff<py::PyValue> polyroots_mpf(std::span<const py::PyValue> coefficients);

struct MpComplex {
  MpfNum re;
  MpfNum im;
};

struct PolyCoefficient {
  MpComplex z;
  bool is_complex = false;  // given as a complex value
};

struct PolyRoot {
  MpComplex z;
  bool is_real = false;
};

struct PolyrootsParams {
  uint64_t prec = 0;                          // mp_prec at the call
  std::vector<PolyCoefficient> coefficients;  // at least two
  uint64_t workprec = 0;                      // prec + 10
  uint64_t maxsteps = 50;
};

// The multi-precision Durand–Kerner iteration, its cleanup and its order.
py::PyResult polyroots_iterate(const PolyrootsParams& params);

// (a + bi) / (c + di) at p bits; ZeroDivision when c² + d² is a finite zero.
py::Result<MpComplex> mpc_div(const MpComplex& num, const MpComplex& den, uint64_t p);

// |z| at p bits.
MpfNum mpc_abs(const MpComplex& z, uint64_t p);

// A copy of the largest element; a NaN in first place stays, later NaNs are passed over.
MpfNum mpf_list_max(std::span<const MpfNum> xs);

// The root order: |im| first, then re.
bool root_order_less_mpc(const PolyRoot& a, const PolyRoot& b);

}  // namespace ov::pympf
