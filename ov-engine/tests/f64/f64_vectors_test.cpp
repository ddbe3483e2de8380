// The engine's binary64 functions against the vectors of tools/gen_f64_vectors.py, bit for bit
// (log1p: within one ulp of the correctly rounded value), in both compilations of the kernels.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <expected>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "../test_values.h"
#include "ov/f64/f64.h"
#include "ov/f64/f64_variants.h"

namespace ov::f64 {
namespace {

using f64_detail::F64Variant;

// ---- reading a vector file (layout documented in tools/gen_f64_vectors.py) ----

struct VectorFile {
  // The number of inputs per case, from 1 to 3. Unused slots of each inputs array stay zero.
  std::uint32_t arity = 0;
  std::vector<std::array<std::uint64_t, 3>> inputs;
  // The raw bit pattern of the reference result for each case, in the same order as inputs.
  std::vector<std::uint64_t> expected;
};

// Random blocks store only rules and a seed, so this must reproduce the sequence exactly. Any
// change to a step or a constant changes every drawn input, and all comparisons with the stored
// outputs then fail.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  // Advances the state by a fixed increment, then mixes a copy of it. Unsigned arithmetic wraps
  // modulo 2^64.
  std::uint64_t next() {
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_;
};

// Rule codes as stored in the file, one per input component of a random block.
enum Rule : std::uint32_t { BITS = 0, SIGNED_BITS = 1, INTEGER = 2, HALF_INTEGER = 3 };

// Draws u in [a, b] by taking the remainder of the next random number modulo span, then applies
// the rule. span wraps to 0 only for a = 0 and b = 2^64-1, and that case is rejected because
// dividing by zero is undefined.
std::expected<std::uint64_t, std::string> draw(SplitMix64& rng, std::uint32_t rule, std::uint64_t a, std::uint64_t b) {
  std::uint64_t span = b - a + 1;
  if (span == 0) return std::unexpected("a rule spans all 2^64 patterns");
  std::uint64_t u = a + rng.next() % span;
  switch (rule) {
    case BITS: return u;
    // A second draw picks the sign bit, so this rule uses two random numbers. Later draws depend
    // on that count.
    case SIGNED_BITS: return (rng.next() & 1) ? (u | (1ULL << 63)) : u;
    // u is read as a signed 64-bit integer, converted to the nearest double, and the double's bits
    // are returned.
    case INTEGER: return std::bit_cast<std::uint64_t>(static_cast<double>(static_cast<std::int64_t>(u)));
    case HALF_INTEGER:
      // Gives u + 0.5 for signed u: u = 3 gives 3.5, and u = -1 gives -0.5.
      return std::bit_cast<std::uint64_t>(static_cast<double>(2 * static_cast<std::int64_t>(u) + 1) * 0.5);
    default: return std::unexpected("unknown rule " + std::to_string(rule));
  }
}

// Reads fixed-size values from a byte buffer in order and fails, without advancing, when too few
// bytes remain.
class Reader {
 public:
  explicit Reader(std::vector<char> bytes) : bytes_(std::move(bytes)) {}
  template <class T>
  bool read(T& out) {
    // Written as size minus pos, which cannot wrap because pos never exceeds size. A sum of pos
    // and sizeof could overflow.
    if (bytes_.size() - pos_ < sizeof(T)) return false;
    std::memcpy(&out, bytes_.data() + pos_, sizeof(T));  // the files and this test are little-endian
    pos_ += sizeof(T);
    return true;
  }
  bool at_end() const { return pos_ == bytes_.size(); }

