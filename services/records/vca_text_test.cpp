/*
 * Checks the record text codecs by writing records into a TBuffer and comparing the bytes, and by
 * reading texts back and comparing the records. FieldsText and FromText hide the buffer handling,
 * so a table can make the round trip in one expression. Damaged, legacy and oversized inputs pin
 * down what the readers skip, clamp or default. The last test ties the schema key to the content
 * of the header block.
 */
#include "services/records/vca_text.h"

#include <gtest/gtest.h>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/number_text.h"
#include "services/codes/id_code.h"

namespace {

std::string FieldsText(const TVCAFieldTable& t, bool header) {
  TBuffer b;
  VCAFieldsToText(&b, t, header);
  return std::string(b.View());
}

TVCAFieldTable FromText(std::string_view text) {
  TVCAFieldTable t;
  TBuffer b;
  b.AppendStr(text);
  EXPECT_TRUE(VCAFieldsFromText(&b, t));
  return t;
}

TEST(VCAText, DefaultTableText) {
  TVCAFieldTable t;
  VCAFieldTableDefault(t);
  const std::string text = FieldsText(t, true);
  EXPECT_EQ(text,
            "LABEL\tKIND\tIDENTITY\tVUM\tVUSE\tFORMAT_KIND\tFORMAT_VALUE\t\r"
            "#StepTime\tDate\t\t0\t0\t0\t\t\t\t\r"
            "#StepKind\tByte\t\t0\t0\t0\t\t\t\t\r"
            "#StepLevel\tByte\t\t0\t0\t0\t\t\t\t\r");
  EXPECT_EQ(FromText(text), t);
  TBuffer none;
  EXPECT_FALSE(VCAFieldsToText(nullptr, t, true));
  EXPECT_FALSE(VCAFieldsFromText(nullptr, t));
}

TEST(VCAText, UserFieldsRoundTrip) {
  TVCAFieldTable t;
  VCAFieldTableDefault(t);
  t.Count = 5;
  // User fields start at 4, behind the three fixed ones. The caption and the format value hold
  // TAB, '%' and CR to exercise the escaping, and 0x0A1A4100 must come out in decimal as
  // 169492736.
  t.Field(4) = {"Temp", kVCAKindDouble, "A\tB 50%", 0x0A1A4100, 7, 2, "note\r", 1, ":brix.RESS", 15};
  t.Field(5) = {"Name", kVCAKindStr31, "", 0, 0, 0, "", 0, "", 15};
  const std::string text = FieldsText(t, false);
  // TAB becomes %I, CR becomes %M and a percent sign is doubled, so a raw TAB or CR in the text is
  // a separator and not part of a value.
  EXPECT_EQ(text.substr(text.find("#Temp")),
            "#Temp\tDouble\tA%IB 50%%\t169492736\t7\t2\tnote%M\tNodPath\t:brix.RESS\t\r"
            "#Name\tStr31\t\t0\t0\t0\t\t\t\t\r");
  EXPECT_EQ(FromText(text), t);
}

TEST(VCAText, ReaderSkipsWhatItCannotTake) {
  // Lines without the mark, unknown kinds, fixed names again, a last line
  // without CR.
  TVCAFieldTable t = FromText("Temp\tDouble\t\t0\t0\t0\t\t\t\t\r#X\tText\t\r#steptime\tDate\t\r#Y\tBoolean\t");
  EXPECT_EQ(t.Count, 3);
  // A short line is enough: the blank in the name turns into an underscore, the kind matches in
  // lower case and the absent options read as 15.
  t = FromText("#Temp Ext\tinteger\tC\t\r");
  ASSERT_EQ(t.Count, 4);
  EXPECT_EQ(t.Field(4).Name, "Temp_Ext");
  EXPECT_EQ(t.Field(4).Kind, kVCAKindInteger);
  EXPECT_EQ(t.Field(4).Options, 15u);
  // Legacy form: the caption is the IDENTITY column, every other value 0.
  t = FromText("LABEL\tKIND\tVUM\tVUSE\tIDENTITY\tBMIN\tBMAX\t\rTemp\tDouble\t0\t0\tTemperature\t\r");
  ASSERT_EQ(t.Count, 4);
  EXPECT_EQ(t.Field(4).Name, "Temp");
  EXPECT_EQ(t.Field(4).Kind, kVCAKindDouble);
  EXPECT_EQ(t.Field(4).Caption, "Temperature");
  EXPECT_EQ(t.Field(4).Unit, 0u);
  // Reading stops at 103 fields.
  std::string many;
  // The three fixed fields count towards the limit, so 100 of these 120 lines are taken and the
  // other 20 dropped.
  for (int i = 0; i < 120; ++i) many += "#F" + std::to_string(i) + "\tByte\t\r";
  EXPECT_EQ(FromText(many).Count, kVCAFieldMax);
}

TEST(VCAText, SoftHeaderPointAndSourceIds) {
  TSoftHeader h;
  h.Set(kSoftName, "Station");
  TBuffer b;
  ASSERT_TRUE(SoftHeaderToText(&b, h));
  EXPECT_EQ(b.View(), "SoftName=Station\t");
  b.Clear();
  // Keys match without regard to case, the Boolean 1 is kept as its canonical True, 900 is limited
  // to 255 and the unknown key is passed over.
  b.AppendStr("softname=A\tWinSum=1\tDomainLevel=900\tUnknown=3\t");
  TSoftHeader r;
  ASSERT_TRUE(SoftHeaderFromText(&b, r));
  EXPECT_TRUE(r.Present[kSoftName]);
  EXPECT_EQ(r.Values[kSoftName], "A");
  EXPECT_EQ(r.Values[kSoftWinSum], "True");
  EXPECT_EQ(r.Int(kSoftDomainLevel), 255);
  EXPECT_FALSE(r.Present[kSoftClass]);
  TBuffer empty;
  EXPECT_FALSE(SoftHeaderFromText(&empty, r));

  TBuffer p;
  p.AppendStr("Label\t42\t7\tend");
  TPointDescription d;
  ASSERT_TRUE(PointDescriptionFromText(&p, d));
  EXPECT_EQ(d.Label, "Label");
  EXPECT_EQ(d.Unit, 42);
  EXPECT_EQ(d.Use, 7);
  EXPECT_FALSE(d.HasText);

  TSourceId s;
  SourceIdFromText("TRA_:brix.RESS.R00001", s);
  EXPECT_EQ(s.Kind, 1);
  EXPECT_EQ(s.Path, ":brix.RESS.R00001");
  EXPECT_EQ(SourceIdToText(s), "TRA_:brix.RESS.R00001");
  SourceIdFromText("VCI_12_Temp", s);
  EXPECT_EQ(s.Kind, 2);
  EXPECT_EQ(s.TableId, 12);
  EXPECT_EQ(s.Field, "Temp");
  EXPECT_EQ(SourceIdToText(s), "VCI_12_Temp");
}

TEST(VCAText, SmallCodecs) {
  // The literal is split after \xE9 because a hex escape takes in every hex digit that follows,
  // and the next letter, e, is one.
  EXPECT_EQ(TransferStatusText(16), "Demande des donn\xE9" "es");
  EXPECT_EQ(TransferStatusText(200), "Erreur");
  EXPECT_EQ(TransferStatusText(1), "OK");
  EXPECT_EQ(TransferStatusFromText("-3"), 15);
  EXPECT_EQ(PTCKeyToText(0), "");
  EXPECT_EQ(PTCKeyToText(42), "PTCK42");
  EXPECT_EQ(PTCKeyFromText("PTCK42"), 42);
  EXPECT_EQ(PTModeFromText("150"), 99);
  EXPECT_EQ(PTModeClass(15), 2);
  EXPECT_EQ(PTModeClass(-1), 0);
  EXPECT_EQ(TimeToCompactText(0), "");
  const int32_t t = EncodeSecs(2026, 12, 15, 3, 4, 5);
  EXPECT_EQ(TimeToCompactText(t), "20261215030405");
  EXPECT_EQ(CompactTextToTime("20261215030405"), t);
}

}  // namespace

