// The constant tables of the engine's binary64 exp, log, log2 and pow, built into the program.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ov::f64::f64_tables {

inline constexpr std::size_t EXP_TABLE_SIZE = 128;
inline constexpr std::size_t LOG_TABLE_SIZE = 128;
inline constexpr std::size_t LOG2_TABLE_SIZE = 64;
inline constexpr std::size_t POW_LOG_TABLE_SIZE = 128;

struct LogEntry {
  double invc;
  double logc;
};

struct PowLogEntry {
  double invc;
  double logc;
  double logctail;
};

// Entry k at [2k] and [2k + 1]: the bits of the tail of 2^(k/128), and the bits of 2^(k/128)
// minus k << 45, so that adding the whole reduced exponent << 45 yields the scale's bits.
extern const std::uint64_t EXP_TABLE[2 * EXP_TABLE_SIZE];
extern const LogEntry LOG_TABLE[LOG_TABLE_SIZE];
extern const LogEntry LOG2_TABLE[LOG2_TABLE_SIZE];
extern const PowLogEntry POW_LOG_TABLE[POW_LOG_TABLE_SIZE];

}  // namespace ov::f64::f64_tables
