/*
 * Checks single points without a connection: points are built by kind, fed the text of PTPAR and
 * PTVAL records, and read back through their properties, replies and command state. PTPAR
 * describes a point and leaves a stamp. A PTVAL with the same stamp refreshes the values and can
 * carry a waiting command out in its reply, and a later PTVAL echoes the command key. Stamp,
 * status and key counter stay in the point between calls, so the order of steps within a test
 * matters.
 */
#include "services/vep/shared_point.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "kernel/lib/buffer.h"
#include "services/records/vca_text.h"
#include "services/vep/vep_exchange.h"
#include "services/vep/vep_test_support.h"

namespace {

using vep_test::kCan;

// The kind must be one that PtsKind knows, because its result is dereferenced here without a
// check.
std::unique_ptr<TSharedPoint> Make(uint16_t kind, bool commandable = true) {
  auto p = std::make_unique<TSharedPoint>(*PtsKind(kind), "P1");
  p->SetPTInfo(kind | (commandable ? kPtsCommandableBit : 0));
  return p;
}

struct Exchange {
  uint8_t status;
  std::string arg;
  std::string data;
};

// The argument reads name|code|stamp. In the data, \r ends a line and \t ends a field within a
// line. Only the status is filled in, as PTPAR is given no reply record.
Exchange Par(TSharedPoint& p, std::string_view arg, std::string_view data) {
  TBuffer in;
  in.AppendStr(data);
  VepRecord r;
  r.Arg = std::string(arg);
  r.Data = &in;
  return {p.HandlePTPAR(r), "", ""};
}

// The argument reads name|stamp|echoed key, with the key left empty when nothing is acknowledged.
// Unlike PTPAR, the data is one line of tabbed fields that starts with the status as field 5.
Exchange Val(TSharedPoint& p, std::string_view arg, std::string_view data) {
  TBuffer in, out;
  in.AppendStr(data);
  VepRecord r, reply;
  r.Arg = std::string(arg);
  r.Data = &in;
  reply.Data = &out;
  const uint8_t status = p.HandlePTVAL(r, reply);
  return {status, reply.Arg, std::string(out.View())};
}

TEST(SharedPointKinds, ClassIdsAndFieldMaps) {
  struct Kind {
    uint16_t kind;
    int32_t id;
  } kinds[] = {{1, 704}, {2, 705}, {3, 706}, {4, 707}, {5, 708}, {6, 709}, {9, 710}};
  for (const auto& k : kinds) EXPECT_EQ(PtsKind(k.kind)->ClassId, k.id);
  EXPECT_EQ(PtsKind(7), nullptr);
  EXPECT_EQ(PtsKind(23), nullptr);

  // A prop of 0 means that the field reaches no property, so its units flag is not compared. The
  // same field number can differ by kind: field 17 is property 55 for kind 4 but 49 for kind 9.
  struct Field {
    uint16_t kind;
    int n;
    int prop;
    bool units;
  } fields[] = {
      {1, 6, 41, false}, {1, 8, 43, true},  {1, 9, 0, false},  {2, 7, 42, false},
      {3, 8, 43, false}, {3, 9, 44, true},  {4, 17, 55, false}, {9, 17, 49, false},
      {4, 20, 54, true}, {9, 19, 54, true}, {9, 20, 56, false}, {4, 21, 0, false},
      {9, 27, 66, true}, {9, 28, 55, false}, {9, 29, 0, false}, {5, 6, 0, false},
  };
  for (const auto& f : fields) {
    const TPtsFieldTarget t = PtsFieldTarget(f.kind, f.n);
    EXPECT_EQ(t.Prop, f.prop) << f.kind << " " << f.n;
    if (f.prop != 0) EXPECT_EQ(t.UnitsOnly, f.units) << f.kind << " " << f.n;
  }
}

TEST(SharedPointKinds, PropertyClampsAndDefaults) {
  struct Case {
    uint16_t kind;
    int prop;
    std::string write;
    std::string read;
  } cases[] = {
      {4, 51, "35", "28"},           {4, 51, "5", "13"},       {4, 53, "0", "0,1"},
      {4, 53, "7", "3"},             {9, 54, "20,26", "20,3"}, {4, 55, "9", "5"},
      {4, 55, "-1", "0"},            {3, 46, "Eco", "Mode A|Mode B"},
      {3, 46, "Jour|Nuit", "Jour|Nuit"}, {3, 41, "250", "100"}, {9, 58, "0", "1"},
      {9, 64, "5", "10"},            {1, 41, "ACTIVE", "1"},   {1, 41, "inac", "0"},
      {1, 41, "fals", "0"},          {1, 41, "2", "1"},        {2, 46, "12", "8"},
  };
  // A fresh point for each case keeps one clamped value from affecting the next.
  for (const auto& c : cases) {
    auto p = Make(c.kind);
    ASSERT_TRUE(p->SetProp(c.prop, c.write));
    EXPECT_EQ(p->Prop(c.prop), c.read) << c.kind << " " << c.prop << " " << c.write;
  }
  auto zone = Make(4);
  EXPECT_EQ(zone->Prop(51), "21");
  EXPECT_EQ(zone->Prop(56), "Confort");
  // Property 55 is a zero-based index into the labels of 57, and 56 reads the chosen label. Index
  // 3 gives the fourth default label, then D once the labels are replaced.
  zone->SetProp(55, "3");
  EXPECT_EQ(zone->Prop(56), "Arr\xEAt");
  zone->SetProp(57, "A|B|C|D|E|F");
  EXPECT_EQ(zone->Prop(56), "D");
  EXPECT_FALSE(zone->SetProp(58, "1"));  // not a pilot-wire property
}

// Property 46 sets the decimals, with -1 for no rounding, and 45 and 44 are the lower and upper
// limits. With 0 decimals the limit is rounded too: 50,4 is kept as 50, and a value of 99 then
// stops at 50.
TEST(SharedPointKinds, AnalogValueFollowsItsLimitsAndDecimals) {
  auto p = Make(2);
  p->SetProp(41, "123,456");  // limits 0 and 0: not clamped; 1 decimal
  EXPECT_EQ(p->Number(41), 123.5);
  p->SetProp(46, "-1");
  p->SetProp(41, "123,456");
  EXPECT_EQ(p->Number(41), 123.456);
  p->SetProp(46, "0");
  p->SetProp(45, "-10");
  p->SetProp(44, "50,4");
  EXPECT_EQ(p->Number(44), 50);
  p->SetProp(41, "99");
  EXPECT_EQ(p->Number(41), 50);
  p->SetProp(41, "-2,5");  // half away from zero
  EXPECT_EQ(p->Number(41), -3);
}

TEST(SharedPointBase, PtInfoTextAndStatus) {
  auto p = Make(1, false);
  Par(*p, "P1|1|abc", "Label\r\r0\rFalse\r");
  EXPECT_EQ(p->PTInfoText(), "1|abc|0|False|");
  // Out-of-range parts are corrected, not refused: code 99 reads back as 0, 70000 stops at 65535,
  // and the shortened word acti counts as true.
  p->SetPTInfoText("99|key|70000|acti|");
  EXPECT_EQ(p->PTInfoText(), "0|key|65535|True|");
  // Fewer than 5 lines leave the status alone.
  p->SetStatus(12);
  Par(*p, "P1|1|abc", "Label\r\r1\r");
  EXPECT_EQ(p->Status(), 12);
  Par(*p, "P1|1|abc", "Label\r\r1\rTRUE\r250\r");
  // The fifth line is the status, and 250 is cut to 99, the top of the error class.
  EXPECT_EQ(p->Status(), 99);
  EXPECT_EQ(p->Title(), "Label");
}

TEST(SharedPointBase, PtparDescribesAndPtvalRefreshes) {
  auto p = Make(2);
  // The sixth line holds value, unit, use and an auxiliary text. For an analog point that text is
  // lower limit, upper limit, decimals and unit label, so -5|40|2|kW fills properties 45, 44, 46
  // and 47.
  const std::string line6 = std::string("0\t") + "1234\t" + "3\t" + "-5|40|2|kW\t";
  ASSERT_EQ(Par(*p, "P1|2|stamp1", "Power\rx\r7\r1\r0\r" + line6 + "\r20260101000000\t\r").status, 1);
  EXPECT_EQ(p->Title(), "Power");
  EXPECT_EQ(p->Prop(46), "2");
  EXPECT_EQ(p->Prop(45), "-5");
  EXPECT_EQ(p->Prop(44), "40");
  EXPECT_EQ(p->Prop(47), "kW");
  EXPECT_EQ(p->PropUnit(41), 1234);
  EXPECT_EQ(p->PropUse(41), 3);
  EXPECT_EQ(p->Prop(42), "20260101000000");
  // Field 5 status, field 6 value, field 7 date; a CAN skips a field.
  Exchange e = Val(*p, "P1|stamp1|", std::string("0\t") + "12,345\t" + kCan + "\r");
  EXPECT_EQ(e.status, 1);
  // The two decimals and the limit of 40 come from the PTPAR above: 12,345 becomes 12.35, and 99
  // below becomes 40.
  EXPECT_EQ(p->Number(41), 12.35);
  e = Val(*p, "P1|stamp1|", std::string("0\t") + "99\t");
  EXPECT_EQ(p->Number(41), 40);
  // A stale stamp: 10, nothing applied.
  e = Val(*p, "P1|stamp0|", "0\t1\t");
  EXPECT_EQ(e.status, 10);
  EXPECT_EQ(p->Number(41), 40);
  // ParLocal keeps the labels; clearing it makes the unit describe again.
  p->SetParLocal(true);
  Par(*p, "P1|2|stamp2", "Other\rx\r7\r1\r0\r0\t\t\t1|2|0|W\t\r");
  EXPECT_EQ(p->Title(), "Power");
  EXPECT_EQ(p->Prop(47), "kW");
  p->SetParLocal(false);
  EXPECT_EQ(Val(*p, "P1|stamp2|", "0\t1\t").status, 10);
}

TEST(SharedPointBase, DigitalAuxLabelsAreKeptWhileParLocal) {
  auto p = Make(1);
  Par(*p, "P1|1|s", "L\r\r\r\r0\r1\t\t\tArret|Marche\t\r");
  EXPECT_EQ(p->Prop(44), "Arret");
  EXPECT_EQ(p->Prop(45), "Marche");
  EXPECT_EQ(p->Prop(41), "1");
  p->SetParLocal(true);
  // The value still follows the unit while ParLocal is set; only the labels are held back.
  Par(*p, "P1|1|s", "L\r\r\r\r0\r0\t\t\tNo|Yes\t\r");
  EXPECT_EQ(p->Prop(44), "Arret");
  EXPECT_EQ(p->Prop(41), "0");
}

TEST(SharedPointBase, CommandStatesAndKeys) {
  auto p = Make(1);
  Par(*p, "P1|1|s", "L\r\r\r\r0\r");
  p->SetProp(43, "1");
  EXPECT_EQ(p->CmdState(), kPtsCmdModified);
  p->RequestSend();
  EXPECT_EQ(p->CmdState(), kPtsCmdWaiting);
  const std::string key = p->CmdKey();
  EXPECT_EQ(key, PTCKeyToText(1));
  // The key reads back as a number with the client's codec.
  EXPECT_EQ(PTCKeyFromText(key), 1);
  Exchange e = Val(*p, "P1|s|", "0\t0\t");
  EXPECT_EQ(e.arg, key + "|");
  // The closing \r belongs to the reply: BuildCommand returns the fields without it.
  EXPECT_EQ(e.data, std::string(3, kCan) + "1\t\r");
  EXPECT_EQ(p->CmdState(), kPtsCmdSent);
  // A cancel after sending: "Envoyée" stays.
  p->RequestCancel();
  EXPECT_EQ(p->CmdState(), kPtsCmdSent);
  // The right key echoed (even with a stale stamp) confirms.
  EXPECT_EQ(Val(*p, "P1|old|" + key, "0\t").status, 10);
  EXPECT_EQ(p->CmdState(), kPtsCmdConfirmed);
  // The next command has the next key; a wrong echo is an error.
  p->RequestSend();
  EXPECT_EQ(p->CmdKey(), PTCKeyToText(2));
  // This first exchange takes the waiting command to sent; only then can the next one bring back a
  // wrong key.
  Val(*p, "P1|s|", "0\t");
  Val(*p, "P1|s|PTCK77", "0\t");
  EXPECT_EQ(p->CmdState(), kPtsCmdError);
  // An abnormal status drops a pending command; none is released meanwhile.
  p->RequestSend();
  Val(*p, "P1|s|", "25\t");
  EXPECT_EQ(p->CmdState(), kPtsCmdNone);
  // The status of 25 is still stored, so the request is refused at once.
  p->RequestSend();
  EXPECT_EQ(p->CmdState(), kPtsCmdNone);
  // Inactive: nothing is released.
  p->SetStatus(0);
  // The status was put back to 0 first, so only the switched-off state can cause this refusal.
  p->SetActive(false);
  p->RequestSend();
  EXPECT_EQ(p->CmdState(), kPtsCmdNone);
}

// Fresh points show the default values, written with a decimal comma. Counting from field 6 with
// one field per CAN, 17,0 falls in field 20 for kind 4 and field 19 for kind 9, the fields mapped
// to property 54 above.
TEST(SharedPointBase, CommandFieldsOfEachKind) {
  struct Case {
    uint16_t kind;
    std::string expected;
  } cases[] = {
      {2, std::string(2, kCan) + "0,0\t"},
      {3, std::string(3, kCan) + "\t0\t"},
      {4, std::string(2, kCan) + "21,0\t" + std::string(2, kCan) + "19,0\t" +
              std::string(2, kCan) + "1,0\t" + std::string(5, kCan) + "17,0\t"},
      {9, std::string(2, kCan) + "21,0\t" + std::string(2, kCan) + "19,0\t" +
              std::string(2, kCan) + "1,0\t" + std::string(4, kCan) + "17,0\t" + kCan + "2\t" +
              kCan + "0\t" + kCan + "60\t" + kCan + "0\t" + kCan},
  };
  for (const auto& c : cases) {
    auto p = Make(c.kind);
    std::string out;
    ASSERT_TRUE(p->BuildCommand(out)) << c.kind;
    EXPECT_EQ(out, c.expected) << c.kind;
  }
  std::string none;
  EXPECT_FALSE(Make(5)->BuildCommand(none));
  EXPECT_FALSE(Make(6)->BuildCommand(none));
  // A text point never leaves "waiting": its reply carries nothing.
  auto text = Make(5);
  text->RequestSend();
  const Exchange e = Val(*text, "P1||", "0\t");
  EXPECT_EQ(e.data, "");
  EXPECT_EQ(text->CmdState(), kPtsCmdWaiting);
}

TEST(SharedPointBase, PulseIsSentOnceAndClearedByTheAcknowledgement) {
  auto p = Make(1);
  // The eighth line leaves the text empty and gives only a unit, 14336, which goes to property 43
  // and makes the point a pulse.
  Par(*p, "P1|1|s", std::string("L\r\r\r\r0\r\r\r\t") + std::to_string(7 << 11) + "\t\r");
  ASSERT_TRUE(p->IsPulse());
  std::string out;
  p->BuildCommand(out);
  EXPECT_EQ(out, std::string(3, kCan));  // not armed: no command value
  p->SetProp(43, "1");
  EXPECT_TRUE(p->PulseArmed());
  p->RequestSend();
  const Exchange e = Val(*p, "P1|s|", "0\t");
  EXPECT_EQ(e.data, std::string(3, kCan) + "1\t\r");
  // Sending does not disarm the pulse; the echoed key does.
  EXPECT_TRUE(p->PulseArmed());
  Val(*p, "P1|s|" + p->CmdKey(), "0\t");
  EXPECT_EQ(p->CmdState(), kPtsCmdConfirmed);
  EXPECT_FALSE(p->PulseArmed());
}

TEST(SharedPointBase, ZoneFieldsFromPtval) {
  auto fp = Make(4);
  auto tor = Make(9);
  std::string line = "0\t";
  // Only field 17 differs from the rest, so a mapping shifted to a neighbouring field would read 1
  // instead of 3.
  for (int n = 6; n <= 17; ++n) line += (n == 17 ? "3" : "1") + std::string("\t");
  // The empty stamp matches a point that was never described, so the values are applied without a
  // PTPAR first.
  Val(*fp, "P1||", line);
  Val(*tor, "P1||", line);
  EXPECT_EQ(fp->Prop(55), "3");
  EXPECT_EQ(fp->Prop(56), "Arr\xEAt");
  EXPECT_EQ(tor->Prop(49), "3");
}

}  // namespace
