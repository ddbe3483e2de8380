// The mpmath module by name: the multi-precision elementary functions against mpmath 1.3, the
// binary64 table with its departures from mpmath, mpc, fsum and the wiring of the larger names.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ov/py/context.h"
#include "ov/py/value.h"
#include "ov/pympf/mpf.h"
#include "ov/pympf/mpmath_module.h"

namespace ov::pympf {
namespace {

using py::PyErr;
using py::PyErrKind;
using py::PyResult;
using py::PyValue;

// As in the value tests, the shared working precision is put back to 53 bits around each test.
// Many tests here raise it, and mpf_text reads it.
class MpmathModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { py::py_context().mp_prec = 53; }
  void TearDown() override { py::py_context().mp_prec = 53; }
};

// Every call goes by name through mpmath_call, so unknown names, argument counts and conversions
// pass through the same dispatch as the real functions.
PyResult call(std::string_view name, std::vector<PyValue> args) { return mpmath_call(name, args); }

// Short builders for argument values: a float, an int, a str and a list of floats.
PyValue f(double d) { return PyValue::from_float(d); }
PyValue i(int64_t n) { return PyValue::from_int(n); }
PyValue s(const char* t) { return PyValue::new_str(t); }
PyValue floats(std::vector<double> xs) { return PyValue::new_float_list(xs); }

// Makes an argument through mp_mpf, so the result depends on the working precision at the time of
// the call: a Float at 53 bits, an Mpf above. Set mp_prec before calling it. Text that mp_mpf
// rejects is recorded as a test failure.
PyValue mpf_text(const char* text) {
  PyResult r = mp_mpf(PyValue::new_str(text));
  EXPECT_TRUE(r.has_value()) << text;
  return std::move(*r);
}

// Turns a result into a double, whether it came back as a Float or an Mpf. An error records a
// failure with its message and yields NaN, which no expected value equals.
double as_f64(const PyResult& r) {
  EXPECT_TRUE(r.has_value()) << (r.has_value() ? "" : r.error().message);
  if (!r.has_value()) return NAN;
  if (r->is(py::Tag::Float)) return r->as_float();
  EXPECT_TRUE(r->is(py::Tag::Mpf));
  return mpf_to_f64(mpf_of(*r));
}

// With the default empty message, err(kind) stands for an error of that kind whose message is
// empty, as for the ZeroDivision and Overflow cases below.
PyErr err(PyErrKind kind, std::string message = {}) { return PyErr{kind, std::move(message)}; }

// Each row holds a function, a precision, the decimal argument, and mpmath's result at that
// precision as a signed hexadecimal integer mantissa and a binary exponent; the value is mantissa
// × 2^exponent. Precisions are 100, 200, 300 and 1100 bits. The arguments are small, negative,
// large and tiny. sqrt(12.25) = 3.5 is stored as 7 × 2^-1 at every precision.
TEST_F(MpmathModuleTest, ElementaryFunctionsAtExtendedPrecisionMatchMpmath) {
  struct Case {
    const char* name;
    uint64_t prec;
    const char *arg, *man;
    int64_t exp;
  };
  // clang-format off
  const Case cases[] = {
{"exp", 100, "0.5", "d3094c70f034de4b96ff7d5b7", -99},
{"exp", 100, "-3.7", "19511fc6871044e48337717c1", -102},
{"exp", 100, "12.25", "cc15527cd7647e5fd8d867b35", -82},
{"exp", 100, "1e-10", "400000001b7cdfd9dda4e2fb", -94},
{"exp", 100, "700.5", "c312e3ea7ab613991e0628183", 911},
{"sin", 100, "0.5", "f57743a2582f7f43b25e1b27f", -101},
{"sin", 100, "-3.7", "10f46aec2e1b3f4b44e92a42b", -97},
{"sin", 100, "12.25", "-4fa5849ecbeb2141d23a1ff59", -100},
{"sin", 100, "1e-10", "36f9bfb3af7b756fabac2003b", -131},
{"sin", 100, "700.5", "99c94fb2238e11a19cc0d9337", -103},
{"cos", 100, "0.5", "e0a94032dbea7cedbddd9da3", -96},
{"cos", 100, "-3.7", "-3647455afbb2701a1c521b9f5", -98},
{"cos", 100, "12.25", "1e69701f67477a30953e5df99", -97},
{"cos", 100, "1e-10", "ffffffffffffffffe8635ef37", -100},
{"cos", 100, "700.5", "-ff46f8a30b5e0538d518c4b6b", -100},
{"log", 100, "0.5", "-162e42fefa39ef35793c7673", -93},
{"log", 100, "12.25", "a05a8975a9eafdcd9658719b9", -98},
{"log", 100, "1e-10", "-5c1a78aa8aa96b8e527645db3", -94},
{"sqrt", 100, "0.5", "b504f333f9de6484597d89b37", -100},
{"sqrt", 100, "12.25", "7", -1},
{"sqrt", 100, "1e-10", "a7c5ac471b4784230fcf80dc3", -116},
{"atan", 100, "0.5", "3b58ce0ac3769ed15bf9117b3", -99},
{"atan", 100, "-3.7", "-a7464a6dfaa724ee6e195dae3", -99},
{"atan", 100, "12.25", "bea2d55ce33194e26bde81a9", -95},
{"atan", 100, "1e-10", "6df37f675ef6eadf53f6de079", -132},
{"tan", 100, "0.5", "22f69eb7e68e94862f2c900f1", -98},
{"tan", 100, "-3.7", "-9fee81bed1aa8c5ea537061e1", -100},
{"tan", 100, "12.25", "-a79c8d17b2ce8b356e1fe43d5", -101},
{"tan", 100, "1e-10", "6df37f675ef6eadf617c6606d", -132},
{"sinh", 100, "0.5", "8566807f31dcb651abc4abb0d", -100},
{"sinh", 100, "-3.7", "-286c2e41ec373b9149db53755", -93},
{"sinh", 100, "12.25", "660aa93e61a941a91c30aa271", -82},
{"sinh", 100, "1e-10", "6df37f675ef6eadf5e1b0407", -128},
{"tanh", 100, "0.5", "ec9a9ebab4579b28947710e33", -101},
{"tanh", 100, "-3.7", "-ffafee4a42445ce8b2b3849cd", -100},
{"tanh", 100, "12.25", "ffffffffcda5f052223f1f74d", -100},
{"tanh", 100, "1e-10", "6df37f675ef6eadf53f6de079", -132},
{"asin", 100, "0.5", "860a91c16b9b2c232dd99707b", -100},
{"asin", 100, "1e-10", "6df37f675ef6eadf5e1b0407", -128},
{"cot", 100, "0.5", "7526b5f91f028a9344193ddfd", -98},
{"cot", 100, "-3.7", "-cce3336a403620a25ce0530c1", -99},
{"cot", 100, "12.25", "-c37feb005f7ef2c420f05f36f", -98},
{"cot", 100, "1e-10", "9502f8fffffffffff6d6600cb", -66},
{"exp", 200, "0.5", "6984a638781a6f25cb7fbeadb7ccfe6c7d947c5b04c2d1d671", -198},
{"exp", 200, "-3.7", "ca88fe343882272419bb8be0883b88592df01395129c038f13", -205},
{"exp", 200, "12.25", "660aa93e6bb23f2fec6c33d9a9f594360c35641f75406218f5", -181},
{"exp", 200, "1e-10", "400000001b7cdfd9dda4e2fafc1749d9142d5baa17506e35c7", -198},
{"exp", 200, "700.5", "c312e3ea7ab613991e06281832e0a2fab1345ed84c5c7908af", 811},
{"sin", 200, "0.5", "7abba1d12c17bfa1d92f0d93f60ded9992f45b4fcaf13cd58b", -200},
{"sin", 200, "-3.7", "87a3576170d9fa5a274952157abf65d35497d5337ac9b9cddd", -200},
{"sin", 200, "12.25", "-4fa5849ecbeb2141d23a1ff58c376acc955910d8b92b26018f", -200},
{"sin", 200, "1e-10", "6df37f675ef6eadf575840075b4e614c8f36b6bfae1c8124bd", -232},
{"sin", 200, "700.5", "133929f64471c23433981b266d473bc48d142387406db8616d", -200},
{"cos", 200, "0.5", "e0a94032dbea7cedbddd9da2fafad98556566b3a89f43eabd7", -200},
{"cos", 200, "-3.7", "-d91d156beec9c06871486e7d4d8c7cc88f2426b048f7c36afb", -200},
{"cos", 200, "12.25", "f34b80fb3a3bd184a9f2efcc87e674b2c925640c199f278d1b", -200},
{"cos", 200, "1e-10", "7ffffffffffffffff431af79b6deee51579f2a09497d1a48ab", -199},
{"cos", 200, "700.5", "-ff46f8a30b5e0538d518c4b6acb8b60d8f838ef331f79e0eb", -196},
{"log", 200, "0.5", "-58b90bfbe8e7bcd5e4f1d9cc01f97b57a079a193394c5b16c5", -199},
{"log", 200, "12.25", "502d44bad4f57ee6cb2c38cdc88a3a65c2d0a2cf7700e27349", -197},
{"log", 200, "1e-10", "-b834f1551552d71ca4ec8bb66387ccb31b33e83850f5775225", -195},
{"sqrt", 200, "0.5", "b504f333f9de6484597d89b3754abe9f1d6f60ba893ba84ced", -200},
{"sqrt", 200, "12.25", "7", -1},
{"sqrt", 200, "1e-10", "53e2d6238da3c21187e7c06e19b90ea9e6eeb702602c9081c3", -215},
{"atan", 200, "0.5", "ed63382b0dda7b456fe445ecbc3a8d036e141587261cdf00e3", -201},
{"atan", 200, "-3.7", "-14e8c94dbf54e49dcdc32bb5c56929c9de5ec227fd38965257", -196},
{"atan", 200, "12.25", "bea2d55ce33194e26bde81a8f9b675e169a672ddd30f7fcf2f", -199},
{"atan", 200, "1e-10", "36f9bfb3af7b756fa9fb6f03c4ac4e05c39ec19a670a528409", -231},
{"tan", 200, "0.5", "8bda7adf9a3a5218bcb2403c412226645333bf517bd5f9be41", -200},
{"tan", 200, "-3.7", "-13fdd037da35518bd4a6e0c3c0844403896f57d670a81837dd", -197},
{"tan", 200, "12.25", "-29e72345ecb3a2cd5b87f90f54bedd9822ccbe9ec64b36e259", -199},
{"tan", 200, "1e-10", "6df37f675ef6eadf617c6606d12fb10fa9c0c8e0740431c94d", -232},
{"sinh", 200, "0.5", "8566807f31dcb651abc4abb0d7331125098518f0a1119e4efb", -200},
{"sinh", 200, "-3.7", "-286c2e41ec373b9149db53754cff63efb78e748860d80068d3", -193},
{"sinh", 200, "12.25", "cc15527cc35283523861544e199774675207f6d32cdb7936f5", -183},
{"sinh", 200, "1e-10", "36f9bfb3af7b756faf0d82037f9cf5e7504c23725fea85f54f", -231},
{"tanh", 200, "0.5", "ec9a9ebab4579b28947710e32d8469d3e64caf416fad34825b", -201},
{"tanh", 200, "-3.7", "-7fd7f72521222e745959c24e6a4f460fcf82471dca46957227", -199},
{"tanh", 200, "12.25", "7fffffffe6d2f829111f8fba686de2f8dc03ee0b72db14b889", -199},
{"tanh", 200, "1e-10", "dbe6fecebdedd5bea7edbc0f12b138170dfb512ca126387b15", -233},
{"asin", 200, "0.5", "860a91c16b9b2c232dd99707ab3d688b70ac3405b19a884d57", -200},
{"asin", 200, "1e-10", "dbe6fecebdedd5bebc36080dfe73d79d41b043067aad296a4b", -233},
{"cot", 200, "0.5", "3a935afc8f814549a20c9eefe89f005778bbd4a9d60b6b5021", -197},
{"cot", 200, "-3.7", "-667199b5201b10512e702986123ced5cdc18c15b622646d2b9", -198},
{"cot", 200, "12.25", "-61bff5802fbf796210782f9b765fdfa48fd772152d9354ef27", -197},
{"cot", 200, "1e-10", "2540be3ffffffffffdb598032e0585c6036a41241e5fbb6b71", -164},
{"exp", 300, "0.5", "d3094c70f034de4b96ff7d5b6f99fcd8fb28f8b60985a3ace225fe4831b3f966177ab93cd49", -299},
{"exp", 300, "-3.7", "65447f1a1c4113920cddc5f0441dc42c96f809ca894e01c789f6a94871c1ab85e24e29b29f7", -304},
{"exp", 300, "12.25", "cc15527cd7647e5fd8d867b353eb286c186ac83eea80c431ea094a085ffe15155212a1f1b91", -282},
{"exp", 300, "1e-10", "400000001b7cdfd9dda4e2fafc1749d9142d5baa17506e35c7118d68a35d95f3935fdb00aa9", -298},
{"exp", 300, "700.5", "618971f53d5b09cc8f03140c1970517d589a2f6c262e3c8457aafd6827bbb232dc7bbb6b4b", 716},
{"sin", 300, "0.5", "3d5dd0e8960bdfd0ec9786c9fb06f6ccc97a2da7e5789e6ac5981b49e9506da3ed9ad7451d5", -299},
{"sin", 300, "-3.7", "87a3576170d9fa5a274952157abf65d35497d5337ac9b9cddbf9dc20ba22de1d63c0564a2c1", -300},
{"sin", 300, "12.25", "-27d2c24f65f590a0e91d0ffac61bb5664aac886c5c959300c79d1039ab5eb87f3f2247deec7", -299},
{"sin", 300, "1e-10", "6df37f675ef6eadf575840075b4e614c8f36b6bfae1c8124bcdb62dcfeadc9546409ce54b27", -332},
{"sin", 300, "700.5", "267253ec88e384686730364cda8e77891a28470e80db70c2da1531d003ff03211b2aac632f3", -301},
{"cos", 300, "0.5", "e0a94032dbea7cedbddd9da2fafad98556566b3a89f43eabd72350af3e8b19e801204d8fe2f", -300},
{"cos", 300, "-3.7", "-1b23a2ad7dd9380d0e290dcfa9b18f9911e484d6091ef86d5f744e836f8127573f779bc541f", -297},
{"cos", 300, "12.25", "79a5c07d9d1de8c254f977e643f33a596492b2060ccf93c68d7bcdcba9e1310b62d24fd9805", -299},
{"cos", 300, "1e-10", "ffffffffffffffffe8635ef36dbddca2af3e541292fa349156685b2dca12bbb4f0bdb0244d5", -300},
{"cos", 300, "700.5", "-ff46f8a30b5e0538d518c4b6acb8b60d8f838ef331f79e0eafa3428a108fa7300aec051841b", -300},
{"log", 300, "0.5", "-b17217f7d1cf79abc9e3b39803f2f6af40f343267298b62d8a0d175b8baafa2be7b876206df", -300},
{"log", 300, "12.25", "502d44bad4f57ee6cb2c38cdc88a3a65c2d0a2cf7700e27349160cd879d2f203958a41d0865", -297},
{"log", 300, "1e-10", "-b834f1551552d71ca4ec8bb66387ccb31b33e83850f5775224b7a622826c38cf3bbac38d9e1", -295},
{"sqrt", 300, "0.5", "2d413cccfe779921165f626cdd52afa7c75bd82ea24eea133b45eb2160cce64552bf20c10eb", -298},
{"sqrt", 300, "12.25", "7", -1},
{"sqrt", 300, "1e-10", "14f8b588e368f08461f9f01b866e43aa79bbadc0980b242070b8cfbfc6540cc78e9f6a93f29", -313},
{"atan", 300, "0.5", "ed63382b0dda7b456fe445ecbc3a8d036e141587261cdf00e2cf16e6e9624709fa9c5917893", -301},
{"atan", 300, "-3.7", "-a7464a6dfaa724ee6e195dae2b494e4ef2f6113fe9c4b292b78605e14c74c5d12f1f0ef8e9d", -299},
{"atan", 300, "12.25", "bea2d55ce33194e26bde81a8f9b675e169a672ddd30f7fcf2e9162cb82d385cbfc94fe19f57", -299},
{"atan", 300, "1e-10", "1b7cdfd9d7bdbab7d4fdb781e2562702e1cf60cd33852942048a0bd10520465a0143609ff91", -330},
{"tan", 300, "0.5", "45ed3d6fcd1d290c5e59201e209113322999dfa8bdeafcdf20521a5870b2d10726f34a341db", -299},
{"tan", 300, "-3.7", "-4ff740df68d5462f529b830f0211100e25bd5f59c2a060df737969ace86656c741102b60e1b", -299},
{"tan", 300, "12.25", "-a79c8d17b2ce8b356e1fe43d52fb76608b32fa7b192cdb896461fd460685416c4a2c77620d7", -301},
{"tan", 300, "1e-10", "36f9bfb3af7b756fb0be33036897d887d4e064703a0218e4a65f03721cee1cfa32595f9306b", -331},
{"sinh", 300, "0.5", "8566807f31dcb651abc4abb0d7331125098518f0a1119e4efb00899c013357d9dad851b4bb1", -300},
{"sinh", 300, "-3.7", "-286c2e41ec373b9149db53754cff63efb78e748860d80068d2c321ee216988eb458dec2c29b", -293},
{"sinh", 300, "12.25", "cc15527cc35283523861544e199774675207f6d32cdb7936f5162b8f34ff3a928a1d42dbcb5", -283},
{"sinh", 300, "1e-10", "6df37f675ef6eadf5e1b0406ff39ebcea09846e4bfd50bea9de4c158774342324d133ae9381", -332},
{"tanh", 300, "0.5", "3b26a7aead15e6ca251dc438cb611a74f9932bd05beb4d2096ce5fd02d892eebe3361618a49", -299},
{"tanh", 300, "-3.7", "-3febfb929091173a2cace1273527a307e7c1238ee5234ab913743523a1f1f257b60bc5a45bf", -298},
{"tanh", 300, "12.25", "7fffffffe6d2f829111f8fba686de2f8dc03ee0b72db14b888ecb9c246800de8e0ddc3983dd", -299},
{"tanh", 300, "1e-10", "dbe6fecebdedd5bea7edbc0f12b138170dfb512ca126387b1530b76f83487dad196ce6afbdf", -333},
{"asin", 300, "0.5", "10c152382d73658465bb32e0f567ad116e158680b6335109aad64fe32f96f7983170d60a213", -297},
{"asin", 300, "1e-10", "dbe6fecebdedd5bebc36080dfe73d79d41b043067aad296a4b184776a01c67a35543474d2f9", -333},
{"cot", 300, "0.5", "ea4d6bf23e05152688327bbfa27c015de2ef52a7582dad4083b25613e153596aebeb9b5221", -295},
{"cot", 300, "-3.7", "-cce3336a403620a25ce0530c2479dab9b83182b6c44c8da5738e1333c77ec45cd910f79518d", -299},
{"cot", 300, "12.25", "-c37feb005f7ef2c420f05f36ecbfbf491faee42a5b26a9de4e07fc75905c8f8c85c30239f13", -298},
{"cot", 300, "1e-10", "4a817c7ffffffffffb6b30065c0b0b8c06d482483cbf76d6e20f3873cd3c2491d67c199aff3", -265},
{"exp", 1100, "0.5", "34c2531c3c0d3792e5bfdf56dbe67f363eca3e2d826168eb38897f920c6cfe5985deae4f352245c427cddb7ef2e2b322e93dab319ecc3e476b866ea0056c4bd27e800e75dfbc7b670f9f26686603a4de01b69ef3267e430b7a513a23a89f8fe9b52ac9ac02215ffb313a94103c1cfa5cce126e05684bf7c9e90fed6faa3d9ce8721e7dc45270443e27", -1093},
{"exp", 1100, "-3.7", "65447f1a1c4113920cddc5f0441dc42c96f809ca894e01c789f6a94871c1ab85e24e29b29f7390b3574944ce770728a8dca5dce9bad36cc284556155ad1f64f02347ac0c4f7cdb7ba0da63fe957d5825e429302e50f7e09556d855d1904ad36cd58c5bf6285395bbf725a77bc2ddb0b093fc12d59e50f3a80a67b3b0891a3c6ea6cedfb2a76e1087ef", -1100},
{"exp", 1100, "12.25", "1982aa4f9aec8fcbfb1b0cf66a7d650d830d5907dd5018863d4129410bffc2a2aa42543e372286b8bccd7fd3420e5df2756c1d055e317f8a397dc6f5bc184f107537f9cb8552901647dfb9b11e7ba3c81746f0c1e7e5757ada980845ab74fe1aeeacb4cf2b9d8869d349e74ce20c11ba1f23fd17f17b6284d293c8e29b71b559148534ac472182ffa19", -1079},
{"exp", 1100, "1e-10", "400000001b7cdfd9dda4e2fafc1749d9142d5baa17506e35c7118d68a35d95f3935fdb00aa9109ecf7c837221ec09506ca39542444e49b886c27a3a98bc0e5c171bac0b0944094c879746a41375d4f2907fc178fe803db2f0644ccaf68c18106076002ef51bdcd0a6f067994ce0fde2ffa973edfa6d88ff27977ac7d7f2fccbfdac4cfe7163f1ef8f69", -1098},
{"exp", 1100, "700.5", "c312e3ea7ab613991e06281832e0a2fab1345ed84c5c7908af55fad04f776465b8f776d696006a240abde2b7a13fe84d450458bf0b65eaf1cc6b6601df5d87d9a058d2e3cb5d87e06aef48522d048bc587c21ed6da0964665490c516041f1f9878b18479aa849c60a8d4c86b61eee156a9e4697810c2e69b082a879c81283e3f8c1d5a729a3228f1c3f", -89},
{"sin", 1100, "0.5", "f57743a2582f7f43b25e1b27ec1bdb3325e8b69f95e279ab16606d27a541b68fb66b5d147539f6eab9fd1d325d77ed981a08cf701eac46dda52c533bd11d6f9fc784481145e8e2f0e63e17a952bca6cf84dcd61dbd6acc55c8aee1b7080822ea61ca88600a90023ece3883d5246309be9d16fedf8bfbcecaba30c2779ca21d07ebd59459ff198d88fdf", -1101},
{"sin", 1100, "-3.7", "43d1abb0b86cfd2d13a4a90abd5fb2e9aa4bea99bd64dce6edfcee105d116f0eb1e02b2516009c162d1bf3336a0ac1e917b300826a3925107bb0b727804e05805ef452720d56b99202b49d710a9dbbc649cd81f6e2818bc12f85126d99effcec8f620807c473ddac22e94dff4d64624227d605b8e9d2a1a8cc02fab3c72c3460cb669383fa699def227", -1099},
{"sin", 1100, "12.25", "-4fa5849ecbeb2141d23a1ff58c376acc955910d8b92b26018f3a207356bd70fe7e448fbdd8e20700ca1f500673816e3f7eef2c437886b4f9a25868c0f8f727bdba63b7746dd743b3cdbecc1d5e1760a926034477345a27b010d6d675f304d9bb80e3a2eba996e08e14f56c3f64f337e096d216b9c5f64658c8b5830b1e2ac611633620ab273333c07dd", -1100},
{"sin", 1100, "1e-10", "6df37f675ef6eadf575840075b4e614c8f36b6bfae1c8124bcdb62dcfeadc9546409ce54b26efc12413a37d3fa2e263061be2b4e3c3acd0bcac4e334bac2900c5e75eef13251462fbf71abb747adbb3689b92709e99a710d7c4df653e835201a517f72ecac41a053121125a6a7c2922d0a94a0e5ee5c32edbff8818625ef9d143e08298a73fbcdd860b", -1132},
{"sin", 1100, "700.5", "99c94fb2238e11a19cc0d9336a39de2468a11c3a036dc30b6854c7400ffc0c846caab18cbcbea22606778a2f7e9c2bd56393db8ce8d51eab82eba4498165850ca5aae1a92989c13d31c666c77629f4c7288ea20dc36c9b4427075d939f20a4860ed17a6a3cfdca089119109bd1fa56b042dd3a259e9f68ab6f6b23d72907343d5820169a4572f4ef437", -1103},
{"cos", 1100, "0.5", "7054a0196df53e76deeeced17d7d6cc2ab2b359d44fa1f55eb91a8579f458cf4009026c7f177f03bfc003cc8456f9476802d58af7d19f317b9512f2de29e66dfc4295761de8b94ffdaddddecb07e16e3615f39f26b69200490d099431b672e2522ecbdc988722328a4b5c03ee3b6adc5678a6d53fa29179b4902e4127bf0dca6979a350a40381d5b6bb", -1099},
{"cos", 1100, "-3.7", "-6c8e8ab5f764e03438a4373ea6c63e6447921358247be1b57dd13a0dbe049d5cfdde6f1507c2444cffaadd122efa02f0f01ffffec56f67ab8739ce7ca92633078816b92ba43f38deeedeea178beb29ce855f4cd37c6a78224361eac49c8eddd54aadb36e808e87cd761481fc603fe6a040734e7e23e56c46899ba1869779fd1440df3c9a7a89e8b8b7d", -1099},
{"cos", 1100, "12.25", "79a5c07d9d1de8c254f977e643f33a596492b2060ccf93c68d7bcdcba9e1310b62d24fd9805374833b1b76f36ea71de8a6bfe88aed9cb90f309ccd9c87a9e30787e9bccfc304960bbc8904955346b07045beec0755bbca2bdcef3af293c6c51decf367748845cec58b2ced8026cfd7f7120829c12d95934fc2a350e0dd4f207a3d5b08b0eb31e832043", -1099},
{"cos", 1100, "1e-10", "ffffffffffffffffe8635ef36dbddca2af3e541292fa349156685b2dca12bbb4f0bdb0244d4ec4abedc9069a8658f72d574a95fb3a5583c021d74b094a6764b761e5e36390ebed604b16a26eb8205e2a1af2a1eca7a811e6c0de2452e91826beb2b3ae1e40bdab9149a40c59ba44c4bcf690e2fe9e61b9610df7db5d84328fa3ddd5b95ce4ba62dcd1b", -1100},
{"cos", 1100, "700.5", "-ff46f8a30b5e0538d518c4b6acb8b60d8f838ef331f79e0eafa3428a108fa7300aec051841ae8e49045ecf74c7c94ee0a846b53cd7299f468e01dfbaac191dd27ffe28dae63dd1e4df1226864fe902372203fc78f58fe90f3e968ba326ce5b79e32d0476c971783632d31dfc8a6c0f77733d072f0882a83c000a0356d94bd69e952fedbf4ab6eadaa19", -1100},
{"log", 1100, "0.5", "-b17217f7d1cf79abc9e3b39803f2f6af40f343267298b62d8a0d175b8baafa2be7b876206debac98559552fb4afa1b10ed2eae35c138214427573b291169b8253e96ca16224ae8c51acbda11317c387eb9ea9bc3b136603b256fa0ec7657f74b72ce87b19d6548caf5dfa6bd38303248655fa1872f20e3a2da2d97c50f3fd5c607f4ca11fb5bfb90611", -1100},
{"log", 1100, "12.25", "2816a25d6a7abf7365961c66e4451d32e1685167bb807139a48b066c3ce97901cac520e8432890550781c30b4534cb743d5da89053c883226ed7ab7b474a20b47984ddeded501c7a7cdaf5929ab04ab42002181589d12121bfc30b10e3b89d9df67080f0be8fb4e92a12b43fb0a2f1d9eee520a4e30706b714991c10849d01070a7c4f561d3a9e169c5", -1096},
{"log", 1100, "1e-10", "-b834f1551552d71ca4ec8bb66387ccb31b33e83850f5775224b7a622826c38cf3bbac38d9e121473ff8cfeb03776d0c2377aad1e514edb91ba7356a5039e5c8c163836cb2d2fb56613f150749d0e3e7aeb40825c5d60b8b8e5ba2a1c46a039aabd01a031ec3864a6f23804309596c36331cadc6dcb695a9318464ef237c763e25ad973bd5889aa3ec41", -1095},
{"sqrt", 1100, "0.5", "b504f333f9de6484597d89b3754abe9f1d6f60ba893ba84ced17ac85833399154afc83043ab8a2c3a8b1fe6fdc83db390f74a85e439c7b4a780487363dfa2768d2202e8742af1f4e53059c6011bc337bcab1bc911688458a460abc722f7c4e33c6d5a8a38bb7e9dccb2a634331f3c84df52f120f836e582eeaa4a0899040ca4a81394ab6d8fd0efdf4d", -1100},
{"sqrt", 1100, "12.25", "7", -1},
{"sqrt", 1100, "1e-10", "a7c5ac471b4784230fcf80dc33721d53cddd6e04c059210385c67dfe32a0663c74fb549f94855da272862f5989df1172ef0ae536501e2584f4c6e6d9be4cd74927913e81450efdc9c4da9003eea209aaa3ad18d25edd052934acaff6d330941c8216c61522a6f3f52fc2656abde3fbbd7b2031ceaf251c193b3a68b19a415f45e0b4e11dbca9691a75d", -1116},
{"atan", 1100, "0.5", "3b58ce0ac3769ed15bf9117b2f0ea340db850561c98737c038b3c5b9ba5891c27ea71645e24ad45b21f204be31a91860b3b87a03bf4f0004f5b6178da188a36f5e44d1d4d06ca6d95baffa80821b32c1d4cdb74241da5d4e37f49b16f8551de4705a27b0d2f5ef96fbebae2c6ffb81534f0da9ac1002f615bc34d909a8eebda9c65b3dee84b1a4978cd", -1099},
{"atan", 1100, "-3.7", "-53a32536fd539277370caed715a4a727797b089ff4e259495bc302f0a63a62e8978f877c74e698a14d69fcfb71803cb47ef92ad6801c75e97237d21b8bd818700b5948c5a649e41d5eddf40333057f731f05c36ab08747ddc227e110e3cf1bb1d23bb95679b2b62a6ccb8a66bfc11f2d9bebc295beebe8725198c2c0d09980d8349e3b4a9b44415f467", -1098},
{"atan", 1100, "12.25", "bea2d55ce33194e26bde81a8f9b675e169a672ddd30f7fcf2e9162cb82d385cbfc94fe19f57786df4afbfbb9728e0479cdcb04f83033441eb2dc9d198da32c09983bd08bc015e80682edb1abb0691fba341ee3cdbd24ff179315b7f5b1687a7a212e53a0b76843d2e3a42ec07559b29d6cdb8a94307d8aea04af24d58d74ece6e645c9b8539541e60f1", -1099},
{"atan", 1100, "1e-10", "dbe6fecebdedd5bea7edbc0f12b138170e7b06699c294a1024505e88290232d00a1b04ffc87f4a6bfe343e657b0208446245647f7faafd8793387c58b71dcf245f5c83976a13838cfec54151245ec4e7bb3b81122e29e3041c222782391af39aea205fc6eba4c057d0b44f6e762c2d94930ace8df3a7605afa0f3a10859032f763e95b836d382843771", -1133},
{"tan", 1100, "0.5", "45ed3d6fcd1d290c5e59201e209113322999dfa8bdeafcdf20521a5870b2d10726f34a341dad6c0fbcdec2770a2ab0ac7088a4b91ae74ddb33f380f6dd0333305bdc3e85bde7b22ca438160234da79a36c96b6aa6f1e2dc9e0e0f5eb1a47725f03d29ef8511f93b763b167f9fa76b02e4733e25d01e14eec3dda1bbc279b8b2caf74318f41b67c120d5", -1099},
{"tan", 1100, "-3.7", "-9fee81bed1aa8c5ea537061e0422201c4b7abeb38540c1bee6f2d359d0ccad8e822056c1c3529d95118c5a567bcdadc83041015db96ead368364ae73f804089aaf9dc1846b0010137e27698a19003249b02f54fda2b8807195df4f3f36601f87af0b557b73dbd318b9f1fab7be3ce4b1b799812f95580d9d3a5021e19d58f771816dc0edc841bba209d", -1100},
{"tan", 1100, "12.25", "-29e72345ecb3a2cd5b87f90f54bedd9822ccbe9ec64b36e259187f5181a1505b128b1dd8835cad53876c73dbebf2f768146001b609925ce7fe5ac0f912cf95c6e4a4b70c22f1da7a7bec50c2ffc5c816c206b21fe9ed02419a06210badac154bf94bcc1815d4cf3745b93343230aa65738f0ad584ebe78e45d85490c2f9d2b93492b6b3f67108f8a2ff", -1099},
{"tan", 1100, "1e-10", "36f9bfb3af7b756fb0be33036897d887d4e064703a0218e4a65f03721cee1cfa32595f9306af49ca1418a8f496c81b728547460a976fab647d47b9fb8656c212efe755425f12e1082c70465d9712fd63f80bee26b831197058ea6f7d263b3f79d93a574b564277a652ebce9e734bce9492e9ee010f1e8b3f20aba88d7c77f5e6c5398589b575015c143", -1131},
{"sinh", 1100, "0.5", "42b3403f98ee5b28d5e255d86b99889284c28c785088cf277d8044ce0099abeced6c28da5d8a225c2b41cc9489bc659a8fada863162dc7444e9f64de949a34185f36245620e78c77d84495682157cb0191b64f63e0bff7ddf70adde309b7febe1bf5c87f150b3aebd72b736dbec0a2f0d4198ce4ca3201eec2fb9abf2806fb25c8d5570771772be363d", -1099},
{"sinh", 1100, "-3.7", "-50d85c83d86e772293b6a6ea99fec7df6f1ce910c1b000d1a58643dc42d311d68b1bd858535fd9ba7c3b9d900902821f2cd28159fc230163e26904d3982a8a62672b2677c9653dde66c6baaef1eea76bcb0f234ca6644154c028cf0d20ef8911518cf087dc0fc026a1c340a294f979ed5a21f1610f573eb22208ae0c76f9b9c6f0a658c51c2f3a3a993", -1094},
{"sinh", 1100, "12.25", "cc15527cc35283523861544e199774675207f6d32cdb7936f5162b8f34ff3a928a1d42dbcb50f979b0a5ab547c6ec8e5f8b6487cc2c1ae01023b29a4f452c02f3e9d590a8ca8bbc3543562d72a1424e4d7b6a0c3c64f108cf800419302a541382d67160312dfb5d149fa9e911f7f468c6fe543ea388d3cf9388fe51570b5a384768f8ad3d8932170fdf", -1083},
{"sinh", 1100, "1e-10", "6df37f675ef6eadf5e1b0406ff39ebcea09846e4bfd50bea9de4c158774342324d133ae9380a2fda9b28f4c563e078e639d70da5cc59d1ea098228fcc8ca929c944bb71eb58ccc9e0f45b15a32c7ede20777222aee561d6c9f7396d18bda27f76c56c5485fa60b95b25f41bdd3101874d718070cc837700a4019396390b932eb46ef252130dcb50e89d", -1132},
{"tanh", 1100, "0.5", "3b26a7aead15e6ca251dc438cb611a74f9932bd05beb4d2096ce5fd02d892eebe3361618a48fd04385cce45fb1a2d8c9b8fd165d800bb79ec0c5e7fc129656661ce4f14162b1d66db5c60648950d69f60c2df1137e16a97050b890dbf4c2052a4d5c4f0010c312542531b4ca221877d3d0a776c17b2f7cf03deff77253f5819d3917acc08d3af69377f", -1099},
{"tanh", 1100, "-3.7", "-ffafee4a42445ce8b2b3849cd49e8c1f9f048e3b948d2ae44dd0d48e87c7c95ed82f16916fbee302c084087b7e00f45725cfa8d4bfcd06d3b2b2c976161f88aa521cecdd8fd4b7f52e6fcd4298a43794b8b58ce518680c3fd9b9ff5aaa733dee964a8e43348ff2f3e2065f536fdc0503d805551826dad02db011504476062103c006171c299366cc4af", -1100},
{"tanh", 1100, "12.25", "ffffffffcda5f052223f1f74d0dbc5f1b807dc16e5b6297111d973848d001bd1c1bb87307b9fcaf4d91cfdc1abac514dc45330b2cc92c793ddd4fe0887f156b6d6a81b22e309d0582b5d8f60243cc88cdaa2baa3de239ef1bc4a7f2060339a6459e929f2e706609b13e282f738d7f4fd41a8483e53f6dbbd7a2b59a9e0c361347d0d9f83f8c7641f72b", -1100},
{"tanh", 1100, "1e-10", "36f9bfb3af7b756fa9fb6f03c4ac4e05c37ed44b28498e1ec54c2ddbe0d21f6b465b39abef7979119138eebccfbc18315b22b41101430d6afcc308974171be4050d13fbbb0758ca6f5f475c23d26eb81bad7a7afcf1b7584bc68c485e95a41f64e0d29c2f3e9655854253816e32c5eef8bd736ab60116993d6fe06a8d34cf034bfa14ad0c2cf3a1e4d", -1127},
{"asin", 1100, "0.5", "2182a4705ae6cb08cb7665c1eacf5a22dc2b0d016c66a21355ac9fc65f2def3062e1ac14425e00cfa7ee2ef34cdf0b2f32b1d712530fd8b3e2a588e792384b0ba61648e91065152128b7607c465ea791d7553a1e7e011ea7a7b411ff39c19a9b9d1a8602ea0c85510c316662fcd0b9dfa0556a1ec5909fd64424615e5a0e4def1183b546d4db77e5409", -1098},
{"asin", 1100, "1e-10", "dbe6fecebdedd5bebc36080dfe73d79d41b043067aad296a4b184776a01c67a35543474d2f90c87b286d5d60987f3187ee6a40f89b1ee22f6dc0f52388ec811998146d25ad3d5c62f3f9db6c939dd1dea9d8ff523e762c59e014097cf7bb3d4bcbdedbba956ae18c2e52d60cbf537709e96a420c5cd0b1d496b134e50206e8d61a3024b16c06ed941e9", -1133},
{"cot", 1100, "0.5", "1d49ad7e47c0a2a4d1064f77f44f802bbc5dea54eb05b5a810764ac27c2a6b2d5d7d736a441fd0fe25fee6c46dc53239f7a80f1dc225d1d470e5fedc23fbaefabe90829fa3e625be6f729acf0b54d678dd7f86647f94be45a3c39f5792d37b3d251688078113f488c4e4a53597dce5aa755c21d0a0cf6190c7ab1cadf9e123460595ec709ecb83ba33d", -1096},
{"cot", 1100, "-3.7", "-3338ccda900d8828973814c3091e76ae6e0c60adb11323695ce384ccf1dfb11736443de5463b322a1b28341aaabdc22abaeafe0ccf8c7f10ea92fd316a36adad81af2b4819d0f17421da380453fee7af085a04a86a0a4880eb212d17f7bc4e2d9986306505a9df3bbb11f264871d9d93cd56dc5e30d6c557f425f3237bdac06c9ebb4d93231b1a2c71d", -1097},
{"cot", 1100, "12.25", "-30dffac017dfbcb1083c17cdbb2fefd247ebb90a96c9aa779381ff1d641723e32170c08e7c4b71e2e63feb7e50eb945242ffbc5f3ec813a408bb0d3d963baa64956307c1192e7ac8a0a385c77bb683a19063d9f864ca7057de34eca594aed5df075c55eded697382cc5a5649210b6df82ebe420ec521cad5ca02b66b7440f0fe2f32dbe0bf9e3b5eee3", -1096},
{"cot", 1100, "1e-10", "9502f8fffffffffff6d6600cb81617180da90490797eedadc41e70e79a784923acf83335fe6000977eebe600c2b7e338cbce0d23fe2486d638368cce7de03027a8fa166386f1ba4b04e86a7bc47bc0f5a2eab388d862419e00cd00742eb2897e8f802ae554787540d0bf45734294e971a1d2e4ac2f66fe00d6dd9210e262d081cb3396eb92e57b19f51", -1066},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "(" + c.arg + ") at " + std::to_string(c.prec) + " bits");
    // The precision is set before mpf_text builds the argument, so the argument itself is rounded
    // to c.prec bits.
    py::py_context().mp_prec = c.prec;
    PyResult r = call(c.name, {mpf_text(c.arg)});
    ASSERT_TRUE(r.has_value()) << r.error().message;
    // Above 53 bits these functions answer with an Mpf, not a Float.
    ASSERT_TRUE(r->is(py::Tag::Mpf));
    const MpfNum& got = mpf_of(*r);
    // Within one unit in the last of the p bits of mpmath's value.
    mpz_class m(c.man, 16);
    // want gets as many bits as the mantissa has, and never fewer than 64. mpfr_set_z_2exp is then
    // exact, so the reference is mpmath's value without further rounding.
    MpfNum want(std::max<size_t>(64, mpz_sizeinbase(m.get_mpz_t(), 2)));
    mpfr_set_z_2exp(want.get(), m.get_mpz_t(), c.exp, MPFR_RNDN);
    // The difference is taken 64 bits wider than the result, so rounding in the subtraction stays
    // far below the tolerance.
    MpfNum diff(c.prec + 64);
    mpfr_sub(diff.get(), got.get(), want.get(), MPFR_RNDN);
    mpfr_abs(diff.get(), diff.get(), MPFR_RNDN);
    // mpfr_get_exp gives E with |want| in [2^(E-1), 2^E), so 2^(E - p) is one unit in the last of
    // p bits. For sqrt(12.25) = 3.5, E is 2, and at 100 bits the allowed error is 2^-98.
    EXPECT_LE(mpfr_cmp_ui_2exp(diff.get(), 1, mpfr_get_exp(want.get()) - static_cast<int64_t>(c.prec)), 0);
    // The result may carry no more significant bits than the working precision. An answer computed
    // wider must therefore be rounded before it is returned.
    EXPECT_LE(mpfr_min_prec(got.get()), static_cast<mpfr_prec_t>(c.prec));
  }
}

