// The ask and typesetting passes of the self-test.
#include "desktop/selftest/selftest_passes.h"

#include <imgui.h>

#include <algorithm>
#include <variant>

#include "desktop/math/formula.h"
#include "desktop/search/ask.h"
#include "desktop/ui/fonts.h"

namespace desktop {
namespace {

// A toolkit context of its own for the pass over the prepared atlas, one frame begun with empty
// input. The context that was current before comes back when it ends.
class WindowlessContext {
 public:
  // Remembers the current context before creating one over the prepared atlas, so the destructor
  // can restore it; the constructor then makes the new context current, because the calls that
  // follow act on the current one.
  explicit WindowlessContext(const TypesetFonts& fonts)
      : previous_(ImGui::GetCurrentContext()), context_(ImGui::CreateContext(fonts.atlas.get())) {
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    // Null names keep the context from reading or writing a settings file and a log file.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.FontDefault = fonts.fonts.body;
    // A fixed display size and a positive frame time give NewFrame the input it needs without a
    // window.
    io.DisplaySize = ImVec2(1320.0f, 860.0f);
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
  }
  // Ends the frame begun in the constructor before the context is destroyed, then makes the
  // earlier context current again, even if it was null.
  ~WindowlessContext() {
    ImGui::EndFrame();
    ImGui::DestroyContext(context_);
    ImGui::SetCurrentContext(previous_);
  }
  WindowlessContext(const WindowlessContext&) = delete;
  WindowlessContext& operator=(const WindowlessContext&) = delete;

 private:
  ImGuiContext* previous_;
  ImGuiContext* context_;
};

// For example, model "m1" and key "k" give "m1/k", the prefix of each failure line.
std::string label_of(std::string_view model_id, std::string_view key) {
  std::string label(model_id);
  label += '/';
  label += key;
  return label;
}

bool hit_is(const SearchHit& hit, std::string_view model_id, std::string_view key) {
  return hit.model_id == model_id && hit.key == key;
}

}  // namespace

TypesetFonts::TypesetFonts() = default;
TypesetFonts::~TypesetFonts() = default;
TypesetFonts::TypesetFonts(TypesetFonts&&) noexcept = default;
TypesetFonts& TypesetFonts::operator=(TypesetFonts&&) noexcept = default;

TypesetFonts prepare_typeset_fonts() {
  TypesetFonts prepared;
  prepared.atlas = std::make_unique<ImFontAtlas>();
  prepared.fonts = add_fonts(*prepared.atlas);
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  // The returned pixels go unused; the call is made so that the glyphs are in the atlas before a
  // context uses it.
  prepared.atlas->GetTexDataAsRGBA32(&pixels, &width, &height);  // no renderer builds it here
  return prepared;
}

// The pointers point into index.caps, so they are valid only while that index lives unchanged.
std::vector<const std::pair<const std::string, CapData>*> caps_by_key(const ModelIndex& index) {
  std::vector<const std::pair<const std::string, CapData>*> caps;
  caps.reserve(index.caps.size());
  for (const auto& entry : index.caps) caps.push_back(&entry);
  std::ranges::sort(caps, {}, [](const auto* entry) -> const std::string& { return entry->first; });
  return caps;
}

// Each model is walked once for each catalog entry with its id, and a model with no such entry is
// skipped. For example, 10 questions where 7 come back with their own capability on top, 2 have it
// among the others and 1 gets no answer give 10, 7 and 9.
AskPassCounts ask_pass(const SelftestSetup& setup) {
  AskPassCounts counts;
  for (const SelftestModel& model : setup.models) {
    const std::string_view id = model.entry->model_id;
    for (const IndexModel& listed : *setup.catalog) {
      if (listed.id != id) continue;
      for (const auto* entry : caps_by_key(*model.index)) {
        const std::string& key = entry->first;
        const CapData& cap = entry->second;
        if (cap.question.empty()) continue;
        ++counts.examples;
        const AskResult result = ask_with(*setup.questions, cap.question);
        const AskAnswer* answer = std::get_if<AskAnswer>(&result);
        // A result other than an answer counts only as an example.
        if (answer == nullptr) continue;
        const bool own = hit_is(answer->hit, listed.id, key);
        if (own) ++counts.read_as_own;
        if (own || std::ranges::any_of(answer->others, [&](const SearchHit& h) { return hit_is(h, listed.id, key); }))
          ++counts.own_in_top6;
      }
    }
  }
  return counts;
}

// The context lives for the whole walk, so every typeset_formula call runs inside its single
// frame.
MathPassCounts math_pass(const SelftestSetup& setup, const TypesetFonts& fonts) {
  MathPassCounts counts;
  const WindowlessContext context(fonts);
  for (const SelftestModel& model : setup.models) {
    const std::string_view id = model.entry->model_id;
    for (const IndexModel& listed : *setup.catalog) {
      if (listed.id != id) continue;
      for (const auto* entry : caps_by_key(*model.index)) {
        const std::string& key = entry->first;
        const CapData& cap = entry->second;
        // Equation text alone raises formulas but not typeset, because only a tree is typeset.
        if (!cap.eq.empty() || cap.math) ++counts.formulas;
        if (cap.math) {
          auto set = typeset_formula(fonts.fonts, *cap.math, EQUATION_SIZE);
          // A failure is kept as "model/key: error" and the walk goes on.
          if (set)
            ++counts.typeset;
          else
            counts.failures.push_back(label_of(listed.id, key) + ": " + set.error());
        }
        // Every condition is counted, but only conditions with a tree are typeset; a missing tree
        // is neither typeset nor a failure.
        counts.conditions += cap.conditions.size();
        for (const std::optional<MathNode>& tree : cap.cond_math) {
          if (!tree) continue;
          auto set = typeset_formula(fonts.fonts, *tree, CONDITION_SIZE);
          if (set)
            ++counts.conditions_typeset;
          else
            counts.failures.push_back(label_of(listed.id, key) + " (condition): " + set.error());
        }
      }
    }
  }
  return counts;
}

}  // namespace desktop
