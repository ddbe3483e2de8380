// The Goldman-Hodgkin-Katz equations: the zero-current membrane potential for K+, Na+ and Cl-,
// and the constant-field current density of one ion species.
#pragma once

#include "bms/procedures/framework.h"

namespace bms {

// {"V_m"} (V) from the temperature T (K), the relative permeabilities PK, PNa, PCl and the
// outside and inside concentrations (mol/m^3) of the three ions.
PyResult bmed_ghk_voltage(const PyValue& T, const PyValue& PK, const PyValue& PNa, const PyValue& PCl,
                          const PyValue& K_o, const PyValue& K_i, const PyValue& Na_o, const PyValue& Na_i,
                          const PyValue& Cl_o, const PyValue& Cl_i);

// {"I"} (A/m^2, outward positive) for the permeability P (m/s), the valence z (an int from -3
// to 3, not 0), the concentrations C_in and C_out (mol/m^3), the potential V (V) and T (K).
PyResult bmed_ghk_current_density(const PyValue& P, const PyValue& z, const PyValue& C_in, const PyValue& C_out,
                                  const PyValue& V, const PyValue& T);

}  // namespace bms
