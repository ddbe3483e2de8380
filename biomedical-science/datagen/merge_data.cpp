// bms-merge-data: the build step that turns the model's readable data sources (one record per
// capability, a file per topic) into the three documents the program embeds: the engine's
// model definition, the application's model index and its catalog.
//
// The sources say each thing once; the documents repeat it where their readers want it (a
// capability's name and outputs stand in all three). Any structural fault in a source stops
// the build with the file, the capability and the field, so a typo never ships silently.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ov/json/json.h"

namespace {

namespace fs = std::filesystem;
using ov::json::Value;

// Printed on stdout for a lone argument and on stderr for a wrong argument count; see main.
constexpr std::string_view USAGE =
    "usage: bms-merge-data DATA_DIR OUT_DIR\n"
    "\n"
    "Reads DATA_DIR/model.json, kinds.json, labels.json, terms.json and topics/*.json and writes\n"
    "OUT_DIR/definition.json, OUT_DIR/index.json and OUT_DIR/catalog.json.\n";

// Sources are hand-written and small; anything larger is not one of them.
constexpr size_t MAX_SOURCE_BYTES = size_t{16} << 20;

// The one error type fail() throws; main catches it, prints its message after the program name and
// exits 1.
struct Failure {
  std::string message;
};

// Never returns, so callers may go on using a pointer right after testing it, as read_text does
// with f.
[[noreturn]] void fail(std::string message) { throw Failure{std::move(message)}; }

// Reads the whole file in 64 KiB chunks. The size test comes after each append, so up to one chunk
// past MAX_SOURCE_BYTES (16 << 20 = 16,777,216 bytes) is read before the file is rejected, and the
// handle is closed before fail() throws.
std::string read_text(const fs::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) fail(path.string() + ": cannot be read");
  std::string text;
  char buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    text.append(buf, n);
    if (text.size() > MAX_SOURCE_BYTES) {
      std::fclose(f);
      fail(path.string() + ": larger than a data source can be");
    }
  }
  // fread returning 0 means end of file or an error; ferror tells them apart so a failed read is
  // not taken for a short file.
  bool bad = std::ferror(f) != 0;
  std::fclose(f);
  if (bad) fail(path.string() + ": cannot be read");
  return text;
}

Value read_json(const fs::path& path) {
  // Nesting is limited to 64 levels; any parse error is reported with the file path in front.
  auto v = ov::json::read(read_text(path), {.max_depth = 64});
  if (!v) fail(path.string() + ": " + v.error());
  return std::move(*v);
}

void write_text(const fs::path& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) fail(path.string() + ": cannot be written");
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose sits left of the && so it runs even after a short write, and a failure to flush at
  // close is still reported.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) fail(path.string() + ": cannot be written");
}

// Where a fault was found, for the message.
struct Place {
  std::string file;
  std::string key;
  // With no key the prefix is "file: ", otherwise "file: key: ", giving e.g. "a.json: k1: missing
  // \"name\"" for a capability k1.
  std::string prefix() const { return key.empty() ? file + ": " : file + ": " + key + ": "; }
};

// Gives different messages for an absent member and one of the wrong kind; the returned reference
// points into object and lives as long as it does.
const Value& member(const Value& object, std::string_view name, Value::Kind kind, const Place& at) {
  const Value* v = object.find(name);
  if (!v) fail(at.prefix() + "missing \"" + std::string(name) + "\"");
  if (v->kind() != kind) fail(at.prefix() + "\"" + std::string(name) + "\" has the wrong type");
  return *v;
}

// Absent is allowed and gives nullptr; only a present member of the wrong kind fails.
const Value* optional_member(const Value& object, std::string_view name, Value::Kind kind, const Place& at) {
  const Value* v = object.find(name);
  if (v && v->kind() != kind) fail(at.prefix() + "\"" + std::string(name) + "\" has the wrong type");
  return v;
}

const std::string& text(const Value& object, std::string_view name, const Place& at) {
  return member(object, name, Value::Kind::String, at).as_string();
}

Value str(std::string s) { return Value::from_string(std::move(s)); }

