// A model of one capability whose answer holds a number, a text, a list, named values, a complex
// number, a matrix, a coded text, a truth value and graph edges made from its inputs, so that a
// figure request reaches every figure kind. Shared by the figure tests and the figure fuzz target.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ov/engine/pack.h"
#include "ov/json/json.h"

namespace ov::figures::testing {

namespace every_kind_detail {

// Defines one procedure, bmed_bmi. Only m and h are required, as quantities of the two declared
// kinds. Every other input is optional and has its own type (integer, vector, text, choice, edges
// or matrix), with text and vector each appearing twice. The nine outputs are exactly the answer
// symbols the dispatcher fills in.
constexpr std::string_view DEFINITION = R"json({
  "kinds": {
    "mass": {"dim": ["1", "0", "0", "0", "0", "0", "0", "0"], "unit": "kg"},
    "length": {"dim": ["0", "1", "0", "0", "0", "0", "0", "0"], "unit": "m"}
  },
  "relations": [],
  "procedures": [
    {"key": "bmed_bmi", "name": "Body mass index", "method": "BMI = m/h^2", "primary": "BMI", "native": true,
     "inputs": [{"symbol": "m", "kind": "mass", "meaning": "body mass", "min": 1, "max": 700},
                {"symbol": "h", "kind": "length", "meaning": "height"},
                {"symbol": "n", "type": "integer", "required": false},
                {"symbol": "xs", "type": "vector", "required": false},
                {"symbol": "note", "type": "text", "required": false},
                {"symbol": "sex", "type": "choice", "choices": ["female", "male"], "required": false},
                {"symbol": "g", "type": "edges", "required": false},
                {"symbol": "note2", "type": "text", "required": false},
                {"symbol": "X", "type": "matrix", "required": false},
                {"symbol": "w", "type": "vector", "required": false}],
     "outputs": [{"symbol": "BMI", "kind": "number", "meaning": "body mass index"},
                 {"symbol": "class", "kind": "number", "meaning": "class"},
                 {"symbol": "list", "kind": "number", "meaning": "list"},
                 {"symbol": "map", "kind": "number", "meaning": "named values"},
                 {"symbol": "z", "kind": "number", "meaning": "root"},
                 {"symbol": "M", "kind": "number", "meaning": "matrix"},
                 {"symbol": "coded", "kind": "number", "meaning": "coded note"},
                 {"symbol": "holds", "kind": "number", "meaning": "truth"},
                 {"symbol": "edges", "kind": "number", "meaning": "edges of the graph"}],
     "structured_example": "solve('bmed_bmi', m='70 kg', h='1.75 m')"}
  ]
})json";

// Reads a Number or Integer argument as a double. A missing argument, or one of any other type,
// yields the fallback.
inline double number_or(const ov::engine::ArgMap& args, const char* name, double fallback) {
  auto it = args.find(name);
  if (it == args.end()) return fallback;
  if (const auto* n = std::get_if<ov::engine::InputArg::Number>(&it->second.value)) return n->value;
  if (const auto* i = std::get_if<ov::engine::InputArg::Integer>(&it->second.value))
    return static_cast<double>(i->value);
  return fallback;
}

// Returns the text of a Text argument, or an empty string when the argument is absent or of
// another type.
inline std::string text_or(const ov::engine::ArgMap& args, const char* name) {
  auto it = args.find(name);
  if (it == args.end()) return std::string();
  const auto* t = std::get_if<ov::engine::InputArg::Text>(&it->second.value);
  return t ? t->value : std::string();
}

}  // namespace every_kind_detail

