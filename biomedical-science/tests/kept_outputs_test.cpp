// The finished dict of float outputs that a thread keeps between answers: a fresh dict while the
// last is still held, and a refill that puts back whatever the last holder changed.
#include <gtest/gtest.h>

#include "bms/procedures/kept_outputs.h"
#include "ov/py/text.h"
#include "test_values.h"

namespace bms {
namespace {

using namespace bms::testing;

TEST(KeptFloatOutputs, AnswersAFreshDictWhileTheLastIsHeld) {
  KeptFloatOutputs<2> outputs({"a", "b"});
  const PyValue first = outputs({0.1 + 0.2, 2.0});
  EXPECT_EQ(ov::py::value_repr(first), ov::py::value_repr(finished_floats({{"a", 0.1 + 0.2}, {"b", 2.0}})));
  const PyValue second = outputs({3.0, 4.0});
  EXPECT_FALSE(first.same_payload(second));
  EXPECT_EQ(ov::py::value_repr(first), "{'a': 0.3, 'b': 2.0}");
  EXPECT_EQ(ov::py::value_repr(second), "{'a': 3.0, 'b': 4.0}");
}

TEST(KeptFloatOutputs, RefillsWhatItsLastHolderChanged) {
  KeptFloatOutputs<2> outputs({"a", "b"});
  struct Change {
    const char* what;
    void (*apply)(ov::py::DictBox&);
  };
  const Change changes[] = {
      {"a key rebound", [](ov::py::DictBox& d) { d.entries[0].key = S("z"); }},
      {"a value rebound to a text", [](ov::py::DictBox& d) { d.entries[1].value = S("x"); }},
      {"an entry added",
       [](ov::py::DictBox& d) {
         d.entries.push_back({S("c"), F(1.0)});
       }},
      {"an entry removed", [](ov::py::DictBox& d) { d.entries.pop_back(); }},
  };
  for (const Change& change : changes) {
    {
      const PyValue held = outputs({1.0, 2.0});
      change.apply(held.dict());
    }
    EXPECT_EQ(ov::py::value_repr(outputs({5.0, 6.0})), "{'a': 5.0, 'b': 6.0}") << change.what;
  }
}

}  // namespace
}  // namespace bms
