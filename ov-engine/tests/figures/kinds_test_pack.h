// A small model definition and dispatcher whose answers hold the values the built-in model
// never gives: complex roots, a matrix, a shifted text, truth values over assignments and
// formulas, genotypes, a graph, points and vectors in the plane, and texts read by prefix.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ov/engine/pack.h"
#include "ov/figures/readers.h"
#include "ov/json/json.h"

namespace ov::figures::testing {

// The definition loaded by kinds_test_pack. Inputs carry either a "type" (text, integer, edges,
// matrix, vector) or a "kind", and each dispatcher branch reads its arguments by the matching
// variant. Every key here has a branch in kinds_test_dispatch except k_arrows, which falls through
// to the failed outcome.
inline constexpr std::string_view KINDS_TEST_DEFINITION = R"json({
  "kinds": {
    "length": {"dim": ["0", "1", "0", "0", "0", "0", "0", "0"], "unit": "m"}
  },
  "relations": [],
  "procedures": [
    {"key": "k_roots", "name": "Roots", "method": "z^2 - 2z + c = 0", "primary": "z1", "native": true,
     "inputs": [{"symbol": "c", "kind": "number", "meaning": "constant term"}],
     "outputs": [{"symbol": "z1", "kind": "number", "meaning": "first root"},
                 {"symbol": "z2", "kind": "number", "meaning": "second root"},
                 {"symbol": "disc", "kind": "number", "meaning": "discriminant"}],
     "structured_example": "solve('k_roots', c='2')"},
    {"key": "k_matrix", "name": "Matrix", "method": "M", "primary": "M", "native": true,
     "inputs": [{"symbol": "s", "kind": "number", "meaning": "scale"}],
     "outputs": [{"symbol": "M", "kind": "number", "meaning": "the rotation matrix"},
                 {"symbol": "edges_seen", "kind": "number", "meaning": "edge matrix"}],
     "structured_example": "solve('k_matrix', s='1')"},
    {"key": "k_shift", "name": "Shift", "method": "Caesar", "primary": "coded", "native": true,
     "inputs": [{"symbol": "word", "type": "text", "meaning": "plain text"},
                {"symbol": "k", "type": "integer", "kind": "number", "meaning": "shift"}],
     "outputs": [{"symbol": "coded", "kind": "number", "meaning": "coded text"}],
     "structured_example": "solve('k_shift', word='abc', k=1)"},
    {"key": "k_logic", "name": "Logic", "method": "p and not q", "primary": "holds", "native": true,
     "inputs": [{"symbol": "values", "type": "text", "meaning": "truth values"}],
     "outputs": [{"symbol": "holds", "kind": "number", "meaning": "Whether p and not q holds"}],
     "structured_example": "solve('k_logic', values='p = 1, q = 0')"},
    {"key": "k_formula", "name": "Formula", "method": "f and g", "primary": "sat", "native": true,
     "inputs": [{"symbol": "f", "type": "text", "meaning": "first formula"},
                {"symbol": "g", "type": "text", "meaning": "second formula", "required": false}],
     "outputs": [{"symbol": "sat", "kind": "number", "meaning": "Both formulas hold"},
                 {"symbol": "witness", "kind": "number", "meaning": "a satisfying assignment"}],
     "structured_example": "solve('k_formula', f='p and not q')"},
    {"key": "k_genes", "name": "Genes", "method": "dominant share", "primary": "share", "native": true,
     "inputs": [{"symbol": "p1", "type": "text", "meaning": "first parent"},
                {"symbol": "p2", "type": "text", "meaning": "second parent"}],
     "outputs": [{"symbol": "share", "kind": "number", "meaning": "share of dominant alleles"}],
     "structured_example": "solve('k_genes', p1='AaBb', p2='aaBb')"},
    {"key": "k_graph", "name": "Graph", "method": "degrees", "primary": "best_node", "native": true,
     "inputs": [{"symbol": "g", "type": "edges", "meaning": "network"},
                {"symbol": "start", "type": "text", "meaning": "start nodes", "required": false},
                {"symbol": "at", "type": "matrix", "meaning": "node coordinates", "required": false}],
     "outputs": [{"symbol": "best_node", "kind": "number", "meaning": "node of highest degree"},
                 {"symbol": "degree", "kind": "number", "meaning": "degree per node"}],
     "structured_example": "solve('k_graph', g='X-Y 2, Y-Z 3, Z-X 4')"},
    {"key": "k_points", "name": "Points", "method": "side of w.x + b", "primary": "cluster", "native": true,
     "inputs": [{"symbol": "X", "type": "matrix", "meaning": "points"},
                {"symbol": "w", "type": "vector", "meaning": "normal"},
                {"symbol": "b", "kind": "number", "meaning": "offset"}],
     "outputs": [{"symbol": "cluster", "kind": "number", "meaning": "side per point"}],
     "structured_example": "solve('k_points', X='0 0; 1 1; 2 0', w='1, -1', b='0')"},
    {"key": "k_vectors", "name": "Vectors", "method": "u + v", "primary": "sum", "native": true,
     "inputs": [{"symbol": "u", "type": "vector", "meaning": "first vector"},
                {"symbol": "v", "type": "vector", "meaning": "second vector"}],
     "outputs": [{"symbol": "sum", "kind": "length", "meaning": "sum of the vectors"},
                 {"symbol": "diff", "kind": "length", "meaning": "difference of the vectors"}],
     "structured_example": "solve('k_vectors', u='3, 4', v='1, 0')"},
    {"key": "k_prefix", "name": "Prefix", "method": "letters plus vowels", "primary": "score", "native": true,
     "inputs": [{"symbol": "word", "type": "text", "meaning": "word"}],
     "outputs": [{"symbol": "score", "kind": "number", "meaning": "word score"}],
     "structured_example": "solve('k_prefix', word='banana')"},
    {"key": "k_pair", "name": "Pair", "method": "2 len(a) + len(b)", "primary": "score", "native": true,
     "inputs": [{"symbol": "a", "type": "text", "meaning": "first word"},
                {"symbol": "b", "type": "text", "meaning": "second word"},
                {"symbol": "c", "type": "text", "meaning": "third word", "required": false}],
     "outputs": [{"symbol": "score", "kind": "number", "meaning": "Pair score"}],
     "structured_example": "solve('k_pair', a='abcd', b='xyz')"},
    {"key": "k_arrows", "name": "Arrows", "method": "none", "primary": "r", "native": true,
     "inputs": [{"symbol": "a1", "type": "vector"}, {"symbol": "a2", "type": "vector"},
                {"symbol": "a3", "type": "vector"}, {"symbol": "a4", "type": "vector"},
                {"symbol": "a5", "type": "vector"}, {"symbol": "a6", "type": "vector"},
                {"symbol": "d", "kind": "length", "type": "vector"}, {"symbol": "P", "type": "matrix"}],
     "outputs": [{"symbol": "r", "kind": "number", "meaning": "result"}],
     "structured_example": "solve('k_arrows', a1='1, 2')"}
  ]
})json";