// Covers the edges of the multi-precision path: arguments whose answer would be complex, poles,
// functions without a multi-precision form, and arguments that send the call to the binary64 path.
TEST_F(MpmathModuleTest, MultiPrecisionPathDomainsAndFailures) {
  py::py_context().mp_prec = 100;
  // At 100 bits mpf_text gives Mpf arguments.
  const PyValue zero = mpf_text("0");
  const PyValue minus_one = mpf_text("-1");
  // log(0) is -∞, returned as an Mpf infinity, not as an error.
  PyResult r = call("log", {zero});
  ASSERT_TRUE(r->is(py::Tag::Mpf));
  EXPECT_EQ(mpf_to_f64(mpf_of(*r)), -INFINITY);
  for (const char* name : {"log", "ln", "sqrt"})
    EXPECT_EQ(call(name, {minus_one}).error(), err(PyErrKind::Unsupported, "mpc"));
  EXPECT_EQ(call("sqrt", {mpf_text("-4")}).error(), err(PyErrKind::Unsupported, "mpc"));
  EXPECT_EQ(call("asin", {mpf_text("2")}).error(), err(PyErrKind::Unsupported, "mpc"));
  // log1p(-2) needs the log of -1 and is refused like the others. log1p(-1) is the log of 0, so it
  // gives -∞, as log does.
  EXPECT_EQ(call("log1p", {mpf_text("-2")}).error(), err(PyErrKind::Unsupported, "mpc"));
  EXPECT_EQ(as_f64(call("log1p", {minus_one})), -INFINITY);
  // log10 and sinc have no multi-precision form, so an Mpf argument is refused with a message
  // naming the function.
  EXPECT_EQ(call("log10", {mpf_text("2")}).error(), err(PyErrKind::Unsupported, "mpmath.log10 at extended precision"));
  EXPECT_EQ(call("sinc", {mpf_text("2")}).error(), err(PyErrKind::Unsupported, "mpmath.sinc at extended precision"));
  // cot and csc at 0 divide by sin 0 and raise ZeroDivision with an empty message.
  EXPECT_EQ(call("cot", {zero}).error(), err(PyErrKind::ZeroDivision));
  EXPECT_EQ(call("csc", {zero}).error(), err(PyErrKind::ZeroDivision));
  // An argument as small as 10^-1300 is refused for expm1, with its own message.
  EXPECT_EQ(call("expm1", {mpf_text("1e-1300")}).error(),
            err(PyErrKind::Unsupported, "mpmath.expm1 of a tiny argument"));

  // ln is log; an int argument is converted; fabs clears the sign.
  EXPECT_TRUE(mpfr_equal_p(mpf_of(*call("ln", {i(7)})).get(), mpf_of(*call("log", {mpf_text("7")})).get()));
  EXPECT_EQ(as_f64(call("fabs", {mpf_text("-2.5")})), 2.5);
  // At 100 bits, sec(0.5) and cot(0.5) round to these doubles; as_f64 converts the Mpf to its
  // nearest binary64.
  EXPECT_EQ(as_f64(call("sec", {mpf_text("0.5")})), 1.139493927324549);
  EXPECT_EQ(as_f64(call("cot", {mpf_text("0.5")})), 1.830487721712452);

  // expm1 and log1p keep their accuracy for tiny arguments (mpmath's values at 100 bits).
  r = call("expm1", {mpf_text("1e-30")});
  ASSERT_TRUE(r->is(py::Tag::Mpf));
  // Each expected value is an integer times a power of two. It fits exactly in 128 bits, and
  // scaling by a power of two with mpfr_mul_2si adds no rounding.
  MpfNum want(128);
  mpfr_set_str(want.get(), "803469022129495137770981046171", 10, MPFR_RNDN);
  mpfr_mul_2si(want.get(), want.get(), -199, MPFR_RNDN);
  EXPECT_TRUE(mpfr_equal_p(mpf_of(*r).get(), want.get()));
  mpfr_set_str(want.get(), "306499108173177771671669390105", 10, MPFR_RNDN);
  mpfr_mul_2si(want.get(), want.get(), -181, MPFR_RNDN);
  EXPECT_TRUE(mpfr_equal_p(mpf_of(*call("log1p", {mpf_text("1e-25")})).get(), want.get()));
  // expm1(0) is an exact zero, returned as an Mpf, not a Float.
  r = call("expm1", {zero});
  EXPECT_TRUE(r->is(py::Tag::Mpf) && mpf_of(*r).is_zero());

  // Not converted to an mpf: the binary64 path answers.
  r = call("exp", {PyValue::from_complex(0, M_PI)});
  ASSERT_TRUE(r->is(py::Tag::Complex));
  EXPECT_EQ(r->re(), -1.0);
  // Neither path takes a str as a number.
  EXPECT_EQ(call("exp", {s("1")}).error(), err(PyErrKind::Type, "a number is required"));
  // Two arguments never take the multi-precision path.
  r = call("log", {mpf_text("8"), i(2)});
  ASSERT_TRUE(r->is(py::Tag::Float));
  EXPECT_EQ(r->as_float(), std::log(8.0));
  // Beyond the engine's precision range the call is refused rather than handed to the library.
  py::py_context().mp_prec = 2'000'000;
  EXPECT_EQ(call("exp", {i(1)}).error().kind, PyErrKind::Unsupported);
}