inline const ov::engine::Pack& every_kind_pack() {
  using namespace every_kind_detail;
  // The pack is loaded once, on the first call, and shared by every later caller. A definition
  // that fails to load aborts the process.
  static const ov::engine::Pack pack = [] {
    auto loaded = ov::engine::load_pack_text(DEFINITION);
    if (!loaded) std::abort();
    ov::engine::Pack p = std::move(*loaded);
    // The dispatcher ignores the procedure key and computes every answer from the arguments alone.
    p.dispatcher = [](std::string_view, const ov::engine::ArgMap& args) {
      using V = ov::json::Value;
      // Absent inputs count as 1, so a call with no arguments gives BMI 1. With m 70 and h 1.75,
      // BMI is 70 / 3.0625 = 22.86.
      const double m = number_or(args, "m", 1), h = number_or(args, "h", 1), n = number_or(args, "n", 1);
      const double bmi = m / (h * h);
      V::Array list{V::from_f64(bmi), V::from_f64(bmi * n), V::from_f64(n)};
      V::Object map;
      map.emplace_back("a", V::from_f64(m));
      map.emplace_back("b", V::from_f64(h));
      V::Object z;
      z.emplace_back("re", V::from_f64(h));
      // The complex root is h + (n − h)i, written as re and im.
      z.emplace_back("im", V::from_f64(n - h));
      // The other answers follow the text, matrix and edge inputs, so every figure kind can apply.
      std::string note = text_or(args, "note") + text_or(args, "note2");
      // Both texts are joined, and each letter from a to y moves up by one, so "abz" becomes
      // "bcz". The letter z and all other characters are kept as they are.
      for (char& c : note)
        if (c >= 'a' && c <= 'y') ++c;
      V::Array rows, edges;
      if (auto it = args.find("X"); it != args.end())
        for (const auto& row : std::get<ov::engine::InputArg::Matrix>(it->second.value).rows) {
          if (rows.size() == 50) break;
          V::Array r;
          for (size_t j = 0; j < row.size() && j < 50; ++j) r.push_back(V::from_f64(row[j] * bmi));
          rows.push_back(V::from_array(std::move(r)));
        }
      // Each edge is written back reversed, to before from, and only the first 80 are kept.
      if (auto it = args.find("g"); it != args.end())
        for (const auto& e : std::get<ov::engine::InputArg::Edges>(it->second.value).edges)
          if (edges.size() < 80) edges.push_back(V::from_array({V::from_string(e.to), V::from_string(e.from)}));
      // class is "high" only when the BMI is above 25. holds is true for a coded text of even
      // length, which includes an empty one.
      return ov::engine::ProcedureOutcome::done({{"BMI", V::from_f64(bmi)},
                                                 {"class", V::from_string(bmi > 25 ? "high" : "low")},
                                                 {"list", V::from_array(std::move(list))},
                                                 {"map", V::from_object(std::move(map))},
                                                 {"z", V::from_object(std::move(z))},
                                                 {"M", V::from_array(std::move(rows))},
                                                 {"coded", V::from_string(note)},
                                                 {"holds", V::from_bool(note.size() % 2 == 0)},
                                                 {"edges", V::from_array(std::move(edges))}},
                                                0.0);
    };
    return p;
  }();
  return pack;
}

// The first attribute value of an SVG text that holds a number that is not finite (nan or inf,
// signed or not, anywhere in the value: a whole word, so "pk-infusion" in an id is no such
// number), or an empty text when there is none.
inline std::string non_finite_attribute(std::string_view svg) {
  // Only ASCII letters end a word, so digits, signs and dots around nan or inf still count: "-inf"
  // and "1nan" match.
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  // Each value runs from just after =" to the next quote, or to the end of the text when no quote
  // closes it. The search is case-sensitive, so "NaN" is not found.
  for (size_t at = svg.find("=\""); at != std::string_view::npos; at = svg.find("=\"", at + 2)) {
    const size_t end = std::min(svg.find('"', at + 2), svg.size());
    const std::string_view value = svg.substr(at + 2, end - at - 2);
    for (std::string_view word : {"nan", "inf"})
      for (size_t w = value.find(word); w != std::string_view::npos; w = value.find(word, w + 1)) {
        const bool starts = w == 0 || !letter(value[w - 1]);
        const bool ends = w + word.size() == value.size() || !letter(value[w + word.size()]);
        if (starts && ends) return std::string(value);
      }
  }
  return std::string();
}

}  // namespace ov::figures::testing
