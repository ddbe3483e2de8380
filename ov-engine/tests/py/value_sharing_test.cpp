// Values share their payloads: copies add shares, a change through one list is seen by all.
#include <gtest/gtest.h>

#include "ov/py/value.h"

namespace ov::py {
namespace {

// PyValue must fit in 24 bytes. A complex keeps both doubles inline, so it has no shared box.
TEST(ValueSharing, InlineKindsFitInTwoWordsAndNeedNoBox) {
  EXPECT_LE(sizeof(PyValue), 24u);
  PyValue c = PyValue::from_complex(1.5, -2.0);
  EXPECT_FALSE(c.is_shared());
  EXPECT_EQ(c.re(), 1.5);
  EXPECT_EQ(c.im(), -2.0);
}

TEST(ValueSharing, CopiesShareOnePayloadAndFreeWithTheLast) {
  PyValue list = PyValue::new_list({PyValue::from_int(1)});
  {
    // value_clone adds a share to the same box: the strong count goes from 1 to 2, and the push
    // made through the clone is seen through the original.
    PyValue other = value_clone(list);
    EXPECT_EQ(list.box()->strong, 2u);
    {
      WriteBorrow w(other.list().cell);
      other.list().items.push_back(PyValue::from_int(2));
    }
  }
  // Leaving the scope drops the clone's share back to 1, and the list still holds both items.
  EXPECT_EQ(list.box()->strong, 1u);
  EXPECT_EQ(list.list().items.size(), 2u);
}

TEST(ValueSharing, StrKeepsItsByteLengthInTheValue) {
  PyValue s = PyValue::new_str("h\xc3\xa9llo");
  EXPECT_EQ(s.str().size(), 6u);
  PyValue moved = std::move(s);
  // A moved-from value reads as None.
  EXPECT_TRUE(s.is_none());
  EXPECT_EQ(moved.str(), "h\xc3\xa9llo");
}

TEST(ValueSharing, ABorrowConflictIsAnInternalFailure) {
  PyValue list = PyValue::new_list({});
  ReadBorrow r(list.list().cell);
  // The conflict throws a C++ InternalFailure; it is not returned as a PyErr.
  EXPECT_THROW(WriteBorrow w(list.list().cell), InternalFailure);
}

}  // namespace
}  // namespace ov::py
