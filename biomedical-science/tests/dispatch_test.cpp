// The model's dispatcher and the bundled model: exact key matching, the table against the model
// definition, absent optional inputs, missing required ones, and the one-time load.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bms/lib/bundled_model.h"
#include "bms/lib/native_dispatch.h"
#include "ov/py/text.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;
using ov::engine::ArgMap;
using ov::engine::InputArg;
using ov::engine::ProcedureOutcome;

// Builds an argument map in which every named value is a plain number input.
ArgMap numbers(std::initializer_list<std::pair<const char*, double>> xs) {
  ArgMap args;
  for (const auto& [k, v] : xs) args[k] = InputArg{InputArg::Number{v}};
  return args;
}

TEST(NativeDispatch, MatchesKeysExactly) {
  ASSERT_NE(find_entry("bmed_bmi"), nullptr);
  EXPECT_EQ(find_entry("bmed_bmi")->key, "bmed_bmi");
  // Lookup is exact. A change of case, a stray space, a prefix, a one-letter change or extra
  // trailing letters all miss, as do the empty key and a 1000-character key.
  for (std::string_view bad : {"BMED_BMI", "bmed_bmi ", " bmed_bmi", "bmed_bm", "bmed_bmj", "", "bmed_pk_",
                               "bmed_pk_auc_iv_bolus_and_some_more_letters_beyond_42"})
    EXPECT_EQ(find_entry(bad), nullptr) << bad;
  const std::string long_key(1000, 'b');
  EXPECT_EQ(find_entry(long_key), nullptr);
  // Each entry looked up by its own key must come back as that same table element. The set of keys
  // matching the entry count shows that no two entries share a key.
  std::set<std::string_view> keys;
  for (const ProcedureEntry& e : procedure_entries()) {
    keys.insert(e.key);
    EXPECT_EQ(find_entry(e.key), &e) << e.key;
  }
  EXPECT_EQ(keys.size(), procedure_entries().size());
}

TEST(NativeDispatch, TableFollowsTheModelDefinition) {
  const ov::engine::Pack& pack = bundled_model();
  size_t optional = 0, declared_optional = 0;
  // The comparison runs both ways. Every procedure in the model has an entry, and every entry
  // names a native procedure whose inputs match it symbol by symbol, in order, with the same
  // required flag. Equal optional counts and equal table sizes complete the check.
  for (const ov::engine::Procedure& p : pack.procedures) {
    EXPECT_NE(find_entry(p.key), nullptr) << p.key;
    for (const ov::engine::InputSpec& in : p.inputs) declared_optional += !in.required;
  }
  for (const ProcedureEntry& e : procedure_entries()) {
    const ov::engine::Procedure* p = ov::engine::find_procedure(pack.procedures, e.key);
    ASSERT_NE(p, nullptr) << e.key;
    EXPECT_TRUE(p->native) << e.key;
    ASSERT_EQ(p->inputs.size(), e.inputs.size()) << e.key;
    for (size_t i = 0; i < e.inputs.size(); ++i) {
      EXPECT_EQ(p->inputs[i].symbol, e.inputs[i].symbol) << e.key;
      EXPECT_EQ(p->inputs[i].required, e.inputs[i].absent == Absent::Required) << e.key << " " << e.inputs[i].symbol;
      optional += e.inputs[i].absent != Absent::Required;
    }
  }
  EXPECT_EQ(optional, declared_optional);
  EXPECT_EQ(procedure_entries().size(), pack.procedures.size());
}

TEST(NativeDispatch, AbsentValuesOfTheOptionalInputs) {
  auto absent = [](std::string_view key, std::string_view symbol) {
    // Returns the repr of the value an optional input takes when left out, or "not declared" when
    // the procedure has no input with that symbol.
    for (const InputDecl& d : find_entry(key)->inputs)
      if (d.symbol == symbol) return ov::py::value_repr(absent_value(d));
    return std::string("not declared");
  };
  // A float absent value prints as a float repr, and inputs declared AsNone give None.
  EXPECT_EQ(absent("bmed_ultrasound_wavelength", "c"), "1540.0");
  EXPECT_EQ(absent("bmed_hounsfield_units", "mu_air"), "0.0");
  EXPECT_EQ(absent("bmed_snr_averaging", "N"), "None");
  EXPECT_EQ(absent("bmed_snr_averaging", "SNR_target"), "None");
  EXPECT_EQ(absent("bmed_larmor_frequency", "gamma_bar"), "None");
  EXPECT_EQ(absent("bmed_windkessel_input_impedance", "Zc"), "None");
  EXPECT_EQ(absent("bmed_cable_steady_state", "L"), "None");
}

