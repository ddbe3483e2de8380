// Capability search for the side panel and the ask road: the engine's hits read into records
// named from the catalog, ordered, cut to a limit, and the last answer kept for the next frame.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ov/json/json.h"

namespace desktop {

struct SearchHit {
  std::string key;
  std::string name;           // the catalog's, else the engine's, else the key
  std::string topic;          // the catalog topic listing it, else the engine's
  std::string model_display;  // the catalog's display name of the model, else its id
  std::string_view model_id;  // static text: "biomedical_science"
  float score = 0;
  friend bool operator==(const SearchHit&, const SearchHit&) = default;
};

// The engine calls search and ask make, replaceable for tests.
struct QuestionEngine {
  std::string (*search)(std::string_view query, size_t limit);
  ov::json::Value (*read_question)(std::string_view question);
};
// The engine's own capability search and question reader.
const QuestionEngine& builtin_question_engine();

// The hit for a capability: names and topic from the catalog when it lists the key.
SearchHit make_hit(std::string_view model_id, std::string_view key, std::string_view name, float score,
                   std::string_view topic);

// Best score first, then model id, then key (byte order). A NaN score ties.
bool hit_before(const SearchHit& a, const SearchHit& b);

// At most `limit` hits for the text without its leading white space; none for a text of only
// white space. The last query and limit answered are kept: the same again is a copy, not a search.
std::vector<SearchHit> search_hits(std::string_view text, size_t limit);
std::vector<SearchHit> search_hits_with(const QuestionEngine& engine, std::string_view text, size_t limit);

// The engine's search result text read into ordered hits, cut to `limit`.
std::vector<SearchHit> read_search_hits(std::string_view result_text, size_t limit);

}  // namespace desktop
