// The model index: what the application shows of each built-in model's capabilities (names,
// purposes, equations, glyph trees, outputs, worked examples, explanation templates), read once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ov/engine/pack.h"
#include "ov/json/json.h"

namespace desktop {

// A formula glyph tree as the document gives it: an array whose first element is the node's
// kind ("g", "i", "f", ...). The typesetter interprets it; the reader keeps any JSON value.
using MathNode = ov::json::Value;

// Heterogeneous lookup, so callers can look keys up with a string_view.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
template <class T>
using TextMap = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;

// One piece of an equation's plain text.
struct EqPiece {
  std::string text;
  uint8_t style = 0;  // 0 normal, 1 superscript, 2 subscript
  friend bool operator==(const EqPiece&, const EqPiece&) = default;
};

// One input of a worked example: the value as the form shows it and its unit.
struct ExampleValue {
  std::string value;
  std::string unit;
  friend bool operator==(const ExampleValue&, const ExampleValue&) = default;
};

struct Output {
  std::string symbol;
  std::string meaning;
  std::string unit;
  friend bool operator==(const Output&, const Output&) = default;
};

// The two explanation templates ("{in:m}", "{out:BMI}", "{val:t}" placeholders).
struct Explain {
  std::optional<std::string> standard;
  std::optional<std::string> short_;  // the document's key "short"
  friend bool operator==(const Explain&, const Explain&) = default;
};

// One capability. The field order is also the order of the record's array form.
struct CapData {
  std::string name;
  std::string kind;
  std::string purpose;
  std::vector<EqPiece> eq;
  std::optional<MathNode> math;
  std::vector<ov::json::Value> conditions;
  std::vector<std::optional<MathNode>> cond_math;  // parallel to conditions, not checked
  std::vector<Output> outputs;
  std::string question;
  std::optional<std::string> target;
  TextMap<ExampleValue> example;  // input symbol -> value and unit
};

struct ModelIndex {
  std::string id;
  std::string dist;
  std::string display;
  std::string version;
  TextMap<CapData> caps;
  TextMap<Explain> explain;

  // Exact, byte-for-byte key lookups; null when the key is not there.
  const CapData* find_cap(std::string_view key) const;
  const Explain* find_explain(std::string_view key) const;
};

// One built-in model: its id, the accessor of its loaded definition and its index document.
// Functions rather than data, so nothing is read or loaded before it is first needed.
struct ModelEntry {
  std::string_view model_id;
  const ov::engine::Pack& (*accessor)();
  std::string_view (*index_document)();
};

// The built-in models; an entry's position is its model number.
std::span<const ModelEntry> builtin_models();

// The model number of the entry with exactly this id, or none (that model has no index).
std::optional<size_t> model_number(std::string_view model_id);

// Reads an index document. Never fails: any reading error gives the empty ModelIndex, without
// a message, since a capability without index data is still usable.
ModelIndex read_model_index(std::string_view document);

// Reads the index document of built-in entry n (read_model_index of its text).
ModelIndex load_model_index(size_t n);

// The index of built-in entry n, read on the first call anywhere in the process (other threads
// calling meanwhile wait for it) and shared read-only from then on. n must be a model number.
const ModelIndex& model_index(size_t n);

}  // namespace desktop
