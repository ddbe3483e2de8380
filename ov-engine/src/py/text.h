// Text forms of runtime values: repr, str, quoted strs and the diagnostic text of an error.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ov/py/value.h"

namespace ov::py {

std::string value_repr(const PyValue& v);
std::string value_str(const PyValue& v);
std::vector<std::string> value_reprs(std::span<const PyValue> vs);
std::string str_repr(std::string_view text);
std::string fmt_err_kind(const PyErr& e);

}  // namespace ov::py
