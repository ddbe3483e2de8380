// The self-test's two passes on the main thread, after the workers: the example questions read
// back, and the glyph trees typeset in a toolkit context without a window.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "desktop/selftest/selftest.h"
#include "desktop/ui/fonts.h"

struct ImFontAtlas;

namespace desktop {

struct AskPassCounts {
  uint64_t examples = 0;
  uint64_t read_as_own = 0;
  uint64_t own_in_top6 = 0;
};

// Asks every example question of every model that the catalog lists.
AskPassCounts ask_pass(const SelftestSetup& setup);

struct MathPassCounts {
  uint64_t formulas = 0;
  uint64_t typeset = 0;
  uint64_t conditions = 0;
  uint64_t conditions_typeset = 0;
  std::vector<std::string> failures;  // in walk order: capabilities by key
};

// The application's fonts in an atlas of their own, built in memory. Needs no toolkit context,
// so the main thread builds it while the workers compute.
struct TypesetFonts {
  std::unique_ptr<ImFontAtlas> atlas;
  FontSet fonts;
  TypesetFonts();
  ~TypesetFonts();
  TypesetFonts(TypesetFonts&&) noexcept;
  TypesetFonts& operator=(TypesetFonts&&) noexcept;
};
TypesetFonts prepare_typeset_fonts();

// Typesets every formula and condition tree of every model that the catalog lists, in a
// toolkit context of its own over `fonts`, one frame begun with empty input; the context that
// was current before is current again afterwards.
MathPassCounts math_pass(const SelftestSetup& setup, const TypesetFonts& fonts);

// The capabilities of a model's index in key order, so the failure lines come in a fixed order.
std::vector<const std::pair<const std::string, CapData>*> caps_by_key(const ModelIndex& index);

}  // namespace desktop