// At 53 bits every function answers in binary64. Some answer where Python's math module would
// raise or return an int: complex values for the log and square root of negatives, -∞ for the log
// of zero, and floats from floor and ceil.
TEST_F(MpmathModuleTest, Binary64ElementaryFunctionsAndDepartures) {
  // The log of zero of either sign gives -∞, not a domain error.
  EXPECT_EQ(as_f64(call("log", {f(0.0)})), -INFINITY);
  EXPECT_EQ(as_f64(call("ln", {f(-0.0)})), -INFINITY);
  // log(-1) = iπ and sqrt(-4) = 2i, each a Complex with exact parts.
  PyResult r = call("log", {i(-1)});
  ASSERT_TRUE(r->is(py::Tag::Complex));
  EXPECT_EQ(r->re(), 0.0);
  EXPECT_EQ(r->im(), M_PI);
  r = call("sqrt", {i(-4)});
  ASSERT_TRUE(r->is(py::Tag::Complex));
  EXPECT_EQ(r->re(), 0.0);
  EXPECT_EQ(r->im(), 2.0);
  // asin and acos outside [-1, 1] also give Complex values.
  EXPECT_TRUE(call("asin", {i(2)})->is(py::Tag::Complex));
  EXPECT_TRUE(call("acos", {f(-1.5)})->is(py::Tag::Complex));
  // floor and ceil keep the float type: floor(2.5) is 2.0, not the int 2.
  r = call("floor", {f(2.5)});
  ASSERT_TRUE(r->is(py::Tag::Float));
  EXPECT_EQ(r->as_float(), 2.0);
  EXPECT_EQ(as_f64(call("ceil", {f(-2.5)})), -2.0);
  // A second argument of log is ignored: no base.
  EXPECT_EQ(as_f64(call("log", {i(100), i(10)})), std::log(100.0));
  // Domain errors of the math module come back unchanged; tan and atan are the math module's.
  EXPECT_EQ(call("log1p", {f(-2.0)}).error(), err(PyErrKind::Value, "math domain error"));
  // exp(1000) is beyond the binary64 range and raises Overflow with an empty message, where
  // log1p(-2) instead keeps the math module's domain message.
  EXPECT_EQ(call("exp", {i(1000)}).error(), err(PyErrKind::Overflow));
  EXPECT_EQ(as_f64(call("exp", {f(0.7)})), 2.0137527074704766);
  EXPECT_EQ(as_f64(call("atan", {i(1)})), M_PI / 4);
  EXPECT_EQ(as_f64(call("fabs", {i(-3)})), 3.0);
  // erfc matches std::erfc exactly, while erf and cot are only held to a tolerance.
  EXPECT_EQ(as_f64(call("erfc", {f(0.5)})), std::erfc(0.5));
  EXPECT_NEAR(as_f64(call("erf", {f(0.5)})), 0.52049987781304652, 1e-16);
  EXPECT_NEAR(as_f64(call("cot", {f(0.5)})), 1.83048772171245, 1e-14);
  // csc(0) divides by sin 0 on this path too.
  EXPECT_EQ(call("csc", {i(0)}).error(), err(PyErrKind::ZeroDivision));
  EXPECT_EQ(call("sin", {s("x")}).error(), err(PyErrKind::Type, "a number is required"));
  // At 53 bits mpf() gives floats; a str is read as a float literal.
  r = call("mpf", {s(" 0.1 ")});
  ASSERT_TRUE(r->is(py::Tag::Float));
  EXPECT_EQ(r->as_float(), 0.1);
  // Text that is not a number gives a ValueError, and a Fraction becomes the float 0.25.
  EXPECT_EQ(call("mpf", {s("abc")}).error().kind, PyErrKind::Value);
  EXPECT_EQ(as_f64(call("mpf", {PyValue::new_fraction(mpq_class(1, 4))})), 0.25);
  py::py_context().mp_prec = 100;
  // At 100 bits the same call makes an Mpf.
  EXPECT_TRUE(call("mpf", {s("0.1")})->is(py::Tag::Mpf));
  // re and im take the parts of a complex as floats.
  EXPECT_EQ(as_f64(call("re", {PyValue::from_complex(1.5, 2)})), 1.5);
  EXPECT_EQ(as_f64(call("im", {PyValue::from_complex(1.5, 2)})), 2.0);
}

