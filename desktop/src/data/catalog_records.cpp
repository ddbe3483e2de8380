// Reading the catalog document, keeping this application's entry, and the lookups into it.
// The reader's descriptions name what it expected, so a broken build says where it broke.
#include "desktop/data/catalog_records.h"

#include <array>
#include <bitset>
#include <utility>

#include "bms/lib/builtin_data.h"
#include "desktop/data/app_identity.h"
#include "ov/json/json.h"
#include "ov/py/error.h"

namespace desktop {

namespace {

using ov::json::Value;
using Fault = std::optional<std::string>;  // a reading error's description, or none

// The catalog nests four levels deep; the limit only bounds the parser's recursion.
constexpr size_t CATALOG_MAX_DEPTH = 64;

constexpr size_t MAX_QUOTED_BYTES = 40;

// A value as the descriptions name it: its type and, for scalars, a short quote of it.
std::string describe(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Null: return "null";
    case Value::Kind::Bool: return v.as_bool() ? "boolean `true`" : "boolean `false`";
    case Value::Kind::Number:
      return (v.number_is_integer_literal() ? "integer `" : "floating point `") + v.number_text() + "`";
    case Value::Kind::String: {
      const std::string& s = v.as_string();
      if (s.size() <= MAX_QUOTED_BYTES) return "string \"" + s + "\"";
      size_t cut = MAX_QUOTED_BYTES;
      while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
      return "string \"" + s.substr(0, cut) + "...\"";
    }
    case Value::Kind::Array: return "sequence";
    case Value::Kind::Object: return "map";
  }
  return "value";
}

std::string invalid_type(const Value& v, std::string_view expected) {
  return "invalid type: " + describe(v) + ", expected " + std::string(expected);
}

std::string invalid_length(size_t n, std::string_view expected) {
  return "invalid length " + std::to_string(n) + ", expected " + std::string(expected);
}

Fault read_text(const Value& v, std::string_view key, std::string& out) {
  if (!v.is_string()) return invalid_type(v, "a string for `" + std::string(key) + "`");
  out = v.as_string();
  return std::nullopt;
}

// A capability is exactly [key, name, kind].
Fault read_cap(Value& v, CatalogCap& out) {
  constexpr std::string_view TUPLE = "a tuple of size 3";
  if (!v.is_array()) return invalid_type(v, TUPLE);
  const auto& items = v.as_array();
  if (items.size() != 3) return invalid_length(items.size(), TUPLE);
  for (const Value& item : items) {
    if (!item.is_string()) return invalid_type(item, "a string");
  }
  out = {items[0].as_string(), items[1].as_string(), items[2].as_string()};
  return std::nullopt;
}

template <class T>
Fault read_list(Value& v, std::string_view key, std::vector<T>& out, Fault (*read_item)(Value&, T&)) {
  if (!v.is_array()) return invalid_type(v, "a sequence for `" + std::string(key) + "`");
  out.clear();
  for (Value& item : v.as_array()) {
    if (Fault f = read_item(item, out.emplace_back())) return f;
  }
  return std::nullopt;
}

template <class R>
struct Field {
  std::string_view key;
  Fault (*read)(Value& value, R& record);
};

// A record is an object in which every declared key occurs exactly once, in any order, with
// undeclared keys read past; or an array of exactly its fields in declared order.
template <class R, size_t N>
Fault read_struct(Value& v, R& out, std::string_view name, const std::array<Field<R>, N>& fields) {
  const std::string expected = "struct " + std::string(name);
  if (v.is_array()) {
    auto& items = v.as_array();
    if (items.size() != N) {
      return invalid_length(items.size(), expected + " with " + std::to_string(N) + " elements");
    }
    for (size_t i = 0; i < N; ++i) {
      if (Fault f = fields[i].read(items[i], out)) return f;
    }
    return std::nullopt;
  }
  if (!v.is_object()) return invalid_type(v, expected);
  std::bitset<N> seen;
  for (auto& [key, member] : v.as_object()) {
    size_t i = 0;
    while (i < N && fields[i].key != key) ++i;
    if (i == N) continue;
    if (seen[i]) return "duplicate field `" + key + "`";
    seen[i] = true;
    if (Fault f = fields[i].read(member, out)) return f;
  }
  for (size_t i = 0; i < N; ++i) {
    if (!seen[i]) return "missing field `" + std::string(fields[i].key) + "`";
  }
  return std::nullopt;
}

const std::array<Field<IndexTopic>, 2> TOPIC_FIELDS = {{
    {"name", [](Value& v, IndexTopic& t) { return read_text(v, "name", t.name); }},
    {"caps", [](Value& v, IndexTopic& t) { return read_list<CatalogCap>(v, "caps", t.caps, &read_cap); }},
}};

Fault read_topic(Value& v, IndexTopic& out) { return read_struct(v, out, "IndexTopic", TOPIC_FIELDS); }

const std::array<Field<IndexModel>, 6> MODEL_FIELDS = {{
    {"id", [](Value& v, IndexModel& m) { return read_text(v, "id", m.id); }},
    {"display", [](Value& v, IndexModel& m) { return read_text(v, "display", m.display); }},
    {"field", [](Value& v, IndexModel& m) { return read_text(v, "field", m.field); }},
    {"summary", [](Value& v, IndexModel& m) { return read_text(v, "summary", m.summary); }},
    {"version", [](Value& v, IndexModel& m) { return read_text(v, "version", m.version); }},
    {"topics", [](Value& v, IndexModel& m) { return read_list<IndexTopic>(v, "topics", m.topics, &read_topic); }},
}};

}  // namespace