// The definition's objects are written with their keys in byte order at every level.
Value sorted_keys(const Value& v) {
  if (v.is_array()) {
    Value::Array items;
    for (const Value& item : v.as_array()) items.push_back(sorted_keys(item));
    return Value::from_array(std::move(items));
  }
  if (!v.is_object()) return v;
  Value::Object members;
  for (const auto& [k, item] : v.as_object()) members.emplace_back(k, sorted_keys(item));
  std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return Value::from_object(std::move(members));
}

// Catalog order: names compared without regard to (ASCII) case, ties by bytes.
bool name_before(std::string_view a, std::string_view b) {
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    int x = lower(a[i]), y = lower(b[i]);
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// key() and name() dereference find() unchecked; they rely on check_record having required both as
// strings before any Capability is built.
struct Capability {
  Value record;
  Place at;
  const std::string& key() const { return record.find("key")->as_string(); }
  const std::string& name() const { return record.find("name")->as_string(); }
};

struct Topic {
  std::string name;              // as the index and catalog show it
  std::string definition_topic;  // the procedures' topic text
  std::vector<Capability> caps;
};

// Checks only structure, stopping at the first fault: required strings and arrays, optional
// members' kinds when present, and the shape of inputs, outputs, eq pieces, example pairs and
// forms. Whether questions hold a string first is left to index_capability.
void check_record(const Value& rec, const Place& at) {
  for (std::string_view f : {"key", "name", "method", "primary", "structured_example", "purpose"}) text(rec, f, at);
  for (std::string_view f : {"inputs", "outputs", "assumptions", "questions", "templates", "eq", "forms"})
    member(rec, f, Value::Kind::Array, at);
  member(rec, "math", Value::Kind::Array, at);
  member(rec, "example", Value::Kind::Object, at);
  optional_member(rec, "conditions", Value::Kind::Array, at);
  optional_member(rec, "cond_math", Value::Kind::Array, at);
  optional_member(rec, "keywords", Value::Kind::Array, at);
  if (const Value* e = optional_member(rec, "explain", Value::Kind::Object, at)) {
    text(*e, "short", at);
    text(*e, "standard", at);
  }
  for (const Value& in : rec.find("inputs")->as_array()) {
    if (!in.is_object()) fail(at.prefix() + "an input is not an object");
    for (std::string_view f : {"symbol", "kind", "type", "meaning"}) text(in, f, at);
  }
  for (const Value& out : rec.find("outputs")->as_array()) {
    if (!out.is_object()) fail(at.prefix() + "an output is not an object");
    for (std::string_view f : {"symbol", "kind", "meaning", "unit"}) text(out, f, at);
  }
  for (const Value& piece : rec.find("eq")->as_array()) {
    const auto& p = piece.as_array();
    if (!piece.is_array() || p.size() != 2 || !p[0].is_string() || !p[1].is_number())
      fail(at.prefix() + "an eq piece is not [text, style]");
  }
  for (const auto& [symbol, pair] : rec.find("example")->as_object()) {
    const auto& p = pair.as_array();
    if (!pair.is_array() || p.size() != 2 || !p[0].is_string() || !p[1].is_string())
      fail(at.prefix() + "example \"" + symbol + "\" is not [value, unit]");
  }
  // Only SOLVED forms must carry inputs and checks; the other three known outcomes may omit them,
  // and definition_form writes empty ones for those.
  for (const Value& form : rec.find("forms")->as_array()) {
    if (!form.is_object()) fail(at.prefix() + "a form is not an object");
    const std::string& outcome = text(form, "outcome", at);
    text(form, "q", at);
    if (outcome == "SOLVED") {
      member(form, "inputs", Value::Kind::Object, at);
      member(form, "checks", Value::Kind::Array, at);
    } else if (outcome != "NEEDS_INPUT" && outcome != "UNRECOGNIZED_FORMAT" && outcome != "INVALID_INPUT") {
      fail(at.prefix() + "unknown outcome \"" + outcome + "\"");
    }
  }
}

// Topics come from model.json's topic_order, in that order, and files directly in topics/ are read
// in sorted path order so the result does not depend on directory listing order.
std::vector<Topic> read_topics(const fs::path& dir, const Value& model) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  std::sort(files.begin(), files.end());

  std::vector<Topic> topics;
  for (const Value& name : member(model, "topic_order", Value::Kind::Array, {"model.json", ""}).as_array())
    topics.push_back({name.as_string(), "", {}});

  for (const fs::path& file : files) {
    Value doc = read_json(file);
    Place at{file.filename().string(), ""};
    const std::string& name = text(doc, "topic", at);
    const std::string& definition_topic = text(doc, "definition_topic", at);
    auto t = std::find_if(topics.begin(), topics.end(), [&](const Topic& x) { return x.name == name; });
    if (t == topics.end()) fail(at.prefix() + "topic \"" + name + "\" is not in model.json's topic_order");
    // Several files may share a topic but must agree on definition_topic; an empty value counts as
    // unset, so a later file can still fill it in.
    if (!t->definition_topic.empty() && t->definition_topic != definition_topic)
      fail(at.prefix() + "definition_topic differs from another file of topic \"" + name + "\"");
    t->definition_topic = definition_topic;
    for (const Value& rec : member(doc, "capabilities", Value::Kind::Array, at).as_array()) {
      if (!rec.is_object()) fail(at.prefix() + "a capability is not an object");
      // The key is read first, with a file-only prefix, so that check_record's own messages can
      // name the capability.
      Place cap_at{at.file, text(rec, "key", at)};
      check_record(rec, cap_at);
      t->caps.push_back({rec, cap_at});
    }
  }
  // Capabilities are sorted by key within each topic, then every key is checked against all
  // earlier ones across topics; a duplicate is reported at the file of its second occurrence in
  // that order.
  std::vector<std::string> seen;
  for (Topic& t : topics) {
    std::sort(t.caps.begin(), t.caps.end(), [](const Capability& a, const Capability& b) { return a.key() < b.key(); });
    for (const Capability& c : t.caps) {
      if (std::find(seen.begin(), seen.end(), c.key()) != seen.end()) fail(c.at.prefix() + "the key is given twice");
      seen.push_back(c.key());
    }
  }
  // Topics in topic_order that no file filled are dropped, so they appear in none of the
  // documents.
  std::erase_if(topics, [](const Topic& t) { return t.caps.empty(); });
  return topics;
}