 private:
  std::vector<char> bytes_;
  std::size_t pos_ = 0;
};

// Layout: an 8-byte magic string, then version, arity, a 64-bit seed, the block count and a
// reserved word. Then come blocks that either list raw inputs (type 0) or give per-component rules
// and draw count cases (type 1). Last come the case total and one expected bit pattern per case.
// All random blocks share one generator in file order, so each block's draws depend on every
// earlier random block.
std::expected<VectorFile, std::string> parse_vectors(std::vector<char> bytes) {
  // memcpy in Reader copies bytes in native order, so this only decodes the files correctly on
  // little-endian machines.
  static_assert(std::endian::native == std::endian::little);
  Reader in(std::move(bytes));
  char magic[8];
  std::uint32_t version, arity, blocks, reserved;
  std::uint64_t seed;
  if (!in.read(magic) || std::memcmp(magic, "OVF64VEC", 8) != 0) return std::unexpected("not a vector file");
  if (!in.read(version) || !in.read(arity) || !in.read(seed) || !in.read(blocks) || !in.read(reserved))
    return std::unexpected("truncated header");
  if (version != 1 || arity < 1 || arity > 3) return std::unexpected("unsupported version or arity");
  VectorFile file;
  file.arity = arity;
  SplitMix64 rng(seed);
  for (std::uint32_t blk = 0; blk < blocks; ++blk) {
    std::uint32_t type, count;
    if (!in.read(type) || !in.read(count)) return std::unexpected("truncated block header");
    // Caps each block so a corrupt count cannot request an enormous allocation.
    if (count > 10'000'000) return std::unexpected("implausible block size");
    if (type == 0) {
      for (std::uint32_t i = 0; i < count; ++i) {
        std::array<std::uint64_t, 3> c{};
        for (std::uint32_t j = 0; j < arity; ++j)
          if (!in.read(c[j])) return std::unexpected("truncated listed inputs");
        file.inputs.push_back(c);
      }
    } else if (type == 1) {
      std::array<std::uint32_t, 3> rules{};
      std::array<std::uint64_t, 3> lo{}, hi{};
      for (std::uint32_t j = 0; j < arity; ++j) {
        std::uint32_t pad;
        // Each component's rule is followed by 4 padding bytes and then the two 64-bit bounds.
        if (!in.read(rules[j]) || !in.read(pad) || !in.read(lo[j]) || !in.read(hi[j]))
          return std::unexpected("truncated rule");
      }
      // Draws go case by case and, within a case, component by component. This order fixes which
      // random numbers each input receives.
      for (std::uint32_t i = 0; i < count; ++i) {
        std::array<std::uint64_t, 3> c{};
        for (std::uint32_t j = 0; j < arity; ++j) {
          auto v = draw(rng, rules[j], lo[j], hi[j]);
          if (!v) return std::unexpected(v.error());
          c[j] = *v;
        }
        file.inputs.push_back(c);
      }
    } else {
      return std::unexpected("unknown block type");
    }
  }
  std::uint64_t total;
  // The stored total must equal the number of inputs built from all the blocks, or the outputs
  // could not be paired with cases.
  if (!in.read(total) || total != file.inputs.size()) return std::unexpected("case count mismatch");
  file.expected.resize(total);
  for (auto& e : file.expected)
    if (!in.read(e)) return std::unexpected("truncated outputs");
  // Trailing bytes are rejected as well, so the file must end exactly after the last output.
  if (!in.at_end()) return std::unexpected("trailing bytes");
  return file;
}

// Each file is read and parsed at most once, because it is tested under three variants. Failures
// are cached too. References into a std::map stay valid as more entries are added.
const std::expected<VectorFile, std::string>& vectors(const std::string& name) {
  static std::map<std::string, std::expected<VectorFile, std::string>> cache;
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  std::string path = test_values::test_data_path("f64/" + name + ".bin");
  std::ifstream f(path, std::ios::binary);
  std::expected<VectorFile, std::string> parsed = std::unexpected("cannot open " + path);
  if (f) {
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    parsed = parse_vectors(std::move(bytes));
    // Prefixes the path so a parse error names the file it came from.
    if (!parsed) parsed = std::unexpected(path + ": " + parsed.error());
  }
  return cache.emplace(name, std::move(parsed)).first->second;
}

// ---- the functions and the compilations under test ----

double as_double(std::uint64_t u) { return std::bit_cast<double>(u); }
std::uint64_t as_bits(double x) { return std::bit_cast<std::uint64_t>(x); }

enum class Match { Exact, WithinOneUlp };

// min_cases stops an empty or truncated file from passing with no comparisons. call adapts the raw
// input bits to one function of a variant.
struct Function {
  const char* file;
  Match match;
  std::size_t min_cases;
  double (*call)(const F64Variant&, const std::array<std::uint64_t, 3>&);
};

// member points to a function-pointer field of F64Variant, which is looked up on v and called with
// the first input.
template <double (*F64Variant::*member)(double)>
double unary(const F64Variant& v, const std::array<std::uint64_t, 3>& in) {
  return (v.*member)(as_double(in[0]));
}

double power(const F64Variant& v, const std::array<std::uint64_t, 3>& in) {
  return v.pow(as_double(in[0]), as_double(in[1]));
}

// What math.hypot hands to the norm: absolute values, the largest one that is not NaN, and
// whether any was NaN.
template <std::size_t N>
double norm(const F64Variant& v, const std::array<std::uint64_t, 3>& in) {
  double values[N];
  double max = 0.0;
  bool found_nan = false;
  for (std::size_t i = 0; i < N; ++i) {
    values[i] = std::fabs(as_double(in[i]));
    found_nan = found_nan || std::isnan(values[i]);
    if (values[i] > max) max = values[i];
  }
  return v.vector_norm(values, N, found_nan, max);
}

const Function FUNCTIONS[] = {
    {"exp", Match::Exact, 100000, unary<&F64Variant::exp>},
    {"log", Match::Exact, 100000, unary<&F64Variant::log>},
    {"log2", Match::Exact, 100000, unary<&F64Variant::log2>},
    {"log10", Match::Exact, 100000, unary<&F64Variant::log10>},
    {"pow", Match::Exact, 100000, power},
    {"expm1", Match::Exact, 100000, unary<&F64Variant::expm1>},
    {"sinh", Match::Exact, 100000, unary<&F64Variant::sinh>},
    {"cosh", Match::Exact, 100000, unary<&F64Variant::cosh>},
    {"tanh", Match::Exact, 100000, unary<&F64Variant::tanh>},
    {"log1p", Match::WithinOneUlp, 100000, unary<&F64Variant::log1p>},
    {"hypot2", Match::Exact, 20000, norm<2>},
    {"hypot3", Match::Exact, 20000, norm<3>},
};

// The public entry points, whichever compilation they chose.
const F64Variant PUBLIC = {
    "public",
    f64_exp,
    f64_log,
    f64_log2,
    f64_pow,
    f64_expm1,
    f64_log1p,
    f64_log10,
    f64_sinh,
    f64_cosh,
    f64_tanh,
    [](double* values, std::size_t n, bool found_nan, double max) {
      // Wraps the pointer and count into the span math_vector_norm takes, so the public entry
      // point fills the same slot as the compiled variants.
      return math_vector_norm(std::span<double>(values, n), found_nan, max);
    },
};

enum class Variant { Public, Portable, HardwareFma };
// Indexed by the Variant's numeric value, so its order must match the enum.
const char* const VARIANT_NAMES[] = {"Public", "Portable", "HardwareFma"};

// gtest uses these overloads to print test parameters in its messages.
void PrintTo(const Function& f, std::ostream* os) { *os << f.file; }
void PrintTo(Variant v, std::ostream* os) { *os << VARIANT_NAMES[static_cast<int>(v)]; }

// Distance in representable doubles between two finite or infinite values of any sign.
std::uint64_t ulp_distance(double a, double b) {
  // Maps bit patterns to integers that sort like the doubles. Positive patterns keep their value,
  // and negative ones are mirrored below zero, so -0.0 maps to 0 (like +0.0) and -MIN_SUBNORMAL
  // maps to -1.
  auto key = [](double x) {
    std::int64_t i = std::bit_cast<std::int64_t>(x);
    return i < 0 ? std::int64_t{INT64_MIN} - i : i;
  };
  std::int64_t ka = key(a), kb = key(b);
  // The difference is taken in unsigned arithmetic, which holds distances such as the one from
  // -INF to +INF that overflow int64.
  return ka > kb ? static_cast<std::uint64_t>(ka) - static_cast<std::uint64_t>(kb)
                 : static_cast<std::uint64_t>(kb) - static_cast<std::uint64_t>(ka);
}

// NaN matches any NaN. Exact compares bits, so +0.0 and -0.0 differ. WithinOneUlp still needs
// exact bits for infinities and zeros, so their signs must agree, and it allows one step of
// distance elsewhere.
bool matches(Match m, double expected, double actual) {
  if (std::isnan(expected)) return std::isnan(actual);  // NaN payloads are not part of the contract
  if (std::isnan(actual)) return false;
  if (m == Match::Exact) return as_bits(expected) == as_bits(actual);
  if (std::isinf(expected) || expected == 0.0) return as_bits(expected) == as_bits(actual);
  return ulp_distance(expected, actual) <= 1;
}

// Writes "0x" and then 16 hex digits, most significant nibble first, so every pattern has the same
// width.
std::string hex(std::uint64_t u) {
  char buf[19] = "0x";
  static const char* digits = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) buf[2 + i] = digits[(u >> (60 - 4 * i)) & 0xf];
  buf[18] = '\0';
  return buf;
}

class F64Vectors : public ::testing::TestWithParam<std::tuple<Function, Variant>> {};

// Picks the variant and skips the hardware-FMA one where the processor lacks FMA. Every mismatch
// is counted, but only the first ten are described, with their inputs as bits.
TEST_P(F64Vectors, MatchTheReference) {
  const auto& [fn, which] = GetParam();
  const F64Variant* variant = &PUBLIC;
  if (which == Variant::Portable) variant = &f64_detail::portable_variant();
  if (which == Variant::HardwareFma) {
    if (!f64_detail::hardware_fma_available()) GTEST_SKIP() << "this processor has no FMA instructions";
    variant = &f64_detail::hardware_fma_variant();
  }
  const auto& file = vectors(fn.file);
  ASSERT_TRUE(file.has_value()) << file.error();
  ASSERT_GE(file->inputs.size(), fn.min_cases);

  std::size_t failures = 0;
  std::string report;
  for (std::size_t i = 0; i < file->inputs.size(); ++i) {
    double expected = as_double(file->expected[i]);
    double actual = fn.call(*variant, file->inputs[i]);
    if (matches(fn.match, expected, actual)) continue;
    if (++failures <= 10) {
      report += "\n  case " + std::to_string(i) + ": input";
      for (std::uint32_t j = 0; j < file->arity; ++j) report += " " + hex(file->inputs[i][j]);
      report += " expected " + hex(as_bits(expected)) + " got " + hex(as_bits(actual));
    }
  }
  EXPECT_EQ(failures, 0u) << fn.file << " (" << variant->name << "): " << failures << " of " << file->inputs.size()
                          << " differ" << report;
}

// Builds names such as "exp_Portable". gtest accepts only letters, digits and underscores in these
// names.
std::string case_name(const ::testing::TestParamInfo<F64Vectors::ParamType>& info) {
  return std::string(std::get<0>(info.param).file) + "_" + VARIANT_NAMES[static_cast<int>(std::get<1>(info.param))];
}

// Every function runs under each of the three variants: 12 × 3 = 36 tests.
INSTANTIATE_TEST_SUITE_P(AllFunctions, F64Vectors,
                         ::testing::Combine(::testing::ValuesIn(FUNCTIONS),
                                            ::testing::Values(Variant::Public, Variant::Portable,
                                                              Variant::HardwareFma)),
                         case_name);

}  // namespace
}  // namespace ov::f64