// Holds the reprs of the arguments received by the latest echo_compute call, in order; each call
// clears it first.
std::vector<std::string> g_received;
PyResult echo_compute(std::span<const PyValue> args) {
  g_received.clear();
  for (const PyValue& a : args) g_received.push_back(ov::py::value_repr(a));
  // A single fixed output keeps the call a success, so only the arguments are under test.
  return output_dict({{"y", PyValue::from_float(1.0)}});
}

TEST(NativeDispatch, OptionalInputsTakeTheirAbsentValuesAndRequiredOnesMustBeThere) {
  // f carries no absent rule and so must be supplied. c falls back to 1540.0 and N falls back to
  // None.
  static constexpr InputDecl INPUTS[] = {{"f"}, {"c", Absent::AsFloat, 1540.0}, {"N", Absent::AsNone}};
  static constexpr ProcedureEntry ENTRY{"bmed_echo_test", &echo_compute, INPUTS};
  ProcedureOutcome out = dispatch_entry(ENTRY, numbers({{"f", 2e6}}));
  ASSERT_TRUE(std::holds_alternative<ProcedureOutcome::DONE>(out.result));
  // Arguments arrive in declaration order, with absent values filled in.
  EXPECT_EQ(g_received, (std::vector<std::string>{"2000000.0", "1540.0", "None"}));
  // The unknown key zz is ignored, and an integer argument keeps its int form and prints as 3.
  ArgMap all = numbers({{"f", 2e6}, {"c", 1480.0}, {"zz", 1.0}});
  all["N"] = InputArg{InputArg::Integer{3}};
  dispatch_entry(ENTRY, all);
  EXPECT_EQ(g_received, (std::vector<std::string>{"2000000.0", "1480.0", "3"}));
  // Clearing here lets the emptiness check below show that the compute was never entered when f is
  // missing.
  g_received.clear();
  out = dispatch_entry(ENTRY, numbers({{"c", 1480.0}}));
  EXPECT_TRUE(std::holds_alternative<ProcedureOutcome::FAILED>(out.result));
  EXPECT_TRUE(g_received.empty());  // the compute never ran
}

TEST(NativeDispatch, OutcomesOfTheBuiltAndTheUnbuilt) {
  // BMI is 70 / 1.75² = 70 / 3.0625 = 22.857142857..., printed to 12 significant digits. The
  // unused argument is ignored.
  ProcedureOutcome bmi = native_dispatch("bmed_bmi", numbers({{"m", 70.0}, {"h", 1.75}, {"unused", 3.0}}));
  const auto* done = std::get_if<ProcedureOutcome::DONE>(&bmi.result);
  ASSERT_NE(done, nullptr);
  ASSERT_EQ(done->outputs.size(), 2u);
  EXPECT_EQ(done->outputs[0].first, "BMI");
  EXPECT_EQ(done->outputs[0].second.number_text(), "22.8571428571");
  EXPECT_EQ(done->outputs[1].second.number_text(), "0.914285714286");
  EXPECT_EQ(done->residual, 0.0);

  // A height of 5.0 is outside the accepted range, so the compute's refusal comes back as REFUSED
  // with its message, not as a failure.
  ProcedureOutcome refused = native_dispatch("bmed_bmi", numbers({{"m", 70.0}, {"h", 5.0}}));
  ASSERT_TRUE(std::holds_alternative<ProcedureOutcome::REFUSED>(refused.result));
  EXPECT_EQ(std::get<ProcedureOutcome::REFUSED>(refused.result).message,
            "the height must lie between 0.3 and 2.8 m and the mass between 1 and 700 kg");

  // A missing required input, a key with the wrong case and an unknown key all end as FAILED
  // rather than REFUSED.
  for (auto [key, args] :
       {std::pair{"bmed_bmi", numbers({{"m", 70.0}})}, std::pair{"BMED_BMI", numbers({{"m", 70.0}, {"h", 1.75}})},
        std::pair{"no_such_key", ArgMap{}}})
    EXPECT_TRUE(std::holds_alternative<ProcedureOutcome::FAILED>(native_dispatch(key, args).result)) << key;
}

TEST(BundledModel, LoadsOnceWithTheDispatcherInstalled) {
  const ov::engine::Pack* seen[2] = {nullptr, nullptr};
  // Two threads race to the first load. Both must get the same pack address, and a later call must
  // return it too.
  std::thread a([&] { seen[0] = &bundled_model(); });
  std::thread b([&] { seen[1] = &bundled_model(); });
  a.join();
  b.join();
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0], &bundled_model());
  // The loaded pack carries the dispatcher, which runs a native procedure to completion.
  ASSERT_TRUE(static_cast<bool>(bundled_model().dispatcher));
  ProcedureOutcome out = bundled_model().dispatcher("bmed_bmi", numbers({{"m", 70.0}, {"h", 1.75}}));
  EXPECT_TRUE(std::holds_alternative<ProcedureOutcome::DONE>(out.result));
}

}  // namespace
}  // namespace bms
