// The catalog of the family's subject models, of which the application keeps its own model's
// entry: the source of the display name, topic names and capability names it shows.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace desktop {

// One capability as the catalog lists it; written in the document as [key, name, kind].
struct CatalogCap {
  std::string key;
  std::string name;
  std::string kind;  // "procedure" or "formula"
  friend bool operator==(const CatalogCap&, const CatalogCap&) = default;
};

struct IndexTopic {
  std::string name;
  std::vector<CatalogCap> caps;  // in document order
  friend bool operator==(const IndexTopic&, const IndexTopic&) = default;
};

struct IndexModel {
  std::string id;
  std::string display;
  std::string field;
  std::string summary;
  std::string version;
  std::vector<IndexTopic> topics;  // in document order
  friend bool operator==(const IndexModel&, const IndexModel&) = default;
};

// The kept entries, in document order: those whose id is exactly "biomedical_science".
using Catalog = std::vector<IndexModel>;

// Reads a catalog document and keeps the entries of this application's model. On a document
// the reader rejects, gives the reader's description of what it expected or which key was at
// fault ("missing field `id`", "invalid length 2, expected a tuple of size 3", ...).
std::expected<Catalog, std::string> read_catalog(std::string_view document);

// read_catalog, where a rejected document stops the program: it throws ov::py::InternalFailure
// with "the bundled index is valid: " and the reader's description.
Catalog load_catalog(std::string_view document);
// The same for the built-in catalog document.
Catalog load_catalog();

// The built-in catalog, read on the first call in the process (other threads calling
// meanwhile wait for it) and shared read-only from then on.
const Catalog& catalog();

// The first entry whose id equals model_id byte for byte, or null.
const IndexModel* catalog_model(const Catalog& entries, std::string_view model_id);
const IndexModel* catalog_model(std::string_view model_id);

// A capability found in the catalog, with the name of the topic that lists it. Both point into
// the catalog searched.
struct CatalogCapHit {
  const CatalogCap* cap = nullptr;
  const std::string* topic = nullptr;
};

// Searches only the first entry of model_id, topic by topic in order; the first listing of the
// key wins. None when no entry has that id or no topic lists the key.
std::optional<CatalogCapHit> catalog_capability(const Catalog& entries, std::string_view model_id,
                                                std::string_view key);
std::optional<CatalogCapHit> catalog_capability(std::string_view model_id, std::string_view key);

}  // namespace desktop