TEST_F(MpmathModuleTest, GammaBetaBesselAndPolynomials) {
  // gamma(5) = 4! = 24 and factorial(5) = 120 are exact; beta(2, 3) = Γ(2)Γ(3)/Γ(5) = 1·2/24 =
  // 1/12.
  EXPECT_EQ(as_f64(call("gamma", {i(5)})), 24.0);
  EXPECT_EQ(as_f64(call("factorial", {i(5)})), 120.0);
  EXPECT_NEAR(as_f64(call("beta", {i(2), i(3)})), 1.0 / 12, 1e-16);
  // beta(-0.5, 2) = Γ(-0.5)Γ(2)/Γ(1.5) = (-2√π)(1)/(√π/2) = -4.
  EXPECT_NEAR(as_f64(call("beta", {f(-0.5), f(2.0)})), -4.0, 1e-14);  // sign from Gamma(-0.5)
  EXPECT_NEAR(as_f64(call("besselj", {i(2), f(1.5)})), 0.23208767214421473, 1e-16);
  // T3(x) = 4x³ - 3x gives 0.5 - 1.5 = -1 at x = 0.5. P2(x) = (3x² - 1)/2 gives (0.75 - 1)/2 =
  // -0.125, exact in binary.
  EXPECT_EQ(as_f64(call("chebyt", {i(3), f(0.5)})), -1.0);
  EXPECT_EQ(as_f64(call("legendre", {i(2), f(0.5)})), -0.125);
  // P3(x) = (5x³ - 3x)/2 at 0.3 is (0.135 - 0.9)/2 = -0.3825. It is held to a tolerance because
  // 0.3 is not exact in binary.
  EXPECT_NEAR(as_f64(call("legendre", {i(3), f(0.3)})), -0.38250000000000001, 1e-16);
  // Coefficients run from the highest degree down: 1·2² + 2·2 + 3 = 11, where the opposite order
  // would give 17. An empty list is the zero polynomial.
  EXPECT_EQ(as_f64(call("polyval", {floats({1, 2, 3}), i(2)})), 11.0);
  EXPECT_EQ(as_f64(call("polyval", {PyValue::new_list({}), i(2)})), 0.0);
  // power(2, 0.5) and atan2(1, 2) equal the standard library's double results exactly.
  EXPECT_EQ(as_f64(call("power", {i(2), f(0.5)})), std::sqrt(2.0));
  EXPECT_EQ(as_f64(call("atan2", {i(1), i(2)})), std::atan2(1.0, 2.0));
  EXPECT_NEAR(as_f64(call("zeta", {i(2)})), M_PI * M_PI / 6, 1e-15);
  // gammainc(2, 1) is the upper incomplete gamma ∫₁^∞ t e^(-t) dt = 2/e. Given only its first
  // argument, gammainc(4) is the complete Γ(4) = 3! = 6.
  EXPECT_NEAR(as_f64(call("gammainc", {i(2), i(1)})), 2 / M_E, 1e-15);
  EXPECT_NEAR(as_f64(call("gammainc", {i(4)})), 6.0, 1e-13);
  // E1(1), the exponential integral at 1, within 1e-16.
  EXPECT_NEAR(as_f64(call("e1", {i(1)})), 0.21938393439552029, 1e-16);

  struct Fail {
    const char* name;
    std::vector<PyValue> args;
    PyErr err;
  };
  // The rows show the order of checks. beta and linspace convert arguments before counting them,
  // so a bad first argument reports "a number is required". polyval and atan2 count first. A
  // non-integer, very large or NaN order for besselj gets one shared message. Degrees 5001 and -1
  // are refused for the polynomials. A NaN point fails integer-ratio conversion, and an infinite
  // one overflows with an empty message. Unknown names report Unsupported with the dotted name,
  // whatever their arguments.
  const std::vector<Fail> fails = {
      {"gamma", {i(0)}, {PyErrKind::Value, "gamma"}},
      {"factorial", {i(-1)}, {PyErrKind::Value, "factorial"}},
      {"beta", {i(0), i(1)}, {PyErrKind::Value, "beta"}},
      {"beta", {s("a")}, {PyErrKind::Type, "a number is required"}},  // converted before the count
      {"beta", {i(1)}, {PyErrKind::Type, "beta() missing an argument"}},
      {"besselj", {f(0.5), i(1)}, {PyErrKind::Unsupported, "mpmath.besselj of a non-integer order"}},
      {"besselj", {i(2000000), i(1)}, {PyErrKind::Unsupported, "mpmath.besselj of a non-integer order"}},
      {"besselj", {f(NAN), i(1)}, {PyErrKind::Unsupported, "mpmath.besselj of a non-integer order"}},
      {"chebyt", {i(5001), f(0.5)}, {PyErrKind::Unsupported, "mpmath.orthogonal polynomial of this degree"}},
      {"legendre", {i(-1), f(0.5)}, {PyErrKind::Unsupported, "mpmath.orthogonal polynomial of this degree"}},
      {"chebyt", {i(3)}, {PyErrKind::Type, "chebyt() missing an argument"}},
      {"chebyt", {i(3), f(NAN)}, {PyErrKind::Value, "cannot convert NaN to integer ratio"}},
      {"legendre", {i(3), f(INFINITY)}, {PyErrKind::Overflow, ""}},
      {"polyval", {s("x")}, {PyErrKind::Type, "polyval() missing an argument"}},  // count first
      {"polyval", {PyValue::new_list({s("a")}), i(1)}, {PyErrKind::Type, "a number is required"}},
      {"power", {i(2)}, {PyErrKind::Type, "power() missing an argument"}},
      {"atan2", {s("y")}, {PyErrKind::Type, "atan2() missing an argument"}},
      {"zeta", {i(1)}, {PyErrKind::Value, "zeta(1) is a pole"}},
      {"quad", {i(1)}, {PyErrKind::Type, "quad() missing an argument"}},
      {"findroot", {i(1)}, {PyErrKind::Type, "findroot() missing an argument"}},
      {"taylor", {i(1)}, {PyErrKind::Type, "taylor() needs a point"}},
      {"taylor", {i(1), s("p")}, {PyErrKind::Type, "a number is required"}},
      {"taylor", {i(1), i(0), i(3)}, {PyErrKind::Type, "taylor() needs an order"}},
      {"linspace", {i(0), i(1), i(5)}, {PyErrKind::Type, "linspace() missing an argument"}},
      {"linspace", {s("a")}, {PyErrKind::Type, "a number is required"}},
      {"linspace", {i(0), s("b")}, {PyErrKind::Type, "a number is required"}},
      {"foo", {i(1)}, {PyErrKind::Unsupported, "mpmath.foo"}},
      {"foo", {}, {PyErrKind::Unsupported, "mpmath.foo"}},
      {"exp", {}, {PyErrKind::Type, "exp() missing an argument"}},
  };
  for (const Fail& c : fails) {
    // The trace joins the name and the expected message, so a failing row can be found.
    SCOPED_TRACE(c.name + (" " + c.err.message));
    PyResult r = call(c.name, c.args);
    // Checked before r.error() is read, because reading the error of a successful result is not
    // meaningful.
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.err);
  }
}