namespace {

TEST(VCAText, HeaderBlockAndSchemaKey) {
  TVCAHeader h;
  h.TableId = 12;
  TBuffer b;
  ASSERT_TRUE(VCAHeaderToText(h, &b));
  EXPECT_EQ(b.View(), "[VCAH]\t" + IntToVciCode(12) + "\r");
  EXPECT_TRUE(h.SchemaKey.empty());
  h.Full = true;
  // The low word is written first, so 2 * 65536 + 1 gives 00001-00002.
  h.Station = 2 * 65536 + 1;
  h.Identity = "Chaudi\xE8re\t1";
  h.PTClass = 0;
  h.Period = 7;
  VCAFieldTableDefault(h.Fields);
  ASSERT_TRUE(VCAHeaderToText(h, &b));
  const std::string head = "[VCAH]\t" + IntToVciCode(12) +
                           "\rVID\t00001-00002\rVCIP\t\rIDENT\tChaudi\xE8re%I1\rCLASS\t0\rPERIOD\t7\r"
                           "#StepTime\tDate\t";
  EXPECT_EQ(std::string(b.View()).substr(0, head.size()), head);
  const std::string key = h.SchemaKey;
  EXPECT_EQ(key.size(), 14u);
  EXPECT_EQ(key.substr(0, 6), "VSKIS_");
  // The buffer still holds the block the key was computed from, so its CRC-32 must equal the eight
  // digits.
  EXPECT_EQ(key.substr(6), IntToHexText(b.Crc32(), 8));
  // The record now carries a key from the previous call; getting the same one again shows that the
  // old key does not enter the CRC.
  ASSERT_TRUE(VCAHeaderToText(h, &b));
  EXPECT_EQ(h.SchemaKey, key);
  h.Fields.Field(3).Caption = "Level";
  ASSERT_TRUE(VCAHeaderToText(h, &b));
  EXPECT_NE(h.SchemaKey, key);
  EXPECT_FALSE(VCAHeaderToText(h, nullptr));
}

}  // namespace