// Dispatches counted since the last reset.
inline int& kinds_dispatch_count() {
  // Each thread keeps its own count, so tests on different threads do not see each other's
  // dispatches. Callers reset it by assigning 0 through the returned reference.
  thread_local int count = 0;
  return count;
}

// The text inputs of each dispatch, in call order ("p1|p2" for two of them).
inline std::vector<std::string>& kinds_calls() {
  // Per thread, like the count. It only grows until a caller clears it through the returned
  // reference.
  thread_local std::vector<std::string> calls;
  return calls;
}

// Wraps a double as a JSON number; every numeric answer below goes through it.
inline json::Value kn(double x) { return json::Value::from_f64(x); }

// A complex answer is an object with "re" first and "im" second.
inline json::Value complex_value(double re, double im) {
  json::Value::Object o;
  o.emplace_back("re", kn(re));
  o.emplace_back("im", kn(im));
  return json::Value::from_object(std::move(o));
}

// Points into args, so the pointer is valid only while args lives unchanged; gives nullptr when
// the name is absent.
inline const engine::InputArg* arg_of(const engine::ArgMap& args, const char* name) {
  auto it = args.find(name);
  return it == args.end() ? nullptr : &it->second;
}

// Reads a Number or an Integer argument as a double. A missing argument, or one of any other
// variant such as Text, gives fallback. So k_roots without c works on c = 0.
inline double kinds_number(const engine::ArgMap& args, const char* name, double fallback = 0) {
  const engine::InputArg* a = arg_of(args, name);
  if (a == nullptr) return fallback;
  if (const auto* n = std::get_if<engine::InputArg::Number>(&a->value)) return n->value;
  if (const auto* i = std::get_if<engine::InputArg::Integer>(&a->value)) return static_cast<double>(i->value);
  return fallback;
}