std::expected<Catalog, std::string> read_catalog(std::string_view document) {
  auto parsed = ov::json::read(document, {.max_depth = CATALOG_MAX_DEPTH});
  if (!parsed) return std::unexpected(std::move(parsed).error());
  if (!parsed->is_array()) return std::unexpected(invalid_type(*parsed, "a sequence"));
  Catalog kept;
  for (Value& item : parsed->as_array()) {
    IndexModel entry;
    if (Fault f = read_struct(item, entry, "IndexModel", MODEL_FIELDS)) return std::unexpected(*f);
    // The other models of the family are read only to be checked.
    if (entry.id == MODEL_ID) kept.push_back(std::move(entry));
  }
  return kept;
}

Catalog load_catalog(std::string_view document) {
  auto read = read_catalog(document);
  if (!read) throw ov::py::InternalFailure("the bundled index is valid: " + read.error());
  return std::move(*read);
}

Catalog load_catalog() { return load_catalog(bms::catalog_document()); }

const Catalog& catalog() {
  // A static's initialisation is once-only: a second thread waits until the first has read.
  static const Catalog entries = load_catalog();
  return entries;
}

const IndexModel* catalog_model(const Catalog& entries, std::string_view model_id) {
  for (const IndexModel& entry : entries) {
    if (entry.id == model_id) return &entry;
  }
  return nullptr;
}

const IndexModel* catalog_model(std::string_view model_id) { return catalog_model(catalog(), model_id); }

std::optional<CatalogCapHit> catalog_capability(const Catalog& entries, std::string_view model_id,
                                                std::string_view key) {
  const IndexModel* entry = catalog_model(entries, model_id);
  if (entry == nullptr) return std::nullopt;
  for (const IndexTopic& topic : entry->topics) {
    for (const CatalogCap& cap : topic.caps) {
      if (cap.key == key) return CatalogCapHit{&cap, &topic.name};
    }
  }
  return std::nullopt;
}

std::optional<CatalogCapHit> catalog_capability(std::string_view model_id, std::string_view key) {
  return catalog_capability(catalog(), model_id, key);
}

}  // namespace desktop