// Returns a reference to either the member or fallback, so a temporary fallback must be copied
// within the same full expression, as the callers here do.
const Value& field_or(const Value& rec, std::string_view name, const Value& fallback) {
  const Value* v = rec.find(name);
  return v ? *v : fallback;
}

// Engine form of a capability: conditions and equations are always written empty, native is true,
// each output keeps kind, meaning and symbol with a null expr and drops its unit, and keywords
// default to an empty array. Members are key-sorted at the end, so the order of emplace_back calls
// does not matter.
Value definition_procedure(const Capability& cap, const Topic& topic) {
  const Value& r = cap.record;
  Value::Object p;
  auto copy = [&](std::string_view name) { p.emplace_back(std::string(name), *r.find(name)); };
  p.emplace_back("assumptions", *r.find("assumptions"));
  p.emplace_back("conditions", Value::from_array({}));
  p.emplace_back("equations", Value::from_array({}));
  copy("inputs");
  copy("key");
  p.emplace_back("keywords", field_or(r, "keywords", Value::from_array({})));
  copy("method");
  copy("name");
  p.emplace_back("native", Value::from_bool(true));
  Value::Array outputs;
  for (const Value& o : r.find("outputs")->as_array()) {
    outputs.push_back(Value::from_object({{"expr", Value::null()},
                                          {"kind", *o.find("kind")},
                                          {"meaning", *o.find("meaning")},
                                          {"symbol", *o.find("symbol")}}));
  }
  p.emplace_back("outputs", Value::from_array(std::move(outputs)));
  copy("primary");
  copy("questions");
  copy("structured_example");
  copy("templates");
  p.emplace_back("topic", str(topic.definition_topic));
  return sorted_keys(Value::from_object(std::move(p)));
}

