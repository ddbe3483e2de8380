// A small model definition for the question side's tests: a few procedures with names,
// templates, questions and documented forms, loaded once.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

#include "ov/engine/pack.h"

namespace ov::ask::testing {

// Five procedures, each with something different: bmed_bmi has plain mass and length inputs and
// several questions; bmed_bmr adds a choice input; bmed_dx_wilson has integer inputs and an
// optional level; bmed_pk_auc takes vector inputs and has no topic; bmed_pk_dose has an optional
// integer n. The forms cover four outcomes and some unusual shapes: one has no "q", some have no
// "key", two share a question but name different procedures, and input values come as strings,
// numbers, a list or, for C, a comma-separated string. The "level = 95%" question pairs with the
// number 0.95.
inline constexpr std::string_view ASK_DEFINITION = R"json({
  "model": "test_model", "distribution": "test",
  "kinds": {
    "mass": {"dim": ["1", "0", "0", "0", "0", "0", "0", "0"], "unit": "kg"},
    "length": {"dim": ["0", "1", "0", "0", "0", "0", "0", "0"], "unit": "m"},
    "time": {"dim": ["0", "0", "1", "0", "0", "0", "0", "0"], "unit": "s"},
    "number": {"dim": ["0", "0", "0", "0", "0", "0", "0", "0"], "unit": ""}
  },
  "relations": [],
  "procedures": [
    {"key": "bmed_bmi", "name": "Body mass index", "method": "BMI = m/h^2", "primary": "BMI", "native": true,
     "topic": "biomechanics",
     "inputs": [{"symbol": "m", "kind": "mass", "meaning": "body mass"},
                {"symbol": "h", "kind": "length", "meaning": "height"}],
     "outputs": [{"symbol": "BMI", "kind": "number", "meaning": "body mass index"}],
     "templates": ["Body mass index: m = 70 kg, h = 1.75 m", "Body mass index: m = 90 kg, h = 180 cm"],
     "questions": ["Body mass index: m = 70 kg, h = 1.75 m", "Body mass index: h = 1.75 m",
                   "Body mass index: m = 70 kg, h = 1.75 m, zz = 1", "What is the BMI of a 70 kg person?",
                   "Body mass index: m = 70 kg, h = 5 m"],
     "structured_example": "solve('bmed_bmi', m='70 kg', h='1.75 m')"},
    {"key": "bmed_bmr", "name": "Basal metabolic rate", "method": "BMR = 10 m + 6.25 h - 5 a + s", "primary": "BMR",
     "native": true, "topic": "biomechanics",
     "inputs": [{"symbol": "m", "kind": "mass", "meaning": "body mass"},
                {"symbol": "h", "kind": "length", "meaning": "height"},
                {"symbol": "age", "kind": "time", "meaning": "age"},
                {"symbol": "sex", "type": "choice", "choices": ["male", "female"], "meaning": "sex", "kind": "number"}],
     "outputs": [{"symbol": "BMR", "kind": "number", "meaning": "basal metabolic rate in kcal per day"}],
     "templates": ["Basal metabolic rate of a 30 year old male: m = 70 kg, h = 175 cm"],
     "questions": [], "structured_example": "solve('bmed_bmr', m='70 kg', h='175 cm', age='30 a', sex='male')"},
    {"key": "bmed_dx_wilson", "name": "Sensitivity and specificity with Wilson intervals",
     "method": "Se = TP/(TP+FN), Sp = TN/(TN+FP)", "primary": "Se", "native": true, "topic": "diagnostic_tests",
     "inputs": [{"symbol": "TP", "type": "integer", "kind": "number", "meaning": "true positives"},
                {"symbol": "FN", "type": "integer", "kind": "number", "meaning": "false negatives"},
                {"symbol": "TN", "type": "integer", "kind": "number", "meaning": "true negatives"},
                {"symbol": "FP", "type": "integer", "kind": "number", "meaning": "false positives"},
                {"symbol": "level", "kind": "number", "meaning": "confidence level", "required": false}],
     "outputs": [{"symbol": "Se", "kind": "number", "meaning": "sensitivity"}],
     "templates": [], "questions": ["Sensitivity and specificity intervals: TP = 45, FN = 5, TN = 90, FP = 10, level = 95%"],
     "structured_example": "solve('bmed_dx_wilson', TP=45, FN=5, TN=90, FP=10)"},
    {"key": "bmed_pk_auc", "name": "Area under the curve by trapezoids", "method": "AUC = sum of trapezoids",
     "primary": "AUC", "native": true,
     "inputs": [{"symbol": "t", "type": "vector", "kind": "number", "meaning": "sampling times in h"},
                {"symbol": "C", "type": "vector", "kind": "number", "meaning": "measured concentrations in mg/L"}],
     "outputs": [{"symbol": "AUC", "kind": "number", "meaning": "area under the concentration curve"}],
     "templates": ["AUC by the trapezoid rule: t = [0, 1, 2] h, C = [10, 6, 3] mg/L"], "questions": [],
     "structured_example": "solve('bmed_pk_auc', t=[0, 1, 2], C=[10, 6, 3])"},
    {"key": "bmed_pk_dose", "name": "Repeated dosing", "method": "Css = F Dose / (CL tau)", "primary": "Css",
     "native": true, "topic": "pharmacokinetic_models",
     "inputs": [{"symbol": "Dose", "kind": "mass", "meaning": "therapeutic dose"},
                {"symbol": "tau", "kind": "time", "meaning": "dosing interval"},
                {"symbol": "n", "type": "integer", "kind": "number", "meaning": "number of doses", "required": false}],
     "outputs": [{"symbol": "Css", "kind": "number", "meaning": "average steady-state concentration"}],
     "templates": ["Repeated dosing: dose 2 mg every 2 h"], "questions": [],
     "structured_example": "solve('bmed_pk_dose', Dose='2 mg', tau='2 h')"}
  ],
  "forms": [
    {"q": "Body mass index: m = 70 kg, h = 1.75 m", "outcome": "SOLVED", "key": "bmed_bmi",
     "inputs": {"h": "1.75 m", "m": "70 kg"},
     "checks": [{"q": "Body mass index: m = 71 kg, h = 1.75 m", "inputs": {"h": "1.75 m", "m": "71 kg"}},
                {"q": "Body mass index: m = 70 kg, h = 2.498 m", "inputs": {"h": "2.498 m", "m": "70 kg"}}]},
    {"q": "Sensitivity and specificity intervals: TP = 45, FN = 5, TN = 90, FP = 10, level = 95%", "outcome": "SOLVED",
     "key": "bmed_dx_wilson", "inputs": {"FN": "5", "FP": "10", "TN": "90", "TP": "45", "level": 0.95},
     "checks": [{"q": "Sensitivity and specificity intervals: TP = 45, FN = 5, TN = 90, FP = 10, level = 96%",
                 "inputs": {"FN": "5", "FP": "10", "TN": "90", "TP": "45", "level": 0.96}}]},
    {"q": "Repeated dosing: dose 2 mg every 2 h", "outcome": "SOLVED", "key": "bmed_pk_dose",
     "inputs": {"Dose": "2 mg", "tau": "2 h"}},
    {"q": "Repeated dosing: Dose = 5 mg, tau = 12 h, n = 3", "outcome": "SOLVED", "key": "bmed_pk_dose",
     "inputs": {"Dose": "5 mg", "tau": "12 h", "n": 3}},
    {"q": "AUC by the trapezoid rule: t = [0, 1, 2], C = (10, 6)", "outcome": "SOLVED", "key": "bmed_pk_auc",
     "inputs": {"t": [0, 1, 2], "C": "10, 6"}},
    {"q": "Two doses: Dose = 5 mg, tau = 12 h", "outcome": "SOLVED", "key": "bmed_pk_dose",
     "inputs": {"Dose": "5 mg", "tau": "12 h"},
     "checks": [{"q": "Two doses: Dose = 6 mg, tau = 13 h", "inputs": {"Dose": "6 mg", "tau": "13 h"}}]},
    {"q": "Body mass index: h = 1.75 m", "outcome": "NEEDS_INPUT"},
    {"q": "Body mass index of a rock", "outcome": "UNRECOGNIZED_FORMAT", "key": "bmed_bmi"},
    {"outcome": "SOLVED", "key": "bmed_bmi", "inputs": {}},
    {"q": "Body mass index: m = 70 kg", "outcome": "SOLVED", "inputs": {"m": "70 kg"}},
    {"q": "Body mass index: m = 70 kg, h = 5 m", "outcome": "INVALID_INPUT"},
    {"q": "Mass and height: m = 70 kg, h = 1.75 m", "outcome": "SOLVED", "key": "bmed_bmi",
     "inputs": {"m": "70 kg", "h": "1.75 m"}},
    {"q": "Mass and height: m = 70 kg, h = 1.75 m", "outcome": "SOLVED", "key": "bmed_bmr",
     "inputs": {"m": "70 kg", "h": "1.75 m", "age": "30 a", "sex": "male"}}
  ]
})json";

