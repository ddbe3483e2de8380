// The shipped model's figures as its definition states them, written once: the data tests hold
// the built-in documents to these, and every other count is compared with the documents.
#pragma once

#include <cstddef>
#include <string_view>

namespace desktop::model_figures {

inline constexpr std::string_view VERSION = "1.0.3";
inline constexpr size_t TOPICS = 9;
inline constexpr size_t CAPABILITIES = 86;
inline constexpr size_t EXPLAINED = 83;  // capabilities with explanation templates
inline constexpr size_t KINDS = 69;
inline constexpr size_t FORMS = 389;  // documented questions

}  // namespace desktop::model_figures
