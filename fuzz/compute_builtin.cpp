// libFuzzer target for the built-in model's procedures through the JSON compute entry: any bytes
// give one JSON answer with an outcome, and a SOLVED answer never lacks an output's value.
// Started with an empty corpus directory, it first writes its seeds there: every capability's
// worked example and the inputs of every documented question, taken from the model data.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "bms/lib/builtin_data.h"
#include "bms/lib/bundled_model.h"
#include "ov/engine/compute.h"
#include "ov/json/json.h"

namespace {

using ov::json::Value;

std::string request_text(const std::string& key, Value::Object inputs) {
  Value::Object request;
  request.emplace_back("key", Value::from_string(key));
  request.emplace_back("inputs", Value::from_object(std::move(inputs)));
  return ov::json::write(Value::from_object(std::move(request)));
}

void write_seed(const std::filesystem::path& dir, const std::string& name, const std::string& text) {
  std::FILE* f = std::fopen((dir / name).c_str(), "wb");
  if (!f) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// The seeds as the application would send them: value texts with their units.
void write_seeds(const std::filesystem::path& dir) {
  auto index = ov::json::read(bms::index_document());
  auto definition = ov::json::read(bms::definition_document());
  if (!index || !definition) std::abort();
  size_t n = 0;
  if (const Value* caps = index->find("caps"); caps && caps->is_object()) {
    for (const auto& [key, cap] : caps->as_object()) {
      const Value* example = cap.find("example");
      if (!example || !example->is_object()) continue;
      Value::Object inputs;
      for (const auto& [symbol, pair] : example->as_object()) {
        if (!pair.is_array() || pair.as_array().size() < 2) continue;
        const std::string& value = pair.as_array()[0].as_string();
        const std::string& unit = pair.as_array()[1].as_string();
        inputs.emplace_back(symbol, Value::from_string(unit.empty() ? value : value + " " + unit));
      }
      write_seed(dir, "example-" + key, request_text(key, std::move(inputs)));
    }
  }
  if (const Value* forms = definition->find("forms"); forms && forms->is_array()) {
    for (const Value& form : forms->as_array()) {
      const Value* key = form.find("key");
      const Value* inputs = form.find("inputs");
      if (!key || !key->is_string() || !inputs || !inputs->is_object()) continue;
      write_seed(dir, "form-" + std::to_string(n++) + "-" + key->as_string(),
                 request_text(key->as_string(), inputs->as_object()));
    }
  }
}

bool every_value_present(const Value& v) {
  if (v.is_null()) return false;
  if (v.is_array())
    for (const Value& item : v.as_array())
      if (!every_value_present(item)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The first argument that is not a flag is the corpus directory; seed it when it is empty.
  for (int i = 1; i < *argc; ++i) {
    std::string_view arg = (*argv)[i];
    if (arg.empty() || arg[0] == '-') continue;
    std::error_code ec;
    if (std::filesystem::is_directory(arg, ec) && std::filesystem::is_empty(arg, ec)) write_seeds(arg);
    break;
  }
  (void)bms::bundled_model();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view request(reinterpret_cast<const char*>(data), size);
  std::string answer = ov::engine::compute_json(bms::bundled_model(), request);
  auto read = ov::json::read(answer);
  if (!read || !read->is_object()) std::abort();
  const Value* outcome = read->find("outcome");
  if (outcome == nullptr || !outcome->is_string()) std::abort();
  if (outcome->as_string() == "SOLVED") {
    // Only the Kaplan-Meier median has a null that answers ("not reached"). A SOLVED request
    // is JSON with a key.
    auto parsed = ov::json::read(request);
    const Value* key = parsed ? parsed->find("key") : nullptr;
    const bool km = key && key->as_string() == "bmed_km_survival_median";
    if (const Value* values = read->find("values"))
      for (const Value& row : values->as_array())
        if (!(km && row.as_array()[0].as_string() == "median") && !every_value_present(row.as_array()[1])) std::abort();
  }
  return 0;
}
