// The built-in documents read together: the engine's model definition, the model index and the
// catalog must describe the same 86 capabilities in the same words, since the engine answers
// from one and the application shows the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bms/lib/builtin_data.h"
#include "desktop/data/catalog_records.h"
#include "desktop/data/index_records.h"
#include "model_figures.h"
#include "ov/engine/pack.h"
#include "ov/json/json.h"

namespace {

using ov::json::Value;

// All three documents are parsed into one value, so the tests compare them without parsing again.
struct Documents {
  ov::engine::Pack pack;
  desktop::ModelIndex index;
  desktop::Catalog catalog;
  Value raw_index;  // for what the records do not keep (topics)
};

// The static is built on the first call and shared by every test after it; if the lambda throws,
// the static stays unbuilt and the next call parses again.
const Documents& documents() {
  static const Documents docs = [] {
    Documents d;
    auto pack = ov::engine::load_pack_text(bms::definition_document());
    if (!pack) throw std::runtime_error("definition: " + pack.error());
    d.pack = std::move(*pack);
    d.index = desktop::read_model_index(bms::index_document());
    auto catalog = desktop::read_catalog(bms::catalog_document());
    if (!catalog) throw std::runtime_error("catalog: " + catalog.error());
    d.catalog = std::move(*catalog);
    d.raw_index = ov::json::read(bms::index_document()).value();
    return d;
  }();
  return docs;
}

// A strict ordering by tolower of each byte, so "apple" sorts before "Banana"; two names equal but
// for case compare false both ways, which the ordering checks below treat as out of order.
bool case_blind_less(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

// The glyph-tree grammar the typesetter reads; an error names the first node that breaks it.
std::string math_node_fault(const Value& node, int depth = 0) {
  // Kinds whose node is exactly the kind and one string, such as ["i", "x"].
  static const std::set<std::string> TEXT_KINDS = {"i", "k", "r", "n", "p", "t"};
  static const std::set<std::string> OPERATORS = {"=",      "\u2212", "+",      "<",      ">", "\u2264", "\u2260",
                                                  "\u00b7", "\u00b1", "\u2265", "\u223c", ":", "\u2208"};
  static const std::set<std::string> ACCENTS = {"hat", "bar", "dot", "tilde"};
  const auto& a = node.as_array();
  // The node is written back out and cut to 80 characters, so every error message quotes the start
  // of the node it found.
  std::string text = ov::json::write(node).substr(0, 80);
  if (!node.is_array() || a.empty() || !a[0].is_string()) return "not a node: " + text;
  // Deeper trees are reported rather than walked, which bounds the recursion at 31 levels.
  if (depth > 30) return "nested too deep: " + text;
  const std::string& kind = a[0].as_string();
  // Index checks come before each element access, so a short node yields an error, not an
  // out-of-range read.
  auto is_text = [&](size_t i) { return i < a.size() && a[i].is_string(); };
  auto sub = [&](size_t i) -> std::string {
    if (i >= a.size()) return "missing element in " + text;
    return math_node_fault(a[i], depth + 1);
  };
  // Counts the elements after the kind, so ["f", top, bottom] has arity 2.
  auto arity = [&](size_t n) { return a.size() == n + 1; };
  if (TEXT_KINDS.count(kind)) return arity(1) && is_text(1) ? "" : "bad " + kind + ": " + text;
  if (kind == "o") return arity(1) && is_text(1) && OPERATORS.count(a[1].as_string()) ? "" : "bad operator: " + text;
  if (kind == "s") return arity(1) && a[1].is_number() ? "" : "bad space: " + text;
  // The row's only element is an array of nodes, checked in order with the first fault returned;
  // an empty row passes.
  if (kind == "g") {
    if (!arity(1) || !a[1].is_array()) return "bad row: " + text;
    for (const Value& item : a[1].as_array())
      if (std::string f = math_node_fault(item, depth + 1); !f.empty()) return f;
    return "";
  }
  // Kinds below fill this with the positions of their child nodes once their own shape checks
  // pass; children are then checked in that order.
  std::vector<size_t> nodes;
  if (kind == "^" || kind == "_" || kind == "f") {
    if (!arity(2)) return "bad " + kind + ": " + text;
    nodes = {1, 2};
  } else if (kind == "^_") {
    if (!arity(3)) return "bad ^_: " + text;
    nodes = {1, 2, 3};
  } else if (kind == "q") {
    if (!arity(1)) return "bad root: " + text;
    nodes = {1};
  } else if (kind == "a") {
    if (!arity(2) || !is_text(1) || !ACCENTS.count(a[1].as_string())) return "bad accent: " + text;
    nodes = {2};
  } else if (kind == "d") {
    if (!arity(3) || !is_text(1) || !is_text(2)) return "bad delimiters: " + text;
    nodes = {3};
  } else if (kind == "L") {
    if (!arity(3) || !is_text(1)) return "bad big operator: " + text;
    for (size_t i : {2, 3})
      if (!a[i].is_null()) nodes.push_back(i);
  } else if (kind == "m") {
    if (!arity(4) || !a[1].is_array() || !is_text(2) || !is_text(3) || !is_text(4)) return "bad matrix: " + text;
    for (const Value& row : a[1].as_array()) {
      if (!row.is_array()) return "bad matrix row: " + text;
      for (const Value& cell : row.as_array())
        if (std::string f = math_node_fault(cell, depth + 1); !f.empty()) return f;
    }
    return "";
  } else {
    return "unknown node kind " + kind + ": " + text;
  }
  for (size_t i : nodes)
    if (std::string f = sub(i); !f.empty()) return f;
  return "";
}

// The {in:x}, {val:x} and {out:y} placeholders of a template, as (form, symbol) pairs.
std::vector<std::pair<std::string, std::string>> placeholders(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> out;
  for (size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
    size_t close = text.find('}', open);
    if (close == std::string_view::npos) break;
    std::string_view inner = text.substr(open + 1, close - open - 1);
    size_t colon = inner.find(':');
    if (colon == std::string_view::npos) continue;
    out.emplace_back(std::string(inner.substr(0, colon)), std::string(inner.substr(colon + 1)));
  }
  return out;
}

// Counts come from model_figures. Only temperature_difference is a difference kind, and the
// outcome sum matches the form count only when every form carries one of the four outcomes named.
TEST(ModelData, DefinitionHasTheModelsCounts) {
  const auto& pack = documents().pack;
  EXPECT_EQ(pack.model, "biomedical_science");
  EXPECT_EQ(pack.distribution, "biomedical-science-orvane");
  EXPECT_EQ(pack.version, desktop::model_figures::VERSION);
  EXPECT_EQ(pack.procedures.size(), desktop::model_figures::CAPABILITIES);
  EXPECT_EQ(pack.kinds.size(), desktop::model_figures::KINDS);
  EXPECT_EQ(pack.forms.size(), desktop::model_figures::FORMS);
  EXPECT_TRUE(pack.relations.empty());
  std::set<std::string> term_keys;
  for (const auto& [k, v] : pack.terms.as_object()) term_keys.insert(k);
  EXPECT_EQ(term_keys, (std::set<std::string>{"context", "implied", "kind_tags", "refine", "role_default_tags", "sign",
                                              "unsupported"}));
  ASSERT_TRUE(pack.kinds.count("temperature_difference"));
  EXPECT_TRUE(pack.kinds.at("temperature_difference").difference);
  for (const auto& [name, kind] : pack.kinds)
    if (name != "temperature_difference") {
      EXPECT_FALSE(kind.difference) << name;
    }

  std::map<std::string, int> outcomes;
  // operator[] adds missing outcomes as zero, so an outcome outside the four leaves the sum short
  // of forms.size().
  for (const Value& form : pack.forms) ++outcomes[form.find("outcome")->as_string()];
  EXPECT_EQ(outcomes["SOLVED"] + outcomes["NEEDS_INPUT"] + outcomes["UNRECOGNIZED_FORMAT"] + outcomes["INVALID_INPUT"],
            pack.forms.size());
}

// Keys must be unique, and the primary symbol must be among the outputs. An input is a choice
// exactly when it lists choices.
TEST(ModelData, EveryProcedureIsDeclaredSoundly) {
  const auto& pack = documents().pack;
  std::set<std::string> keys;
  for (const auto& p : pack.procedures) {
    SCOPED_TRACE(p.key);
    EXPECT_TRUE(keys.insert(p.key).second) << "key given twice";
    EXPECT_TRUE(p.native);
    EXPECT_FALSE(p.name.empty());
    EXPECT_FALSE(p.method.empty());
    EXPECT_TRUE(p.structured_example.starts_with("solve('" + p.key + "'"));
    ASSERT_FALSE(p.inputs.empty());
    ASSERT_FALSE(p.outputs.empty());
    EXPECT_TRUE(std::any_of(p.outputs.begin(), p.outputs.end(), [&](const auto& o) { return o.symbol == p.primary; }))
        << "primary " << p.primary;
    for (const auto& in : p.inputs) {
      EXPECT_TRUE(pack.kinds.count(in.kind)) << in.symbol << " has kind " << in.kind;
      // The type must name one of these five, via input_type_name.
      static const std::set<std::string> TYPES = {"number", "integer", "vector", "matrix", "choice"};
      const std::string type(ov::engine::input_type_name(in.type));
      EXPECT_TRUE(TYPES.count(type)) << in.symbol << " has type " << type;
      EXPECT_EQ(in.type == ov::engine::InputType::Choice, !in.choices.empty()) << in.symbol;
    }
    for (const auto& out : p.outputs) EXPECT_TRUE(pack.kinds.count(out.kind)) << out.symbol << " has kind " << out.kind;
    // Every procedure has at least two questions and exactly two templates.
    EXPECT_GE(p.questions.size(), 2u);
    ASSERT_EQ(p.templates.size(), 2u);
  }
  size_t optional = 0;
  // Optional inputs are counted across all procedures together, not per procedure.
  for (const auto& p : pack.procedures)
    for (const auto& in : p.inputs) optional += !in.required;
  EXPECT_EQ(optional, 7u);
}

// A procedure's forms must match its questions in count and order. In a SOLVED form every stated
// input is a procedure input, and each check changes exactly one of them: form {m:70, h:1.8} with
// check {m:80, h:1.8} counts one difference. Names the check leaves out are not counted.
TEST(ModelData, DocumentedQuestionsFollowTheProcedures) {
  const auto& pack = documents().pack;
  std::map<std::string, std::vector<const Value*>> forms_of;
  // The pointers stay valid because the forms live in the static Documents.
  for (const Value& form : pack.forms) forms_of[form.find("key")->as_string()].push_back(&form);
  for (const auto& p : pack.procedures) {
    SCOPED_TRACE(p.key);
    // operator[] gives an empty list for a procedure with no forms, which then fails against its
    // questions.
    const auto& forms = forms_of[p.key];
    ASSERT_EQ(forms.size(), p.questions.size());
    for (size_t i = 0; i < forms.size(); ++i) EXPECT_EQ(forms[i]->find("q")->as_string(), p.questions[i]);
    for (const Value* form : forms) {
      if (form->find("outcome")->as_string() != "SOLVED") continue;
      const Value& inputs = *form->find("inputs");
      for (const auto& [name, v] : inputs.as_object())
        EXPECT_TRUE(std::any_of(p.inputs.begin(), p.inputs.end(), [&](const auto& in) { return in.symbol == name; }))
            << form->find("q")->as_string() << " states " << name;
      for (const Value& check : form->find("checks")->as_array()) {
        const Value& changed = *check.find("inputs");
        size_t differing = 0;
        for (const auto& [name, v] : changed.as_object()) {
          const Value* before = inputs.find(name);
          differing += !before || !(*before == v);
        }
        EXPECT_EQ(differing, 1u) << check.find("q")->as_string();
        EXPECT_NE(check.find("q")->as_string(), form->find("q")->as_string());
      }
    }
  }
}

// The index must carry the definition's identity and one capability per procedure, with outputs in
// the same order and meanings. The shown question is the first one, and example values are
// unitless inputs.
TEST(ModelData, IndexDescribesTheDefinitionsProcedures) {
  const auto& [pack, index, catalog, raw] = documents();
  EXPECT_EQ(index.id, pack.model);
  EXPECT_EQ(index.dist, pack.distribution);
  EXPECT_EQ(index.version, pack.version);
  EXPECT_EQ(index.display, "Biomedical Science");
  ASSERT_EQ(index.caps.size(), pack.procedures.size());
  for (const auto& p : pack.procedures) {
    SCOPED_TRACE(p.key);
    const desktop::CapData* cap = index.find_cap(p.key);
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(cap->name, p.name);
    EXPECT_EQ(cap->kind, "procedure");
    EXPECT_FALSE(cap->purpose.empty());
    EXPECT_FALSE(cap->eq.empty());
    EXPECT_FALSE(cap->target.has_value());
    ASSERT_EQ(cap->outputs.size(), p.outputs.size());
    for (size_t i = 0; i < p.outputs.size(); ++i) {
      EXPECT_EQ(cap->outputs[i].symbol, p.outputs[i].symbol);
      EXPECT_EQ(cap->outputs[i].meaning, p.outputs[i].meaning);
    }
    ASSERT_FALSE(p.questions.empty());
    EXPECT_EQ(cap->question, p.questions[0]);
    EXPECT_FALSE(cap->example.empty());
    for (const auto& [symbol, value] : cap->example) {
      EXPECT_TRUE(std::any_of(p.inputs.begin(), p.inputs.end(), [&](const auto& in) { return in.symbol == symbol; }))
          << "example symbol " << symbol;
      EXPECT_EQ(value.unit, "");
    }
    EXPECT_FALSE(cap->conditions.empty());
    // Condition trees are optional, but when present there is one per condition.
    if (!cap->cond_math.empty()) {
      EXPECT_EQ(cap->cond_math.size(), cap->conditions.size());
    }
  }
}

// Every equation tree is a "g" row passing math_node_fault; null condition entries are skipped.
TEST(ModelData, GlyphTreesUseOnlyTheTypesettersNodes) {
  for (const auto& [key, cap] : documents().index.caps) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(cap.math.has_value());
    ASSERT_TRUE(cap.math->is_array() && !cap.math->as_array().empty());
    EXPECT_EQ(cap.math->as_array()[0].as_string(), "g");
    EXPECT_EQ(math_node_fault(*cap.math), "");
    for (const auto& tree : cap.cond_math)
      if (tree) {
        EXPECT_EQ(math_node_fault(*tree), "");
      }
  }
}

// Three named procedures have no explanation. Each explanation has both texts, and every
// placeholder names a symbol of its procedure: out an output, in or val an input.
TEST(ModelData, ExplanationsNameTheCapabilitysSymbols) {
  const auto& [pack, index, catalog, raw] = documents();
  EXPECT_EQ(index.explain.size(), desktop::model_figures::EXPLAINED);
  for (std::string_view key :
       {"bmed_ultrasound_wavelength", "bmed_hh_gating_steady_state", "bmed_lif_subthreshold_voltage"})
    EXPECT_EQ(index.find_explain(key), nullptr) << key;
  for (const auto& [key, explain] : index.explain) {
    SCOPED_TRACE(key);
    const ov::engine::Procedure* p = ov::engine::find_procedure(pack.procedures, key);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(explain.short_ && explain.standard);
    // Pointers let both texts go through one loop; the assertion above makes both dereferences
    // valid.
    for (const std::string* text : {&*explain.short_, &*explain.standard})
      for (const auto& [form, symbol] : placeholders(*text)) {
        if (form == "out") {
          EXPECT_TRUE(
              std::any_of(p->outputs.begin(), p->outputs.end(), [&](const auto& o) { return o.symbol == symbol; }))
              << "{out:" << symbol << "}";
        } else {
          EXPECT_TRUE(form == "in" || form == "val") << form;
          EXPECT_TRUE(
              std::any_of(p->inputs.begin(), p->inputs.end(), [&](const auto& in) { return in.symbol == symbol; }))
              << "{" << form << ":" << symbol << "}";
        }
      }
  }
}

// The single catalog entry must repeat the index's identity; field and summary are compared with
// the raw index text.
TEST(ModelData, CatalogListsTheIndexTopicsByName) {
  const auto& [pack, index, catalog, raw] = documents();
  ASSERT_EQ(catalog.size(), 1u);
  const desktop::IndexModel& entry = catalog[0];
  EXPECT_EQ(entry.id, index.id);
  EXPECT_EQ(entry.display, index.display);
  EXPECT_EQ(entry.version, index.version);
  EXPECT_EQ(entry.field, "Life Sciences");
  EXPECT_EQ(entry.field, raw.find("field")->as_string());
  EXPECT_EQ(entry.summary, raw.find("summary")->as_string());

  // Topics in catalog order with their capability counts; the counts add to 86, one per
  // capability.
  const std::vector<std::pair<std::string, size_t>> expected = {{"Biomechanics", 11},
                                                                {"Diagnostic test statistics", 5},
                                                                {"Epidemic models", 8},
                                                                {"Epidemiological measures of association", 6},
                                                                {"Medical-imaging physics", 14},
                                                                {"Neuron models", 10},
                                                                {"Pharmacokinetic data analysis", 4},
                                                                {"Pharmacokinetic models", 20},
                                                                {"Survival analysis", 8}};
  std::vector<std::pair<std::string, size_t>> topics;
  for (const auto& t : entry.topics) topics.emplace_back(t.name, t.caps.size());
  EXPECT_EQ(topics, expected);

  // The raw index topics must list the same keys in the same positions. Across topics each key
  // appears once and names a capability whose name and kind the catalog repeats.
  const auto& index_topics = raw.find("topics")->as_array();
  ASSERT_EQ(index_topics.size(), entry.topics.size());
  std::set<std::string> listed;
  for (size_t t = 0; t < entry.topics.size(); ++t) {
    const auto& topic = entry.topics[t];
    SCOPED_TRACE(topic.name);
    EXPECT_EQ(index_topics[t].find("name")->as_string(), topic.name);
    const auto& index_caps = index_topics[t].find("caps")->as_array();
    ASSERT_EQ(index_caps.size(), topic.caps.size());
    for (size_t c = 0; c < topic.caps.size(); ++c) {
      const desktop::CatalogCap& cap = topic.caps[c];
      EXPECT_EQ(index_caps[c].as_string(), cap.key);
      EXPECT_TRUE(listed.insert(cap.key).second) << cap.key << " listed twice";
      const desktop::CapData* data = index.find_cap(cap.key);
      ASSERT_NE(data, nullptr) << cap.key;
      EXPECT_EQ(cap.name, data->name);
      EXPECT_EQ(cap.kind, data->kind);
      // Within a topic, names rise strictly in case-blind order, and so do topic names.
      if (c > 0) {
        EXPECT_TRUE(case_blind_less(topic.caps[c - 1].name, cap.name)) << cap.name;
      }
    }
    if (t > 0) {
      EXPECT_TRUE(case_blind_less(entry.topics[t - 1].name, topic.name));
    }
  }
  // As many distinct keys are listed as there are procedures.
  EXPECT_EQ(listed.size(), pack.procedures.size());
  // These guard the indexing below: by the sorted order, bmed_bmr names the first capability of
  // the first topic.
  ASSERT_FALSE(entry.topics.empty());
  ASSERT_FALSE(entry.topics[0].caps.empty());
  EXPECT_EQ(entry.topics[0].caps[0].key, "bmed_bmr");
}

}  // namespace