// A missing or non-text argument reads as the empty string. The length- and letter-based
// procedures below therefore count it as zero characters.
inline std::string kinds_text(const engine::ArgMap& args, const char* name) {
  const engine::InputArg* a = arg_of(args, name);
  if (a == nullptr) return std::string();
  const auto* t = std::get_if<engine::InputArg::Text>(&a->value);
  return t ? t->value : std::string();
}

// A boolean formula over 1, 0, true, false, and, or, not and brackets; any other name counts
// as true. Nothing for a text that does not parse.
class TruthReader {
 public:
  // Splits the text into words. Each bracket is a word of its own, and a run of letters, digits
  // and underscores is one word in lower case. Spaces are skipped, and any other character clears
  // ok_ and stops. "P and (not q)" gives p, and, (, not, q, ).
  explicit TruthReader(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
      const char c = text[i];
      if (c == ' ') {
        ++i;
      } else if (c == '(' || c == ')') {
        words_.emplace_back(1, c);
        ++i;
      } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
        size_t j = i;
        while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_')) ++j;
        std::string w(text.substr(i, j - i));
        for (char& ch : w) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        words_.push_back(std::move(w));
        i = j;
      } else {
        ok_ = false;
        return;
      }
    }
  }
  // A formula must use every word. "1 0" reads 1 as true, but the second word is left over, so the
  // whole text gives nothing, as does a bad character.
  std::optional<bool> value() {
    if (!ok_) return std::nullopt;
    std::optional<bool> v = disjunction();
    if (!v || at_ != words_.size()) return std::nullopt;
    return v;
  }

 private:
  // The precedence is or below and below not. "1 or 0 and 0" is 1 or (0 and 0), which is true.
  std::optional<bool> disjunction() {
    std::optional<bool> v = conjunction();
    while (v && peek("or")) {
      ++at_;
      std::optional<bool> w = conjunction();
      if (!w) return std::nullopt;
      v = *v || *w;
    }
    return v;
  }
  // Evaluates left to right. The right operand is still parsed when v is already false, so a
  // malformed right side fails the whole formula.
  std::optional<bool> conjunction() {
    std::optional<bool> v = negation();
    while (v && peek("and")) {
      ++at_;
      std::optional<bool> w = negation();
      if (!w) return std::nullopt;
      v = *v && *w;
    }
    return v;
  }
  // Leading nots nest by recursion, so "not not 0" is false. Otherwise one word is consumed. "("
  // must close with ")". A stray ")", "and" or "or" in operand position fails. Only "0" and
  // "false" are false; every other word, such as "1", "true" or "p", is true.
  std::optional<bool> negation() {
    if (peek("not")) {
      ++at_;
      std::optional<bool> v = negation();
      return v ? std::optional<bool>(!*v) : std::nullopt;
    }
    if (at_ >= words_.size()) return std::nullopt;
    const std::string& w = words_[at_++];
    if (w == "(") {
      std::optional<bool> v = disjunction();
      if (!v || !peek(")")) return std::nullopt;
      ++at_;
      return v;
    }
    if (w == ")" || w == "and" || w == "or") return std::nullopt;
    return !(w == "0" || w == "false");
  }
  // Compares whole words, so "orange" is an operand and not "or".
  bool peek(std::string_view w) const { return at_ < words_.size() && words_[at_] == w; }

  // The words in text order, all letters lower-cased.
  std::vector<std::string> words_;
  // Index of the next unread word; it only moves forward.
  size_t at_ = 0;
  // Cleared by the constructor on a character that cannot start a word.
  bool ok_ = true;
};

