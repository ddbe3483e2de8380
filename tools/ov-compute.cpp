// ov-compute: a developer driver that reads one engine request (or search, or question) per line
// from standard input and writes each answer as one line, using the built-in model (or a
// definition read from a file), and that writes out the built-in documents.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "bms/lib/builtin_data.h"
#include "bms/lib/bundled_model.h"
#include "bms/lib/native_dispatch.h"
#include "ov/ask/read_question.h"
#include "ov/ask/search.h"
#include "ov/engine/compute.h"
#include "ov/engine/pack.h"
#include "ov/figures/planner.h"
#include "ov/json/json.h"

namespace {

constexpr std::string_view USAGE =
    "usage: ov-compute [--definition FILE] [--figures | --search | --ask]\n"
    "       ov-compute --print definition|index|catalog\n"
    "\n"
    "Reads one JSON compute request per line from standard input, for example\n"
    "  {\"key\":\"bmed_bmi\",\"inputs\":{\"m\":\"70 kg\",\"h\":\"1.75 m\"}}\n"
    "and writes the answer of each as one line of JSON to standard output.\n"
    "\n"
    "  --definition FILE  a model definition (JSON) to load instead of the built-in model\n"
    "  --figures          read figure requests instead (a compute request with optional\n"
    "                     \"budget\" and \"ms\") and write each figure answer, a JSON array of\n"
    "                     {\"slug\", \"title\", \"svg\", \"caption\"}; with both \"budget\" and \"ms\"\n"
    "                     given, the figures do not depend on the machine's speed\n"
    "  --search           read capability searches instead: each line a JSON array\n"
    "                     [query, limit], each answer the array of hits\n"
    "  --ask              read typed questions instead: each line a JSON string, each\n"
    "                     answer the ask result\n"
    "  --print DOCUMENT   write the built-in model definition, model index or catalog as\n"
    "                     compiled into the program, and exit\n"
    "  --help             show this text\n"
    "\n"
    "With --definition, the model's procedures answer only for the keys of the built-in model\n"
    "(others answer as a failed procedure, INTERNAL_ERROR); input checks, NEEDS_INPUT and\n"
    "unknown keys follow the file.\n";

// Definitions are a few megabytes at most; a larger file is a wrong argument.
constexpr size_t MAX_DEFINITION_BYTES = size_t{256} << 20;

void put(std::FILE* out, std::string_view text) { std::fwrite(text.data(), 1, text.size(), out); }

constexpr std::string_view NOT_A_SEARCH =
    R"({"error":"each line must be a JSON array [query, limit] of a string and a whole number of at least 0"})";

constexpr std::string_view NOT_A_QUESTION = R"({"error":"each line must be a JSON string, the typed question"})";

// One question line: a JSON string in, the ask result out.
std::string ask_line(const ov::engine::Pack& pack, std::string_view line) {
  auto question = ov::json::read(line);
  if (!question || !question->is_string()) return std::string(NOT_A_QUESTION);
  return ov::json::write(ov::ask::read_question(pack, question->as_string()));
}

// One search line: [query, limit] in, the hits out.
std::string search_line(const ov::engine::Pack& pack, std::string_view line) {
  auto request = ov::json::read(line);
  if (!request || !request->is_array() || request->as_array().size() != 2) return std::string(NOT_A_SEARCH);
  const ov::json::Value& query = request->as_array()[0];
  const ov::json::Value& limit = request->as_array()[1];
  if (!query.is_string() || !limit.is_number() || !limit.number_is_integer_literal()) return std::string(NOT_A_SEARCH);
  std::optional<uint64_t> n = limit.as_u64();
  if (!n) {
    if (!limit.number_text().starts_with("-"))
      n = UINT64_MAX;  // beyond 64 bits: no limit
    else
      return std::string(NOT_A_SEARCH);
  }
  return ov::ask::search_capabilities(pack, query.as_string(), static_cast<size_t>(*n));
}

bool read_file(const char* path, std::string& text) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  char buf[1 << 16];
  size_t n;
  bool ok = true;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    if (text.size() + n > MAX_DEFINITION_BYTES) {
      ok = false;
      break;
    }
    text.append(buf, n);
  }
  if (std::ferror(f)) ok = false;
  std::fclose(f);
  return ok;
}

