// PC and receiver call agents: the numbers dialled in turn (empty ones
// skipped, a retry moving on), the protocol choice that stores only 2, 14
// and 29, and the action class each agent makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alarms/core/tele_pages.h"
#include "alarms/phone/pc_agent.h"
#include "alarms/phone/phone_test_fixture.h"
#include "kernel/lib/vod_record.h"

namespace {

using namespace phone_test;

// Runs calls on simulated lines, with one PC agent and a single line, so that each number dialled
// ends up in one list in order.
class PCAgentTest : public PhoneFixture {
 protected:
  void SetUp() override {
    PhoneFixture::SetUp();
    RegisterPhoneAgents();
    pc = static_cast<TNodATARTCPC*>(folder->NewAgent(TNodATARTCPC::StaticClass()));
    ASSERT_NE(pc, nullptr);
    pc->SetBoolean(true);
    line = AddLine(fake.hardware, "ModemA");
  }
  void SetNumbers(const std::vector<std::string>& numbers) {
    // Relies on consecutive property indexes: the backups are 14, 15 and 16, so i = 1 to 3 reaches
    // them from PhoneNumber's index.
    for (int i = 0; i < 4; ++i) pc->PropertyNode(kPhoneAgentPropPhoneNumber + i)->SetText(numbers[i]);
  }
  void SetLong(int32_t index, int32_t value) {
    TVODRecord rec;
    MakeValueLong(rec, value);
    // Written through SetProperty rather than SetProtocol, so that the property table and its
    // protocol check are part of the test.
    pc->SetProperty(index, rec);
  }
  int32_t Protocol() {
    TVODRecord rec;
    EXPECT_TRUE(pc->GetProperty(kPCAgentPropProtocol, rec));
    return ValueAsLong(rec);
  }

  TNodATARTCPC* pc = nullptr;
  TNod* line = nullptr;
};

TEST_F(PCAgentTest, EachAttemptDialsTheNextNumberThatIsSet) {
  struct Case {
    std::vector<std::string> numbers;  // PhoneNumber, then the three backups
    std::vector<std::string> dialled;
  };
  const Case cases[] = {
      {{"0101", "", "0303", ""}, {"0101", "0303", "0101", "0303"}},
      {{"", "0202", "", ""}, {"0202", "0202", "0202", "0202"}},
      {{"0101", "0202", "0303", "0404"}, {"0101", "0202", "0303", "0404"}},
      {{"", "", "", "0404"}, {"0404", "0404", "0404", "0404"}},
  };
  // Four attempts match the four numbers expected in each case, so the action must end in error
  // right after the last one.
  SetLong(kAgentPropMaxTenta, 4);
  SetLong(kAgentPropDelayTenta, 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.numbers[0] + "/" + c.numbers[1] + "/" + c.numbers[2] + "/" + c.numbers[3]);
    SetNumbers(c.numbers);
    // The simulated line outlives the case, so its list would still hold the numbers of the case
    // before.
    fake.lines[line].dialled.clear();
    auto* action = static_cast<TATActionTeleAlarmRTCPC*>(
        QueueTeleAction(std::make_unique<TATActionTeleAlarmRTCPC>(pc, Entry(user), user)));
    for (size_t attempt = 0; attempt < c.dialled.size(); ++attempt) {
      ASSERT_TRUE(RunUntil([&] { return action->CallStep() == kCallConnected; }, 60));
      fake.lines[line].connected = false;  // dropped without a verdict
      // Waits until this attempt is over; otherwise the next round could take the same connected
      // step for a new call.
      ASSERT_TRUE(RunUntil([&] { return action->State() != kActionInit; }));
    }
    // In the first case the index goes 0, then 1, which is empty and gives 2, then 3, which is
    // empty and wraps to 0, then 2 again.
    EXPECT_EQ(fake.lines[line].dialled, c.dialled);
    EXPECT_EQ(action->State(), kActionError);
    RunSecs(1);
    // The next case queues a new action, whose index starts again at 0.
    folder->FreeAction(action);
    RunSecs(1);
  }
}

TEST_F(PCAgentTest, WithoutAnyNumberTheCallFailsWith8AndNothingIsDialled) {
  SetNumbers({"", "", "", ""});
  // With a single attempt the first failure is final.
  SetLong(kAgentPropMaxTenta, 1);
  auto* action = static_cast<TATActionTeleAlarmRTCPC*>(
      QueueTeleAction(std::make_unique<TATActionTeleAlarmRTCPC>(pc, Entry(user), user)));
  ASSERT_TRUE(RunUntil([&] { return action->State() == kActionError; }));
  EXPECT_EQ(action->NumberIndex(), 0);
  EXPECT_TRUE(fake.lines[line].dialled.empty());
}

TEST_F(PCAgentTest, OnlyVidUZSelvoAndVidUZPlusAreStoredAsProtocol) {
  const struct {
    int32_t written;
    // The 3 comes right after 29, so its 0 also shows that a refused number does not leave the old
    // one in place.
    int32_t stored;
  } cases[] = {{2, 2}, {14, 14}, {29, 29}, {3, 0}, {40, 0}, {57, 0}, {-1, 0}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    SetLong(kPCAgentPropProtocol, c.written);
    EXPECT_EQ(Protocol(), c.stored);
    EXPECT_EQ(pc->ProtocolNumber(), c.stored);
  }
  SetLong(kPCAgentPropProtocol, 29);
  // The set has one bit, at the position of the protocol number.
  EXPECT_EQ(pc->KindSet(), uint64_t(1) << 29);
  // The call carries the agent's protocol.
  pc->PropertyNode(kPhoneAgentPropPhoneNumber)->SetText("0101");
  auto* action = static_cast<TATActionTeleAlarmRTCPC*>(
      QueueTeleAction(std::make_unique<TATActionTeleAlarmRTCPC>(pc, Entry(user), user)));
  ASSERT_TRUE(RunUntil([&] { return action->CallStep() >= kCallDialling; }));
  EXPECT_EQ(action->Request().ProtocolNumber, 29);
  EXPECT_EQ(action->Request().Phone, "0101");
}

TEST_F(PCAgentTest, TheReceiverAgentIsClass124AndMakesReceiverActions) {
  auto* receiver =
      static_cast<TNodATARTCLorvane*>(folder->NewAgent(TNodATARTCLorvane::StaticClass()));
  ASSERT_NE(receiver, nullptr);
  EXPECT_EQ(NodClassID(receiver->Class()), kClassIdAgentLorvane);
  EXPECT_EQ(NodClassID(pc->Class()), kClassIdAgentPC);
  // The receiver class declares no properties of its own; the last backup is there because the
  // inherited Action declares the table at creation.
  EXPECT_NE(receiver->PropertyNode(kPCAgentPropAlt3), nullptr);
  JrnlEvent event;
  receiver->CreateAction(*user, *Entry(user), event);
  // CreateAction returns nothing, so the queued action is looked up by its agent and user.
  TATAction* made = folder->FindAction(receiver, user);
  // The cast tells the two kinds apart: a plain PC action is the base class here and would give
  // nil.
  ASSERT_NE(dynamic_cast<TATActionTeleAlarmRTCLorvane*>(made), nullptr);
  // The receiver is kept awake by the VidUZ server until it logs in.
  EXPECT_TRUE(made->KeepsLineAwake());
}

}  // namespace