// Counts the call, records its text arguments, then branches on key and computes a fixed answer.
// An unknown key gives PO::failed(), and wrongly shaped or out-of-range input gives a refusal with
// a message.
inline engine::ProcedureOutcome kinds_test_dispatch(std::string_view key, const engine::ArgMap& args) {
  using PO = engine::ProcedureOutcome;
  using V = json::Value;
  ++kinds_dispatch_count();
  {
    // Texts are joined in this fixed name order, not in the order given; p1='AaBb', p2='aaBb'
    // records "AaBb|aaBb". A call with no text argument records nothing, so kinds_calls() can be
    // shorter than the count.
    std::string texts;
    for (const char* name : {"values", "f", "g", "p1", "p2", "word", "a", "b"})
      if (const engine::InputArg* a = arg_of(args, name))
        if (const auto* t = std::get_if<engine::InputArg::Text>(&a->value))
          texts += (texts.empty() ? "" : "|") + t->value;
    if (!texts.empty()) kinds_calls().push_back(std::move(texts));
  }
  if (key == "k_roots") {
    // For z^2 - 2z + c = 0 the discriminant is 4 - 4c and the roots are 1 ± sqrt(d)/2. With c = 2,
    // d = -4, giving z1 = 1 + 1i and z2 = 1 - 1i. With c = 1, d = 0 and both roots are 1 + 0i.
    const double c = kinds_number(args, "c");
    const double d = 4 - 4 * c;
    V z1 = d < 0 ? complex_value(1, std::sqrt(-d) / 2) : complex_value(1 + std::sqrt(d) / 2, 0);
    V z2 = d < 0 ? complex_value(1, -std::sqrt(-d) / 2) : complex_value(1 - std::sqrt(d) / 2, 0);
    return PO::done({{"z1", std::move(z1)}, {"z2", std::move(z2)}, {"disc", kn(d)}}, 0);
  }
  if (key == "k_matrix") {
    // M is [[s, -s], [2s, 0.5]] and edges_seen is always [[1, 2], [3, 4]], placed before M in the
    // answer. With s = 1, M is [[1, -1], [2, 0.5]].
    const double s = kinds_number(args, "s");
    V::Array m{V::from_array({kn(s), kn(-s)}), V::from_array({kn(2 * s), kn(0.5)})};
    V::Array e{V::from_array({kn(1), kn(2)}), V::from_array({kn(3), kn(4)})};
    return PO::done({{"edges_seen", V::from_array(std::move(e))}, {"M", V::from_array(std::move(m))}}, 0);
  }
  if (key == "k_shift") {
    std::string word = kinds_text(args, "word");
    // The cast truncates k toward zero, and a shift outside -100..100 is refused before any letter
    // moves. Letters keep their case and other characters stay as they are. The double modulo
    // folds negative shifts: 'a' with k = -1 gives -1 % 26 = -1, then (-1 + 26) % 26 = 25, which
    // is 'z'. "abc" with k = 1 gives "bcd".
    const int k = static_cast<int>(kinds_number(args, "k"));
    if (k < -100 || k > 100) return PO::refused("give a shift from -100 to 100");
    for (char& c : word) {
      const char base = c >= 'a' && c <= 'z' ? 'a' : c >= 'A' && c <= 'Z' ? 'A' : 0;
      if (base) c = static_cast<char>(base + (((c - base + k) % 26) + 26) % 26);
    }
    return PO::done({{"coded", V::from_string(word)}}, 0);
  }
  if (key == "k_logic") {
    // Values are cut out of this same text by each assignment's start and end offsets. "1", "t"
    // and "true", in any case, are true; every other value is false. p and q start false, a
    // repeated name keeps its last value, and other names are ignored. "p = 1, q = 0" holds.
    const std::string text = kinds_text(args, "values");
    std::optional<std::vector<Assignment>> read = read_assignments(text);
    if (!read) return PO::refused("give values such as p = 1, q = 0");
    bool p = false, q = false;
    for (const Assignment& a : *read) {
      std::string v = text.substr(a.value_start, a.value_end - a.value_start);
      for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      const bool b = v == "1" || v == "t" || v == "true";
      if (a.name == "p") p = b;
      if (a.name == "q") q = b;
    }
    return PO::done({{"holds", V::from_bool(p && !q)}}, 0);
  }
  if (key == "k_formula") {
    // f must parse. An absent g counts as true, but a g that is present and does not parse is
    // refused; a non-text g reads as "", which also fails. The witness is the same whatever the
    // formulas: p as a truth value and q as the number 0.
    std::optional<bool> f = TruthReader(kinds_text(args, "f")).value();
    std::optional<bool> g = arg_of(args, "g") ? TruthReader(kinds_text(args, "g")).value() : std::optional<bool>(true);
    if (!f || !g) return PO::refused("give formulas of and, or and not");
    V::Object witness;
    witness.emplace_back("p", V::from_bool(true));
    witness.emplace_back("q", kn(0));
    return PO::done({{"sat", V::from_bool(*f && *g)}, {"witness", V::from_object(std::move(witness))}}, 0);
  }
  if (key == "k_genes") {
    // The share of ASCII capitals among all characters of p1 followed by p2. "AaBb" + "aaBb" has 3
    // capitals in 8 characters, giving 0.375. Two empty texts give 0, avoiding a division by zero.
    const std::string all = kinds_text(args, "p1") + kinds_text(args, "p2");
    double upper = 0;
    for (char c : all) upper += c >= 'A' && c <= 'Z' ? 1 : 0;
    return PO::done({{"share", kn(all.empty() ? 0 : upper / static_cast<double>(all.size()))}}, 0);
  }
  if (key == "k_graph") {
    // Expects g as an Edges argument. Only each edge's two ends are read, and each end adds 1, so
    // a loop X-X adds 2 to X. For "X-Y 2, Y-Z 3, Z-X 4" every node has degree 2. Only a strictly
    // larger degree replaces best, so ties keep the first node seen, X. Each reported degree is
    // the count plus 0.5, here 2.5.
    const auto& edges = std::get<engine::InputArg::Edges>(arg_of(args, "g")->value).edges;
    std::vector<std::string> nodes;
    std::vector<double> degree;
    // Linear search keeps nodes in order of first appearance; return void(...) leaves after
    // raising an existing node.
    auto count = [&](const std::string& n) {
      for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i] == n) return void(degree[i] += 1);
      nodes.push_back(n);
      degree.push_back(1);
    };
    for (const engine::Edge& e : edges) {
      count(e.from);
      count(e.to);
    }
    size_t best = 0;
    for (size_t i = 1; i < nodes.size(); ++i)
      if (degree[i] > degree[best]) best = i;
    V::Array d;
    for (double x : degree) d.push_back(kn(x + 0.5));
    return PO::done({{"best_node", V::from_string(nodes[best])}, {"degree", V::from_array(std::move(d))}}, 0);
  }
  if (key == "k_points") {
    // Expects X as a matrix and w as a vector. The call is refused unless w has two entries and
    // the first row has two. A point gets 1 when w·x + b >= 0, else 0. For X = 0 0; 1 1; 2 0 with
    // w = (1, -1) and b = 0 the sums are 0, 0 and 2, so every side is 1.
    const auto& rows = std::get<engine::InputArg::Matrix>(arg_of(args, "X")->value).rows;
    const auto& w = std::get<engine::InputArg::Vector>(arg_of(args, "w")->value).values;
    const double b = kinds_number(args, "b");
    if (w.size() != 2 || rows[0].size() != 2) return PO::refused("give two columns and two weights");
    V::Array side;
    for (const auto& r : rows) side.push_back(kn(w[0] * r[0] + w[1] * r[1] + b >= 0 ? 1 : 0));
    return PO::done({{"cluster", V::from_array(std::move(side))}}, 0);
  }
  if (key == "k_vectors") {
    // Both vectors need exactly two entries. u = (3, 4) and v = (1, 0) give sum (4, 4) and diff
    // (2, 4).
    const auto& u = std::get<engine::InputArg::Vector>(arg_of(args, "u")->value).values;
    const auto& v = std::get<engine::InputArg::Vector>(arg_of(args, "v")->value).values;
    if (u.size() != 2 || v.size() != 2) return PO::refused("give two entries per vector");
    return PO::done({{"sum", V::from_array({kn(u[0] + v[0]), kn(u[1] + v[1])})},
                     {"diff", V::from_array({kn(u[0] - v[0]), kn(u[1] - v[1])})}},
                    0);
  }
  if (key == "k_prefix") {
    // The byte length plus the count of lower-case ASCII vowels. "banana" scores 6 + 3 = 9;
    // capital vowels do not count.
    const std::string w = kinds_text(args, "word");
    double vowels = 0;
    for (char c : w) vowels += std::string_view("aeiou").find(c) != std::string_view::npos ? 1 : 0;
    return PO::done({{"score", kn(static_cast<double>(w.size()) + vowels)}}, 0);
  }
  if (key == "k_pair") {
    // Lengths are in bytes and the optional c is never read. "abcd" and "xyz" give 2 * 4 + 3 = 11.
    const double a = static_cast<double>(kinds_text(args, "a").size()),
                 b = static_cast<double>(kinds_text(args, "b").size());
    return PO::done({{"score", kn(2 * a + b)}}, 0);
  }
  // Reached by k_arrows and by any key not listed.
  return PO::failed();
}

inline const engine::Pack& kinds_test_pack() {
  // Built once, on the first call, and shared by every later caller. If the definition fails to
  // load, the loader's error is reported as a test failure and the process aborts, because there
  // is no pack to return. The dispatcher is attached only after a successful load.
  static const engine::Pack pack = [] {
    auto loaded = engine::load_pack_text(KINDS_TEST_DEFINITION);
    if (!loaded) {
      ADD_FAILURE() << loaded.error();
      std::abort();
    }
    engine::Pack p = std::move(*loaded);
    p.dispatcher = kinds_test_dispatch;
    return p;
  }();
  return pack;
}

}  // namespace ov::figures::testing
