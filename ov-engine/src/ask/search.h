// Capability search: the capabilities of the loaded model ranked for a few typed words, written
// as one compact JSON array of hits.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "ov/engine/pack.h"

namespace ov::ask {

// The hits [{key, name, kind, topic, score, snippet}, ...] best first, at most `limit`; "[]"
// for a text that matches nothing. Reads at most the text's first 200 characters and 12 words.
std::string search_capabilities(const engine::Pack& pack, std::string_view text, size_t limit);

// The first n characters of a text (all of it when it has no more).
std::string first_chars(std::string_view text, size_t n);

struct IndexedCapability;
// A hit's JSON text up to its score ({"key":...,"score":), and from its snippet, cut from
// `source`, on (,"snippet":...}): the question index writes them once for every capability.
void append_hit_head(std::string& out, const IndexedCapability& cap);
void append_hit_tail(std::string& out, std::string_view source);

}  // namespace ov::ask
