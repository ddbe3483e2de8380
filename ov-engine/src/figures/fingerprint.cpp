// The request fingerprint, written by the project's compact JSON writer so that number
// literals and member order come out exactly as the request carried them.
#include "ov/figures/fingerprint.h"

#include <string_view>

namespace ov::figures {

std::string request_fingerprint(const json::Value& request) {
  // A key stated twice counts with its last value, as the compute entry reads it.
  auto member_or_null = [&](std::string_view key) {
    const json::Value* found = request.find_last(key);
    return found ? *found : json::Value::null();
  };
  json::Value::Array triple;
  triple.reserve(3);
  triple.push_back(member_or_null("key"));
  triple.push_back(member_or_null("inputs"));
  triple.push_back(member_or_null("target"));
  std::string text;
  text.reserve(128);
  text += json::write(json::Value::from_array(std::move(triple)));
  return text;
}

}  // namespace ov::figures
