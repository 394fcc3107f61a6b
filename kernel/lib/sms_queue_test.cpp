/*
 * Exercises the queue through its public calls: order and limit with 100 numbered records, cutting
 * of long fields, and the empty and negative cases. Sms builds a distinct record from its number,
 * so a record out of place shows in its value, number and text. The capacity check relies on the
 * last Pop having emptied the queue.
 */
#include "kernel/lib/sms_queue.h"

#include <gtest/gtest.h>

#include "kernel/lib/buffer_registry_check.h"

namespace {

TSmsRecord Sms(int i) {
  TSmsRecord r;
  r.State = 1;
  // The high bits are set so that a lost or swapped top byte would show.
  r.Value = 0xA0000000u + static_cast<uint32_t>(i);
  r.Phone = "+33" + std::to_string(i);
  r.Text = "message " + std::to_string(i);
  return r;
}

TEST(SmsQueue, FirstInFirstOutWithinTheMaximum) {
  TStackSMS q(100);
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(q.Push(Sms(i)));
  EXPECT_EQ(q.Count(), 100);
  EXPECT_EQ(q.FreeRoom(), 0);
  EXPECT_FALSE(q.Push(Sms(100)));  // the 101st
  TSmsRecord r;
  ASSERT_TRUE(q.Pop(r, false));  // a look does not remove
  EXPECT_EQ(r.Text, "message 0");
  EXPECT_EQ(q.Count(), 100);
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(q.Pop(r, true));
    EXPECT_EQ(r.State, 1);
    EXPECT_EQ(r.Value, 0xA0000000u + static_cast<uint32_t>(i));
    EXPECT_EQ(r.Phone, "+33" + std::to_string(i));
    EXPECT_EQ(r.Text, "message " + std::to_string(i));
  }
  EXPECT_EQ(q.Count(), 0);
  EXPECT_EQ(q.Capacity(), q.MinCapacity());  // memory given back
  EXPECT_FALSE(q.Pop(r, true));
  EXPECT_EQ(r.Text, "");
}

TEST(SmsQueue, FieldsAreCutToTheirWidths) {
  TStackSMS q(2);
  TSmsRecord r = Sms(1);
  r.Phone = std::string(60, '1');
  r.Text = std::string(300, 't');
  ASSERT_TRUE(q.Push(r));
  TSmsRecord out;
  ASSERT_TRUE(q.Pop(out, true));
  EXPECT_EQ(out.Phone, std::string(47, '1'));
  EXPECT_EQ(out.Text, std::string(160, 't'));
}

TEST(SmsQueue, ClearAndEdgeCounts) {
  TStackSMS q(3);
  ASSERT_TRUE(q.Push(Sms(1)));
  ASSERT_TRUE(q.Push(Sms(2)));
  q.Clear();
  EXPECT_EQ(q.Count(), 0);
  EXPECT_EQ(q.FreeRoom(), 3);
  // A negative maximum is raised to 0, so there is no room even for the first record.
  TStackSMS none(-5);
  EXPECT_FALSE(none.Push(Sms(1)));
  TSmsRecord r = Sms(3);
  ClearSMSRecord(r);
  EXPECT_EQ(r.State, 0);
  EXPECT_EQ(r.Value, 0u);
  EXPECT_TRUE(r.Phone.empty());
}

}  // namespace