// The figure answer of one request line. A request that fixes both its budget and the time of
// one evaluation is planned on a clock that never moves, so that its figures are the same on
// every machine.
std::string figure_answer(const ov::engine::Pack& pack, std::string_view request_text) {
  ov::figures::Clock clock;
  if (request_text.size() <= ov::engine::MAX_REQUEST_BYTES) {
    auto request = ov::json::read(request_text, {.max_depth = ov::engine::MAX_REQUEST_DEPTH});
    if (request) {
      const ov::figures::FigureLimits limits = ov::figures::figure_limits(*request);
      if (limits.budget && limits.ms) clock = [] { return ov::figures::TimePoint{}; };
    }
  }
  return ov::figures::compute_figures_json(pack, request_text, std::move(clock));
}

}  // namespace

int main(int argc, char** argv) {
  const char* definition_path = nullptr;
  bool figures = false;
  bool search = false;
  bool ask = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--figures") == 0) {
      figures = true;
      continue;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      put(stdout, USAGE);
      return 0;
    }
    if (std::strcmp(argv[i], "--print") == 0 && i + 1 < argc) {
      std::string_view which = argv[++i];
      std::string_view text = which == "definition" ? bms::definition_document()
                              : which == "index"    ? bms::index_document()
                              : which == "catalog"  ? bms::catalog_document()
                                                    : std::string_view();
      if (text.empty()) {
        put(stderr, std::string("ov-compute: --print takes definition, index or catalog, not '") + argv[i] + "'\n");
        return 2;
      }
      put(stdout, text);
      put(stdout, "\n");
      return 0;
    }
    if (std::strcmp(argv[i], "--search") == 0 || std::strcmp(argv[i], "--ask") == 0) {
      (argv[i][2] == 's' ? search : ask) = true;
      continue;
    }
    if (std::strcmp(argv[i], "--definition") == 0 && i + 1 < argc) {
      definition_path = argv[++i];
      continue;
    }
    put(stderr, std::string("ov-compute: unexpected argument '") + argv[i] + "'\n\n");
    put(stderr, USAGE);
    return 2;
  }
  if (int(figures) + int(search) + int(ask) > 1) {
    put(stderr, "ov-compute: --figures, --search and --ask exclude each other\n");
    return 2;
  }
  // The built-in model is loaded when the first line needs it, so that a run without input
  // never loads it.
  ov::engine::Pack loaded_pack;
  const ov::engine::Pack* pack = nullptr;
  if (definition_path) {
    std::string definition;
    if (!read_file(definition_path, definition)) {
      put(stderr, std::string("ov-compute: cannot read the definition '") + definition_path + "'\n");
      return 1;
    }
    ov::engine::LoadResult<ov::engine::Pack> loaded = ov::engine::load_pack_text(definition);
    if (!loaded) {
      put(stderr, "ov-compute: the definition does not load: " + loaded.error() + "\n");
      return 1;
    }
    loaded_pack = std::move(*loaded);
    loaded_pack.dispatcher = bms::native_dispatch;
    pack = &loaded_pack;
  }

  // Input is read in blocks as it arrives; the answers of the complete lines of a block go out
  // together, before the next read, so no answer waits for more input. A line past the request
  // bound keeps only one byte more than it (which compute_json answers as too large) and drains
  // the rest, so memory stays bounded.
  std::string line;
  std::string answers;
  auto send = [&] {
    if (answers.empty()) return;
    put(stdout, answers);
    std::fflush(stdout);
    answers.clear();
  };
  auto finish_line = [&] {
    if (pack == nullptr) pack = &bms::bundled_model();
    answers += figures  ? figure_answer(*pack, line)
               : search ? search_line(*pack, line)
               : ask    ? ask_line(*pack, line)
                        : ov::engine::compute_json(*pack, line);
    answers.push_back('\n');
    line.clear();
    // A block of many short requests can ask for large answers (figures): write them as they
    // pile up, so what is held stays small.
    if (answers.size() >= (1 << 16)) send();
  };
  static char block[1 << 16];
  bool pending = false;
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const std::string_view chunk(block, static_cast<size_t>(n));
    size_t start = 0;
    while (start < chunk.size()) {
      const size_t end = chunk.find('\n', start);
      const std::string_view piece =
          chunk.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
      if (!piece.empty()) pending = true;
      const size_t room = ov::engine::MAX_REQUEST_BYTES + 1 - std::min(line.size(), ov::engine::MAX_REQUEST_BYTES + 1);
      line.append(piece.substr(0, room));
      if (end == std::string_view::npos) break;
      finish_line();
      pending = false;
      start = end + 1;
    }
    send();
  }
  if (pending) finish_line();
  send();
  return 0;
}
