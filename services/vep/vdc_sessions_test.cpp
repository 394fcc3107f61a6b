/*
 * Checks the session table by itself, with time passed in as plain uptime seconds: how long a
 * session lives, how exactly its key must match, and how a full table makes room.
 */
#include "services/vep/vdc_sessions.h"

#include <gtest/gtest.h>

namespace {

TEST(VdcSessions, ASessionLives120SecondsAfterItsLastIdentification) {
  TVACSessionTable table;
  TVACSession* s = table.New(5, 7, 1000);
  ASSERT_NE(s, nullptr);
  const std::string key = s->Key;
  EXPECT_EQ(s->VID, 5u);
  EXPECT_EQ(s->VAC, 7u);
  // Made at 1000, the session expires at 1120, and Expire drops only what lies before now. The
  // refresh at 1100 moves that to 1220.
  table.Expire(1120);
  ASSERT_EQ(table.Find(key), s);
  table.Refresh(*s, 1100);
  table.Expire(1220);
  EXPECT_NE(table.Find(key), nullptr);
  table.Expire(1221);  // the 121st second after the refresh
  EXPECT_EQ(table.Find(key), nullptr);
}

TEST(VdcSessions, KeysAreFoundExactlyOnTheirFirst15Characters) {
  TVACSessionTable table;
  const std::string key = table.New(5, 7, 0)->Key;
  EXPECT_NE(table.Find(key), nullptr);
  EXPECT_EQ(table.Find(key + "x"), nullptr);
  EXPECT_EQ(table.Find(key.substr(0, 11)), nullptr);
  std::string lower = key;
  for (char& c : lower) c = static_cast<char>(std::tolower(c));
  if (lower != key) EXPECT_EQ(table.Find(lower), nullptr);
  EXPECT_EQ(table.Find(""), nullptr);
  table.Drop(key);
  EXPECT_EQ(table.Find(key), nullptr);
}

TEST(VdcSessions, TheTableIsCappedButExpiredSessionsMakeRoom) {
  TVACSessionTable table(3);
  for (int i = 0; i < 3; ++i) ASSERT_NE(table.New(i + 1, 0, 10), nullptr);
  EXPECT_EQ(table.New(9, 0, 10), nullptr);
  EXPECT_EQ(table.Count(), 3u);
  // All three expire at 130, so New clears them at 131 before it gives up on a full table.
  EXPECT_NE(table.New(9, 0, 131), nullptr);  // the others expired meanwhile
  EXPECT_EQ(table.Count(), 1u);
}

}  // namespace