// Outcomes other than SOLVED get empty checks and inputs whatever the source holds; target is
// copied only when present and its type is never checked.
Value definition_form(const Value& form, const std::string& key) {
  Value::Object f;
  const std::string& outcome = form.find("outcome")->as_string();
  bool solved = outcome == "SOLVED";
  f.emplace_back("checks", solved ? *form.find("checks") : Value::from_array({}));
  f.emplace_back("inputs", solved ? *form.find("inputs") : Value::from_object({}));
  f.emplace_back("key", str(key));
  f.emplace_back("outcome", str(outcome));
  f.emplace_back("q", *form.find("q"));
  if (const Value* target = form.find("target")) f.emplace_back("target", *target);
  return sorted_keys(Value::from_object(std::move(f)));
}

// Procedures and forms follow topic_order and then key order within a topic, as read_topics left
// them. kinds, labels and terms are sorted recursively, relations is always written empty, and the
// top-level members are emplaced already in byte order.
Value definition_document(const Value& model, const Value& kinds, const Value& labels, const Value& terms,
                          const std::vector<Topic>& topics) {
  Value::Array procedures, forms;
  for (const Topic& t : topics)
    for (const Capability& c : t.caps) {
      procedures.push_back(definition_procedure(c, t));
      for (const Value& form : c.record.find("forms")->as_array()) forms.push_back(definition_form(form, c.key()));
    }
  Place at{"model.json", ""};
  Value::Object d;
  d.emplace_back("distribution", str(text(model, "distribution", at)));
  d.emplace_back("forms", Value::from_array(std::move(forms)));
  d.emplace_back("kinds", sorted_keys(kinds));
  d.emplace_back("labels", sorted_keys(labels));
  d.emplace_back("model", str(text(model, "model", at)));
  d.emplace_back("procedures", Value::from_array(std::move(procedures)));
  d.emplace_back("relations", Value::from_array({}));
  d.emplace_back("terms", sorted_keys(terms));
  d.emplace_back("version", str(text(model, "version", at)));
  return Value::from_object(std::move(d));
}

// Topics and their capabilities as the catalog and the index list them: by name.
std::vector<std::pair<const Topic*, std::vector<const Capability*>>> by_name(const std::vector<Topic>& topics) {
  std::vector<std::pair<const Topic*, std::vector<const Capability*>>> out;
  for (const Topic& t : topics) {
    std::vector<const Capability*> caps;
    for (const Capability& c : t.caps) caps.push_back(&c);
    std::stable_sort(caps.begin(), caps.end(),
                     [](const Capability* a, const Capability* b) { return name_before(a->name(), b->name()); });
    out.emplace_back(&t, std::move(caps));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& a, const auto& b) { return name_before(a.first->name, b.first->name); });
  return out;
}

// conditions falls back to assumptions when the record has none. Only the first question is kept;
// a record whose questions array is empty or starts with a non-string fails here, after
// definition.json has already been written.
Value index_capability(const Capability& cap) {
  const Value& r = cap.record;
  Value::Object c;
  c.emplace_back("name", *r.find("name"));
  c.emplace_back("kind", str("procedure"));
  c.emplace_back("purpose", *r.find("purpose"));
  c.emplace_back("eq", *r.find("eq"));
  c.emplace_back("conditions", field_or(r, "conditions", *r.find("assumptions")));
  Value::Array outputs;
  for (const Value& o : r.find("outputs")->as_array())
    outputs.push_back(Value::from_object(
        {{"symbol", *o.find("symbol")}, {"meaning", *o.find("meaning")}, {"unit", *o.find("unit")}}));
  c.emplace_back("outputs", Value::from_array(std::move(outputs)));
  const auto& questions = r.find("questions")->as_array();
  if (questions.empty() || !questions[0].is_string()) fail(cap.at.prefix() + "no question");
  c.emplace_back("question", questions[0]);
  c.emplace_back("math", *r.find("math"));
  if (const Value* cm = r.find("cond_math")) c.emplace_back("cond_math", *cm);
  c.emplace_back("example", *r.find("example"));
  return Value::from_object(std::move(c));
}

