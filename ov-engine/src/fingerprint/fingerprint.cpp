// The request fingerprint, written by the project's compact JSON writer so that number
// literals and member order come out exactly as the request carried them.
#include "ov/fingerprint/fingerprint.h"

#include <string_view>

namespace ov::figures {

std::string request_fingerprint(const json::Value& request) {
  // The compact text of the array [key, inputs, target], each member null when absent; a key
  // stated twice counts with its last value, as the compute entry reads it. The members are
  // written where they stand, not copied into an array first.
  std::string text;
  text.reserve(128);
  text.push_back('[');
  bool first = true;
  for (std::string_view key : {std::string_view("key"), std::string_view("inputs"), std::string_view("target")}) {
    if (!first) text.push_back(',');
    first = false;
    const json::Value* found = request.find_last(key);
    if (found)
      json::append_value(text, *found);
    else
      text += "null";
  }
  text.push_back(']');
  return text;
}

}  // namespace ov::figures
