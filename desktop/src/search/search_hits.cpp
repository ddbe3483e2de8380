// The capability search behind the side panel, with its one-entry cache.
#include "desktop/search/search_hits.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

#include "bms/lib/bundled_model.h"
#include "desktop/compute/engine_calls.h"
#include "desktop/data/app_identity.h"
#include "desktop/data/catalog_records.h"
#include "ov/num/number_text.h"

namespace desktop {
namespace {

// One answered search, keyed by both its query and its limit.
struct CacheEntry {
  std::string query;
  size_t limit = 0;
  std::vector<SearchHit> hits;
};

// The last answered search, shared by every thread. The lock is held only to compare and copy,
// never while the engine searches.
struct SearchCache {
  std::mutex mutex;
  std::optional<CacheEntry> entry;
};

// A function-local static, so it is built once even when several threads make the first call
// together.
SearchCache& search_cache() {
  static SearchCache cache;
  return cache;
}

// Only the leading white space goes: "  heart " becomes "heart ", and a text of only white space
// becomes empty.
std::string_view without_leading_white_space(std::string_view text) {
  std::string_view trimmed = ov::num::trim_white_space(text);
  if (trimmed.empty()) return {};
  return text.substr(static_cast<size_t>(trimmed.data() - text.data()));
}

// bms::bundled_model() is called before every engine call, in both this wrapper and
// search_builtin.
ov::json::Value read_question_builtin(std::string_view question) {
  bms::bundled_model();
  return read_question_value(question);
}

std::string search_builtin(std::string_view query, size_t limit) {
  bms::bundled_model();
  return search_capabilities_text(query, limit);
}

}  // namespace

const QuestionEngine& builtin_question_engine() {
  static const QuestionEngine ENGINE{&search_builtin, &read_question_builtin};
  return ENGINE;
}

// A catalog listing wins over the given name and topic. Without one, an empty name falls back to
// the key. The display name falls back to the model id when the catalog has no such model.
SearchHit make_hit(std::string_view model_id, std::string_view key, std::string_view name, float score,
                   std::string_view topic) {
  SearchHit hit;
  hit.key = std::string(key);
  hit.model_id = model_id;
  hit.score = score;
  if (std::optional<CatalogCapHit> found = catalog_capability(model_id, key)) {
    hit.name = found->cap->name;
    hit.topic = *found->topic;
  } else {
    hit.name = std::string(name.empty() ? key : name);
    hit.topic = std::string(topic);
  }
  const IndexModel* model = catalog_model(model_id);
  hit.model_display = model ? model->display : std::string(model_id);
  return hit;
}

// A NaN score compares neither greater nor less, so the order falls to model id and then key.
bool hit_before(const SearchHit& a, const SearchHit& b) {
  if (a.score > b.score) return true;
  if (a.score < b.score) return false;
  if (a.model_id != b.model_id) return a.model_id < b.model_id;
  return a.key < b.key;
}

// Unreadable or non-array text gives no hits. Items without a string key are skipped, and a
// missing or non-finite score becomes 0. The stable sort keeps the engine's order among hits that
// compare equal.
std::vector<SearchHit> read_search_hits(std::string_view result_text, size_t limit) {
  std::vector<SearchHit> hits;
  auto value = ov::json::read(result_text);
  if (!value || !value->is_array()) return hits;
  for (const ov::json::Value& item : value->as_array()) {
    const ov::json::Value* key = item.find("key");
    if (!key || !key->is_string()) continue;
    float score = 0;
    if (const ov::json::Value* s = item.find("score"); s && s->is_number()) {
      std::optional<double> x = s->as_f64();
      if (x && std::isfinite(*x)) score = static_cast<float>(*x);
    }
    const ov::json::Value* name = item.find("name");
    const ov::json::Value* topic = item.find("topic");
    hits.push_back(make_hit(MODEL_ID, key->as_string(), name && name->is_string() ? name->as_string() : "", score,
                            topic && topic->is_string() ? topic->as_string() : ""));
  }
  std::stable_sort(hits.begin(), hits.end(), hit_before);
  if (hits.size() > limit) hits.resize(limit);
  return hits;
}

// The cache is checked under the lock, released during the search, and locked again to store the
// result. Two threads that miss together both search, and the later store wins.
std::vector<SearchHit> search_hits_with(const QuestionEngine& engine, std::string_view text, size_t limit) {
  std::string_view query = without_leading_white_space(text);
  if (query.empty()) return {};
  SearchCache& cache = search_cache();
  {
    std::lock_guard lock(cache.mutex);
    if (cache.entry && cache.entry->query == query && cache.entry->limit == limit) return cache.entry->hits;
  }
  // The engine gets the limit, and the hits are cut to it again after sorting.
  std::vector<SearchHit> hits = read_search_hits(engine.search(query, limit), limit);
  {
    std::lock_guard lock(cache.mutex);
    cache.entry = CacheEntry{std::string(query), limit, hits};
  }
  return hits;
}

std::vector<SearchHit> search_hits(std::string_view text, size_t limit) {
  return search_hits_with(builtin_question_engine(), text, limit);
}

}  // namespace desktop