// The catalog lists each capability as [key, name, "procedure"], the index as its key alone; both
// use by_name order.
Value model_header_topics(const std::vector<Topic>& topics, bool as_catalog) {
  Value::Array out;
  for (const auto& [topic, caps] : by_name(topics)) {
    Value::Array list;
    for (const Capability* c : caps) {
      if (as_catalog)
        list.push_back(Value::from_array({str(c->key()), str(c->name()), str("procedure")}));
      else
        list.push_back(str(c->key()));
    }
    out.push_back(Value::from_object({{"name", str(topic->name)}, {"caps", Value::from_array(std::move(list))}}));
  }
  return Value::from_array(std::move(out));
}

Value index_document(const Value& model, const std::vector<Topic>& topics) {
  Place at{"model.json", ""};
  Value::Object caps;
  // caps members are keyed by capability key but inserted in by_name order, while explain below is
  // in plain key order and holds only records that have explain.
  for (const auto& [topic, list] : by_name(topics))
    for (const Capability* c : list) caps.emplace_back(c->key(), index_capability(*c));
  std::vector<const Capability*> all;
  for (const Topic& t : topics)
    for (const Capability& c : t.caps) all.push_back(&c);
  std::sort(all.begin(), all.end(), [](const Capability* a, const Capability* b) { return a->key() < b->key(); });
  Value::Object explain;
  for (const Capability* c : all)
    if (const Value* e = c->record.find("explain"))
      explain.emplace_back(c->key(),
                           Value::from_object({{"short", *e->find("short")}, {"standard", *e->find("standard")}}));

  Value::Object d;
  d.emplace_back("id", str(text(model, "model", at)));
  d.emplace_back("dist", str(text(model, "distribution", at)));
  d.emplace_back("display", str(text(model, "display", at)));
  d.emplace_back("version", str(text(model, "version", at)));
  d.emplace_back("field", str(text(model, "field", at)));
  d.emplace_back("summary", str(text(model, "summary", at)));
  d.emplace_back("topics", model_header_topics(topics, false));
  d.emplace_back("caps", Value::from_object(std::move(caps)));
  d.emplace_back("explain", Value::from_object(std::move(explain)));
  return Value::from_object(std::move(d));
}

Value catalog_document(const Value& model, const std::vector<Topic>& topics) {
  Place at{"model.json", ""};
  Value entry = Value::from_object({{"id", str(text(model, "model", at))},
                                    {"display", str(text(model, "display", at))},
                                    {"field", str(text(model, "field", at))},
                                    {"summary", str(text(model, "summary", at))},
                                    {"version", str(text(model, "version", at))},
                                    {"topics", model_header_topics(topics, true)}});
  // A one-element array holding this model's entry.
  return Value::from_array({std::move(entry)});
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly one argument, whatever it is, prints usage on stdout and exits 0; any other count
  // except two arguments, or two with --help first, prints it on stderr and exits 2. The ||
  // short-circuit keeps strcmp from reading argv[1] when it may not exist.
  if (argc != 3 || std::strcmp(argv[1], "--help") == 0) {
    std::fputs(USAGE.data(), argc == 2 ? stdout : stderr);
    return argc == 2 ? 0 : 2;
  }
  try {
    fs::path data = argv[1], out = argv[2];
    Value model = read_json(data / "model.json");
    Value kinds = read_json(data / "kinds.json");
    Value labels = read_json(data / "labels.json");
    Value terms = read_json(data / "terms.json");
    std::vector<Topic> topics = read_topics(data / "topics", model);
    // All sources are read and checked before the output directory is made; the documents are then
    // written one by one, so a fault while building a later one leaves the earlier files in place.
    fs::create_directories(out);
    write_text(out / "definition.json", ov::json::write(definition_document(model, kinds, labels, terms, topics)));
    write_text(out / "index.json", ov::json::write(index_document(model, topics)));
    write_text(out / "catalog.json", ov::json::write(catalog_document(model, topics)));
  } catch (const Failure& f) {
    std::fprintf(stderr, "bms-merge-data: %s\n", f.message.c_str());
    return 1;
  } catch (const fs::filesystem_error& e) {
    std::fprintf(stderr, "bms-merge-data: %s\n", e.what());
    return 1;
  }
  return 0;
}
