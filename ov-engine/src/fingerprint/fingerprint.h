// The request fingerprint: equal for two compute requests exactly when they name the same
// capability, the same inputs (member order and number text included) and the same target.
#pragma once

#include <string>

#include "ov/json/json.h"

namespace ov::figures {

// The compact JSON text of [key, inputs, target] taken from the request; a missing member, or
// every member of a request that is not an object, counts as null.
std::string request_fingerprint(const json::Value& request);

}  // namespace ov::figures