// mpc(a, b) gives a + b·i even when a and b are complex: mpc(i, i) = i + i·i = -1 + i. A lone
// argument gets a zero imaginary part.
TEST_F(MpmathModuleTest, MpcBuildsComplexValues) {
  struct Case {
    std::vector<PyValue> args;
    double re, im;
  };
  const std::vector<Case> cases = {
      {{i(1), i(2)}, 1, 2},
      {{PyValue::from_complex(0, 1), PyValue::from_complex(0, 1)}, -1, 1},
      {{f(1.5)}, 1.5, 0},
      {{PyValue::from_complex(1, 2), i(5), i(6)}, 1, 2},  // more than two: only the first
      {{f(-0.0), f(-0.0)}, -0.0, -0.0},
  };
  for (const Case& c : cases) {
    PyResult r = call("mpc", c.args);
    ASSERT_TRUE(r.has_value());
    ASSERT_TRUE(r->is(py::Tag::Complex));
    EXPECT_EQ(r->re(), c.re);
    EXPECT_EQ(r->im(), c.im);
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign of the imaginary part is compared
    // separately; mpc(-0.0, -0.0) keeps it negative.
    EXPECT_EQ(std::signbit(r->im()), std::signbit(c.im));
  }
  // A str is refused in either position, with the same message.
  EXPECT_EQ(call("mpc", {s("1")}).error(), err(PyErrKind::Type, "unsupported operand for complex"));
  EXPECT_EQ(call("mpc", {i(1), s("1")}).error(), err(PyErrKind::Type, "unsupported operand for complex"));
}

