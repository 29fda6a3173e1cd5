/*
 * Claims program locations one by one on a CDestCheck and compares the error text after accepted,
 * repeated and out-of-range claims. Locations go in counted from 0, and the object remembers
 * earlier claims, so each test starts with a new one.
 */
#include <gtest/gtest.h>

#include "transfer/DestCheck.h"

namespace {

TEST(DestCheck, EveryLocationOfTheBankCanBeClaimedOnce) {
  CDestCheck check;
  EXPECT_EQ(check.GetErrorString(), "Success");
  for (unsigned dest = 0; dest < 50; ++dest) {
    ASSERT_TRUE(check.AddDest(dest)) << dest;
  }
  EXPECT_EQ(check.GetErrorString(), "Success");
}

TEST(DestCheck, ASecondClaimNamesTheLocationAsTheUserCountsIt) {
  CDestCheck check;
  ASSERT_TRUE(check.AddDest(4));
  ASSERT_TRUE(check.AddDest(0));
  // Location 4 is named as 5. The next refusal replaces this text with its own.
  EXPECT_FALSE(check.AddDest(4));
  EXPECT_EQ(check.GetErrorString(), "Several programs want program destination 5");
  EXPECT_FALSE(check.AddDest(0));
  EXPECT_EQ(check.GetErrorString(), "Several programs want program destination 1");
}

TEST(DestCheck, LocationsOutsideTheBankAreRefusedWithTheStoredValue) {
  struct SCase {
    unsigned dest;
    const char* text;
  };
  // The value is passed unsigned but printed signed, so 4294967295 reads as -1. The first case,
  // 50, is the lowest value refused.
  const SCase cases[] = {
      {50, "Program meta data is invalid (entry 50 >= 50)"},
      {static_cast<unsigned>(-1), "Program meta data is invalid (entry -1 >= 50)"},
      {0x7FFF, "Program meta data is invalid (entry 32767 >= 50)"},
  };
  for (const SCase& c : cases) {
    CDestCheck check;
    EXPECT_FALSE(check.AddDest(c.dest));
    EXPECT_EQ(check.GetErrorString(), c.text);
    // A refused location claims nothing.
    EXPECT_TRUE(check.AddDest(49));
  }
}

}  // namespace
