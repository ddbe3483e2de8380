// Reading the model index document into its records, and the once-only table of loaded indexes.
// Every rule here is strict because a broken document is dropped whole rather than half read.
#include "desktop/data/index_records.h"

#include <array>
#include <bitset>
#include <mutex>
#include <utility>

#include "bms/lib/builtin_data.h"
#include "bms/lib/bundled_model.h"
#include "ov/py/error.h"

namespace desktop {

namespace {

using ov::json::Value;

// The document nests 19 deep; the limit leaves room for growth and still bounds the parser's
// recursion.
constexpr size_t INDEX_MAX_DEPTH = 64;

// One declared key of a record: how its value is read into the record, and whether it must be
// there. The position in the table is the position in the record's array form.
template <class R>
struct Field {
  std::string_view key;
  bool (*read)(Value& value, R& record);
  bool required = false;
};

// Reads a record from an object (keys in any order, undeclared keys skipped, a declared key at
// most once) or, where allowed, from an array of its fields in declared order whose missing
// trailing elements take their defaults.
template <class R, size_t N>
bool read_record(Value& value, R& record, const std::array<Field<R>, N>& fields, bool array_form) {
  std::bitset<N> seen;
  if (value.is_object()) {
    for (auto& [key, member] : value.as_object()) {
      size_t i = 0;
      while (i < N && fields[i].key != key) ++i;
      if (i == N) continue;
      if (seen[i]) return false;
      seen[i] = true;
      if (!fields[i].read(member, record)) return false;
    }
  } else if (array_form && value.is_array()) {
    auto& items = value.as_array();
    if (items.size() > N) return false;
    for (size_t i = 0; i < items.size(); ++i) {
      seen[i] = true;
      if (!fields[i].read(items[i], record)) return false;
    }
  } else {
    return false;
  }
  for (size_t i = 0; i < N; ++i) {
    if (fields[i].required && !seen[i]) return false;
  }
  return true;
}

bool read_text(const Value& value, std::string& out) {
  if (!value.is_string()) return false;
  out = value.as_string();
  return true;
}

// Null stands for "none" here, unlike for plain texts.
bool read_optional_text(const Value& value, std::optional<std::string>& out) {
  if (value.is_null()) {
    out.reset();
    return true;
  }
  if (!value.is_string()) return false;
  out = value.as_string();
  return true;
}

bool read_math(Value& value, std::optional<MathNode>& out) {
  if (value.is_null()) {
    out.reset();
  } else {
    out = std::move(value);
  }
  return true;
}

// A piece is [text, style] with the style a whole number 0..255 (1.0 and 256 are refused).
bool read_eq(Value& value, std::vector<EqPiece>& out) {
  if (!value.is_array()) return false;
  out.clear();
  for (const Value& piece : value.as_array()) {
    const auto& pair = piece.as_array();
    if (!piece.is_array() || pair.size() != 2 || !pair[0].is_string()) return false;
    const std::optional<uint64_t> style = pair[1].as_u64();
    if (!style || *style > 255) return false;
    out.push_back({pair[0].as_string(), static_cast<uint8_t>(*style)});
  }
  return true;
}

bool read_example(Value& value, TextMap<ExampleValue>& out) {
  if (!value.is_object()) return false;
  out.clear();
  for (const auto& [symbol, entry] : value.as_object()) {
    const auto& pair = entry.as_array();
    if (!entry.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
      return false;
    }
    out.insert_or_assign(symbol, ExampleValue{pair[0].as_string(), pair[1].as_string()});
  }
  return true;
}

const std::array<Field<Output>, 3> OUTPUT_FIELDS = {{
    {"symbol", [](Value& v, Output& o) { return read_text(v, o.symbol); }},
    {"meaning", [](Value& v, Output& o) { return read_text(v, o.meaning); }},
    {"unit", [](Value& v, Output& o) { return read_text(v, o.unit); }},
}};

const std::array<Field<Explain>, 2> EXPLAIN_FIELDS = {{
    {"standard", [](Value& v, Explain& e) { return read_optional_text(v, e.standard); }},
    {"short", [](Value& v, Explain& e) { return read_optional_text(v, e.short_); }},
}};

const std::array<Field<CapData>, 11> CAP_FIELDS = {{
    {"name", [](Value& v, CapData& c) { return read_text(v, c.name); }, true},
    {"kind", [](Value& v, CapData& c) { return read_text(v, c.kind); }},
    {"purpose", [](Value& v, CapData& c) { return read_text(v, c.purpose); }},
    {"eq", [](Value& v, CapData& c) { return read_eq(v, c.eq); }},
    {"math", [](Value& v, CapData& c) { return read_math(v, c.math); }},
    {"conditions",
     [](Value& v, CapData& c) {
       if (!v.is_array()) return false;
       c.conditions = std::move(v.as_array());
       return true;
     }},
    {"cond_math",
     [](Value& v, CapData& c) {
       if (!v.is_array()) return false;
       c.cond_math.clear();
       for (Value& node : v.as_array()) read_math(node, c.cond_math.emplace_back());
       return true;
     }},
    {"outputs",
     [](Value& v, CapData& c) {
       if (!v.is_array()) return false;
       c.outputs.clear();
       for (Value& item : v.as_array()) {
         if (!read_record(item, c.outputs.emplace_back(), OUTPUT_FIELDS, true)) return false;
       }
       return true;
     }},
    {"question", [](Value& v, CapData& c) { return read_text(v, c.question); }},
    {"target", [](Value& v, CapData& c) { return read_optional_text(v, c.target); }},
    {"example", [](Value& v, CapData& c) { return read_example(v, c.example); }},
}};

// Within caps and explain a repeated key keeps its later value.
template <class R, size_t N>
bool read_keyed(Value& value, TextMap<R>& out, const std::array<Field<R>, N>& fields) {
  if (!value.is_object()) return false;
  out.clear();
  for (auto& [key, item] : value.as_object()) {
    R record;
    if (!read_record(item, record, fields, true)) return false;
    out.insert_or_assign(key, std::move(record));
  }
  return true;
}

const std::array<Field<ModelIndex>, 6> INDEX_FIELDS = {{
    {"id", [](Value& v, ModelIndex& m) { return read_text(v, m.id); }, true},
    {"dist", [](Value& v, ModelIndex& m) { return read_text(v, m.dist); }},
    {"display", [](Value& v, ModelIndex& m) { return read_text(v, m.display); }, true},
    {"version", [](Value& v, ModelIndex& m) { return read_text(v, m.version); }},
    {"caps", [](Value& v, ModelIndex& m) { return read_keyed(v, m.caps, CAP_FIELDS); }, true},
    {"explain", [](Value& v, ModelIndex& m) { return read_keyed(v, m.explain, EXPLAIN_FIELDS); }},
}};

constexpr std::array<ModelEntry, 1> BUILTIN_MODELS = {{
    {"biomedical_science", &bms::bundled_model, &bms::index_document},
}};

// One cell per built-in model, filled once.
struct ModelSlot {
  std::once_flag once;
  ModelIndex index;
};

}  // namespace

const CapData* ModelIndex::find_cap(std::string_view key) const {
  auto it = caps.find(key);
  return it == caps.end() ? nullptr : &it->second;
}

const Explain* ModelIndex::find_explain(std::string_view key) const {
  auto it = explain.find(key);
  return it == explain.end() ? nullptr : &it->second;
}

std::span<const ModelEntry> builtin_models() { return BUILTIN_MODELS; }

std::optional<size_t> model_number(std::string_view model_id) {
  for (size_t n = 0; n < BUILTIN_MODELS.size(); ++n) {
    if (BUILTIN_MODELS[n].model_id == model_id) return n;
  }
  return std::nullopt;
}

ModelIndex read_model_index(std::string_view document) {
  auto parsed = ov::json::read(document, {.max_depth = INDEX_MAX_DEPTH});
  if (!parsed) return {};
  ModelIndex index;
  if (!read_record(*parsed, index, INDEX_FIELDS, false)) return {};
  return index;
}

ModelIndex load_model_index(size_t n) {
  if (n >= BUILTIN_MODELS.size()) ov::py::internal_failure("no built-in model has this number");
  return read_model_index(BUILTIN_MODELS[n].index_document());
}

const ModelIndex& model_index(size_t n) {
  static std::array<ModelSlot, BUILTIN_MODELS.size()> model_table;
  if (n >= model_table.size()) ov::py::internal_failure("no built-in model has this number");
  ModelSlot& slot = model_table[n];
  std::call_once(slot.once, [&] { slot.index = load_model_index(n); });
  return slot.index;
}

}  // namespace desktop