TEST_F(MpmathModuleTest, FsumFollowsTheWorkingPrecision) {
  // At 53 bits: math.fsum, the correctly rounded sum.
  EXPECT_EQ(as_f64(call("fsum", {floats({1e100, 1.0, -1e100})})), 1.0);
  EXPECT_EQ(as_f64(call("fsum", {PyValue::new_list({})})), 0.0);
  EXPECT_EQ(call("fsum", {i(3)}).error().kind, PyErrKind::Type);  // not iterable
  // Above: an mpf at p + 64 bits rounded to p (mpmath's value at 100 bits).
  py::py_context().mp_prec = 100;
  // The list mixes an Mpf, an int and a Fraction, all summed together as real numbers.
  PyResult r = call("fsum", {PyValue::new_list({mpf_text("0.1"), i(1), PyValue::new_fraction(mpq_class(2, 3))})});
  ASSERT_TRUE(r->is(py::Tag::Mpf));
  MpfNum want(128);
  // The expected value is an integer times 2^-98, exact in 128 bits; it is about 0.1 + 1 + 2/3 ≈
  // 1.767.
  mpfr_set_str(want.get(), "559879015100801318994377249041", 10, MPFR_RNDN);
  mpfr_mul_2si(want.get(), want.get(), -98, MPFR_RNDN);
  EXPECT_TRUE(mpfr_equal_p(mpf_of(*r).get(), want.get()));
  // Above 53 bits an empty list gives an Mpf zero, not the float 0.0.
  r = call("fsum", {PyValue::new_list({})});
  ASSERT_TRUE(r->is(py::Tag::Mpf));
  EXPECT_TRUE(mpf_of(*r).is_zero());
  // A str element is refused with fsum's own message.
  EXPECT_EQ(call("fsum", {PyValue::new_list({i(1), s("2")})}).error(), err(PyErrKind::Type, "fsum of a non-number"));
}