// One Pack is shared by every test in the binary. The function-local static is built only on the
// first call, and the language makes that initialisation happen once even if several threads call
// at the same moment. The returned reference stays valid until the program ends, and since it is
// const, no test can change what another test sees.
inline const engine::Pack& ask_pack() {
  // An immediately invoked lambda checks the loader's result before the static is set, which a
  // plain initialiser could not do, while the static still stays const.
  static const engine::Pack pack = [] {
    // The definition is an inline constant of this header, so every test file that includes it
    // loads the same model text.
    auto loaded = engine::load_pack_text(ASK_DEFINITION);
    // The result holds either the Pack or an error text read through error(); that text goes into
    // the recorded failure message.
    if (!loaded) {
      // ADD_FAILURE only records a non-fatal failure and carries on, but the lambda has no Pack to
      // return. So the process is ended here, and a definition that fails to load stops the whole
      // test binary at the first test that asks for it, instead of letting later tests run against
      // nothing.
      ADD_FAILURE() << loaded.error();
      std::abort();
    }
    // Moves the Pack out of the checked result into the static instead of copying it. The result
    // is a local of the lambda and is destroyed right after, so its emptied state is never seen.
    return std::move(*loaded);
  }();
  // Every call after the first returns this same object without loading again, so the definition
  // is parsed only once per test binary.
  return pack;
}

}  // namespace ov::ask::testing
