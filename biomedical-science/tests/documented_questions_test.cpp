// Every documented question of the built-in model, typed as it stands, is answered with the
// outcome its form documents, and every check that a form reads is read with the check's values
// (a check that changes a value the form could not place, such as a rate written "0.51 1/h", is
// left to the free reader).
#include <gtest/gtest.h>

#include <string>

#include "bms/lib/bundled_model.h"
#include "ov/ask/quantities.h"
#include "ov/ask/read_question.h"
#include "ov/json/json.h"

namespace bms {
namespace {

std::string text_of(const ov::json::Value& v, std::string_view key) {
  const ov::json::Value* m = v.find(key);
  return m && m->is_string() ? m->as_string() : std::string();
}

TEST(DocumentedQuestions, AreAnsweredWithTheirDocumentedOutcomes) {
  const ov::engine::Pack& pack = bundled_model();
  ASSERT_FALSE(pack.forms.empty());
  for (const ov::json::Value& form : pack.forms) {
    const std::string q = text_of(form, "q");
    const std::string outcome = text_of(form, "outcome");
    ov::json::Value result = ov::ask::read_question(pack, q);
    EXPECT_EQ(text_of(result, "outcome"), outcome) << q << "\n" << ov::json::write(result);
    EXPECT_EQ(text_of(result, "reading"), "form") << q;
    if (outcome != "SOLVED") continue;
    EXPECT_EQ(text_of(result, "capability"), text_of(form, "key")) << q;
  }
}

TEST(DocumentedQuestions, ReadEachCheckWithItsValues) {
  const ov::engine::Pack& pack = bundled_model();
  for (const ov::json::Value& form : pack.forms) {
    const ov::json::Value* checks = form.find("checks");
    if (!checks) continue;
    for (const ov::json::Value& check : checks->as_array()) {
      const std::string q = text_of(check, "q");
      ov::json::Value result = ov::ask::read_question(pack, q);
      if (text_of(result, "reading") != "form") continue;
      EXPECT_EQ(text_of(result, "capability"), text_of(form, "key")) << q;
      const ov::json::Value* read = result.find("inputs");
      ASSERT_NE(read, nullptr) << q;
      for (const auto& [name, value] : check.find("inputs")->as_object()) {
        const ov::json::Value* got = read->find(name);
        EXPECT_TRUE(got && ov::ask::values_agree(value, *got, false))
            << q << ": " << name << " = " << ov::json::write(value) << ", read " << ov::json::write(*read);
      }
    }
  }
}

}  // namespace
}  // namespace bms