TEST_F(MpmathModuleTest, LargerAlgorithmsAreReachedByName) {
  // The callback reads its argument with as_float, so these calls are made at the default 53 bits.
  const PyValue square_minus_two = PyValue::new_function([](std::span<const PyValue> a) -> PyResult {
    const double x = a[0].as_float();
    return PyValue::from_float(x * x - 2);
  });
  // ∫₀¹ (x² - 2) dx = 1/3 - 2.
  EXPECT_NEAR(as_f64(call("quad", {square_minus_two, floats({0, 1})})), 1.0 / 3 - 2, 1e-14);
  // The root of x² - 2 between 1 and 2 is √2.
  EXPECT_NEAR(as_f64(call("findroot", {square_minus_two, floats({1, 2})})), std::sqrt(2.0), 1e-12);
  // The derivative of x² - 2 is 2x, which is 6 at 3. The looser tolerance allows for numerical
  // differentiation.
  EXPECT_NEAR(as_f64(call("diff", {square_minus_two, f(3.0)})), 6.0, 1e-9);
  // Coefficients 1, 0, -4 are x² - 4, whose two roots ±2 come back as a list.
  PyResult r = call("polyroots", {floats({1, 0, -4})});
  ASSERT_TRUE(r.has_value()) << r.error().message;
  ASSERT_TRUE(r->is(py::Tag::List));
  ASSERT_EQ(r->list().items.size(), 2u);
  // Above 53 bits the multi-precision root finder answers mpf roots.
  py::py_context().mp_prec = 100;
  // The same polynomial at 100 bits.
  r = call("polyroots", {floats({1, 0, -4})});
  ASSERT_TRUE(r.has_value()) << r.error().message;
  ASSERT_EQ(r->list().items.size(), 2u);
  EXPECT_TRUE(r->list().items[0].is(py::Tag::Mpf));
  // A bare int is not a coefficient list, so the call gives a TypeError.
  EXPECT_EQ(call("polyroots", {i(1)}).error().kind, PyErrKind::Type);
}

}  // namespace
}  // namespace ov::pympf
