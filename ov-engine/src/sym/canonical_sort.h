// The stable sort by canonical order that the constructors share: insertion for the short
// lists that most operations make (no buffer to allocate), the library's merge sort beyond.
#pragma once

#include <algorithm>
#include <vector>

#include "ov/sym/sym_api.h"

namespace ov::sym {

// Sorts items stably by expr_cmp of key(item).
template <class T, class Key>
void sort_canonical_by(std::vector<T>& items, Key key) {
  auto less = [&](const T& a, const T& b) { return expr_cmp(key(a), key(b)) == ExprOrder::Less; };
  if (items.size() > 16) {
    std::stable_sort(items.begin(), items.end(), less);
    return;
  }
  for (size_t i = 1; i < items.size(); ++i) {
    for (size_t j = i; j > 0 && less(items[j], items[j - 1]); --j) std::swap(items[j], items[j - 1]);
  }
}

inline void sort_canonical(std::vector<SymExpr>& items) {
  sort_canonical_by(items, [](const SymExpr& e) -> const SymExpr& { return e; });
}

}  // namespace ov::sym
