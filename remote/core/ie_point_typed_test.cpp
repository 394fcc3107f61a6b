// The typed points' chains: digital forcing, inversion and output delays
// on the uptime clock, the loose readers of imported text, the text point's
// length and witness, the analog conversions with hysteresis, rounding and
// limits, the thresholds and the 16-character value text.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "kernel/lib/embedded_files.h"
#include "remote/core/ie_test_fixture.h"
#include "remote/core/remote_ids.h"

namespace {

using ie_test::IEFixture;

// Gives each test a new site, under which the tests make their points.
class IETypedPoints : public IEFixture {
 protected:
  void SetUp() override {
    IEFixture::SetUp();
    site = NewSite();
  }
  // Makes a point and lets one second pass, after which it must be running. Tests that need cycles
  // start here; those that just read and write members use Make directly.
  template <class T>
  T* Running() {
    T* p = Make<T>(site);
    Seconds(1);
    EXPECT_TRUE(p->Running());
    return p;
  }
  // Stores an imported value under the number of the pending request. The number stays 0 if
  // ImportPending writes none.
  void Import(TNodRessImportExport_* p, double v) {
    uint16_t n = 0;
    p->ImportPending(n);
    p->StoreImportReal(v, n);
  }
  TNodRessIESite* site = nullptr;
};

TEST_F(IETypedPoints, DigitalForcingAndReverse) {
  auto* d = Running<TNodRessIEDigital>();
  SetBool(d->InLink(), false);
  Set(d, kIEPropInManual, 1);
  Cycle();
  EXPECT_TRUE(d->ExportValue()) << "forced true whatever the input";
  const uint16_t forced_no = d->ExportChangeNo();
  Set(d, kIEPropInManual, 0);
  Cycle();
  EXPECT_FALSE(d->ExportValue());
  // The number must move when forcing ends, because Export falls from true to false; the cycle
  // after that changes nothing and must leave the number alone.
  EXPECT_NE(d->ExportChangeNo(), forced_no) << "the input's value travels";
  const uint16_t back_no = d->ExportChangeNo();
  Cycle();
  EXPECT_EQ(d->ExportChangeNo(), back_no) << "no change, no request";

  d->SetKind(kIEKindImport);
  // Reverse turns the imported 1 into false. With OutManual at 1 the output is true while Reverse
  // is still set, so the forced value is not inverted.
  Set(d, kIEDigPropReverse, 1);
  Import(d, 1);
  Cycle();
  EXPECT_FALSE(d->OutputValue());
  Set(d, kIEPropOutManual, 1);
  Cycle();
  EXPECT_TRUE(d->OutputValue());
}

TEST_F(IETypedPoints, DigitalOutputDelaysOnTheUptime) {
  auto* d = Running<TNodRessIEDigital>();
  d->SetKind(kIEKindImport);
  Set(d, kIEDigPropOutUpDelay, 5);
  Cycle();
  Import(d, 1);
  // The checks fall on both sides of the 5 s delay: after 4 s the output is still false, after 6 s
  // it is true.
  Seconds(4);
  EXPECT_FALSE(d->OutputValue()) << "a rise waits 5 s";
  Seconds(2);
  EXPECT_TRUE(d->OutputValue());
  // A pulse shorter than the delay never reaches the output.
  Import(d, 0);
  // The fall passes within a second, as the delay set here holds back just the rise.
  Seconds(1);
  ASSERT_FALSE(d->OutputValue());
  Import(d, 1);
  // The pulse lasts 2 s of the 5 needed. The 10 s that follow are long enough to catch a rise that
  // had stayed scheduled.
  Seconds(2);
  Import(d, 0);
  Seconds(10);
  EXPECT_FALSE(d->OutputValue());

  // A maximum: true for 10 s, then false until the request rises again.
  Set(d, kIEDigPropOutUpDelay, 0);
  Set(d, kIEDigPropOutMaxDelay, 10);
  Seconds(1);  // the delays count from the next steady cycle
  Import(d, 1);
  Seconds(1);
  EXPECT_TRUE(d->OutputValue());
  // Together with the second above this makes 11 s, past the maximum of 10. The import is still 1,
  // and the next 10 s show that the output does not come back by itself.
  Seconds(10);
  EXPECT_FALSE(d->OutputValue());
  Seconds(10);
  EXPECT_FALSE(d->OutputValue());
}

TEST_F(IETypedPoints, DigitalMaximumIsRaisedToTheMinimum) {
  auto* d = Running<TNodRessIEDigital>();
  d->SetKind(kIEKindImport);
  // A maximum of 0 stays 0 even with a minimum of 20; 5 is below the minimum and becomes 20; 30 is
  // above it and stands.
  struct {
    int32_t max, min, effective;
  } cases[] = {{0, 20, 0}, {5, 20, 20}, {30, 20, 30}};
  for (const auto& c : cases) {
    Set(d, kIEDigPropOutMaxDelay, c.max);
    Set(d, kIEDigPropOutMinDelay, c.min);
    // The request has to fall first, since the changed delays are taken at its next rise.
    Import(d, 0);
    Seconds(1);
    Import(d, 1);  // a new request takes the delays
    Cycle();
    EXPECT_EQ(d->Delays().MaxTrue, c.effective) << c.max << "/" << c.min;
    Import(d, 0);
    // Longer than the largest delay of the table, 30 s, so that the delays of one case have run
    // out before the next begins.
    Seconds(35);
  }
}

TEST_F(IETypedPoints, ImportedTextReadersOfEveryPoint) {
  auto* d = Make<TNodRessIEDigital>(site);
  auto* i = Make<TNodRessIEInteger>(site);
  auto* r = Make<TNodRessIEReal>(site);
  auto* t = Make<TNodRessIEString>(site);
  // The same text is read by every point in its own way. A comma works as a decimal point, whole
  // numbers drop the fraction towards zero (-2.75 gives -2) and stop at 2147483647, and a negative
  // number reads as false. Words are matched whatever their case, and "inac" is enough for false.
  struct {
    const char* text;
    bool digital;
    int32_t integer;
    double real;
  } cases[] = {
      {"INACTIF", false, 0, 0},  {"inac", false, 0, 0},   {"ACTIF", true, 1, 1},
      {"3,5", true, 3, 3.5},     {"-2.75", false, -2, -2.75}, {"", false, 0, 0},
      {"True", true, 1, 1},      {"99999999999", true, 2147483647, 99999999999.0},
  };
  for (const auto& c : cases) {
    // The test requests no import beforehand; a store with number 0 must be taken all the same.
    for (TNodRessImportExport_* p : {(TNodRessImportExport_*)d, (TNodRessImportExport_*)i,
                                     (TNodRessImportExport_*)r, (TNodRessImportExport_*)t})
      EXPECT_TRUE(p->StoreImportText(c.text, 0)) << c.text;
    EXPECT_EQ(d->ImportValue(), c.digital) << c.text;
    EXPECT_EQ(i->ImportValue(), c.integer) << c.text;
    EXPECT_DOUBLE_EQ(r->ImportValue(), c.real) << c.text;
    EXPECT_EQ(t->ImportValue(), c.text);
  }
  // Texts are cut at 255 characters.
  t->StoreImportText(std::string(400, 'x'), 0);
  EXPECT_EQ(t->ImportValue().size(), 255u);
}

// What a driver reads of each typed point in each wire type: the value to
// export and the last imported one, the number and the pending flag with it.
TEST_F(IETypedPoints, GettersOfEveryPointInEveryWireType) {
  // One value as each of the four wire types reads it.
  struct TWire {
    bool b;
    int32_t i;
    double r;
    const char* text;  // cut to 3 by ImportedText
  };
  // Each point is fed through a wire type that is not its own, so the import converts once and the
  // getters convert again. The real 2.5 becomes true in the digital point and then reads as 1 or
  // "Tru"; the text "12,7" becomes 12 in the integer point.
  struct {
    const char* name;
    TNodRessImportExport_* point;
    std::function<void(TNodRessImportExport_*, uint16_t)> import;
    int32_t export_index;
    std::function<void(TVODRecord&)> exported;
    TWire imported, exp;
    uint8_t record_type;
  } cases[] = {
      {"digital", Make<TNodRessIEDigital>(site),
       [](auto* p, uint16_t n) { p->StoreImportReal(2.5, n); }, kIEDigPropExport,
       [](TVODRecord& r) { MakeValueBoolean(r, true); }, {true, 1, 1, "Tru"},
       {true, 1, 1, "True"}, kVtBoolean},
      {"integer", Make<TNodRessIEInteger>(site),
       [](auto* p, uint16_t n) { p->StoreImportText("12,7", n); }, kIEAnaPropExport,
       [](TVODRecord& r) { MakeValueDouble(r, -3); }, {true, 12, 12, "12"},
       {false, -3, -3, "-3"}, kVtLong},
      {"real", Make<TNodRessIEReal>(site),
       [](auto* p, uint16_t n) { p->StoreImportBool(true, n); }, kIEAnaPropExport,
       [](TVODRecord& r) { MakeValueDouble(r, 2.5); }, {true, 1, 1, "1"},
       {true, 2, 2.5, "2.5"}, kVtDouble},
      {"text", Make<TNodRessIEString>(site),
       [](auto* p, uint16_t n) { p->StoreImportInt(4242, n); }, kIEDigPropExport,
       [](TVODRecord& r) { MakeValueString(r, "ACTIF"); }, {true, 4242, 4242, "424"},
       {true, 1, 1, "ACTIF"}, kVtString},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    TNodRessImportExport_* p = c.point;
    // The request comes first so that ImportPending has a number to give for the store.
    p->RequestImport();
    uint16_t n = 0;
    p->ImportPending(n);
    c.import(p, n);
    TVODRecord rec;
    c.exported(rec);
    // Export is written as a property, and no cycle runs before the reads, because a cycle would
    // compute it again from the input.
    ASSERT_TRUE(p->SetProperty(c.export_index, rec));
    p->RequestExport();
    // Read after the request: this is the number the getters must return and the one ExportDone
    // acknowledges below.
    const uint16_t change = p->ExportChangeNo();

    TWire got{};
    std::string text;
    uint16_t number = 0;
    EXPECT_TRUE(p->ImportedBool(got.b, number));
    EXPECT_EQ(number, change) << "the imported getters answer with the export's number";
    p->ImportedInt(got.i, number);
    p->ImportedReal(got.r, number);
    p->ImportedText(text, 3, number);
    EXPECT_EQ(got.b, c.imported.b);
    EXPECT_EQ(got.i, c.imported.i);
    EXPECT_DOUBLE_EQ(got.r, c.imported.r);
    EXPECT_EQ(text, c.imported.text);

    // Cleared so that the check below proves ExportBool fills the number itself.
    number = 0;
    EXPECT_TRUE(p->ExportBool(got.b, number));
    EXPECT_EQ(number, change);
    EXPECT_TRUE(p->ExportInt(got.i, number));
    EXPECT_TRUE(p->ExportReal(got.r, number));
    EXPECT_TRUE(p->ExportText(text, number));
    EXPECT_EQ(got.b, c.exp.b);
    EXPECT_EQ(got.i, c.exp.i);
    EXPECT_DOUBLE_EQ(got.r, c.exp.r);
    EXPECT_EQ(text, c.exp.text);
    // A text left over from before must be emptied by ExportRecord, not merely left untouched.
    std::string address = "stale";
    EXPECT_TRUE(p->ExportRecord(rec, number, address));
    EXPECT_EQ(rec.ValueType, c.record_type);
    // The integer point is written a double but returns a long, so the wanted record is rebuilt as
    // a long before the texts are compared.
    EXPECT_EQ(ValueAsText(rec), ValueAsText([&] {
                TVODRecord want;
                c.exported(want);
                if (c.record_type == kVtLong) MakeValueLong(want, c.exp.i);
                return want;
              }()));
    EXPECT_EQ(address, "") << "no address text under a plain site";

    p->ExportDone(change);
    EXPECT_FALSE(p->ExportBool(got.b, number)) << "acknowledged: nothing pending";
    p->SetKind(kIEKindImport);
    EXPECT_FALSE(p->ExportText(text, number)) << "an import-only point exports nothing";
  }
}

// A point's picture: by its direction, and for a point of both directions
// by what its witness watches.
TEST_F(IETypedPoints, PicturesByKindAndWitnessMode) {
  // The modes listed for a one-way point are those of its own direction: Import and Output for
  // importing, Export for exporting.
  struct {
    uint8_t kind, mode;
    uint32_t picture;
  } cases[] = {
      {kIEKindBoth, kIEWatchExport, kPictureIEExport},
      {kIEKindBoth, kIEWatchImport, kPictureIEImport},
      {kIEKindBoth, kIEWatchOutput, kPictureIEOutput},
      {kIEKindImport, kIEWatchImport, kPictureIEImport},
      {kIEKindImport, kIEWatchOutput, kPictureIEOutput},
      {kIEKindExport, kIEWatchExport, kPictureIEExport},
  };
  // The casts give the four pointers the one type that the list in braces needs.
  for (TNodRessIEStandard_* p :
       {(TNodRessIEStandard_*)Running<TNodRessIEDigital>(),
        (TNodRessIEStandard_*)Running<TNodRessIEInteger>(),
        (TNodRessIEStandard_*)Running<TNodRessIEReal>(),
        (TNodRessIEStandard_*)Running<TNodRessIEString>()}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(p->Class().Name()) + " kind " + std::to_string(c.kind) +
                   " mode " + std::to_string(c.mode));
      p->SetKind(c.kind);
      Set(p, kRessPropWMode, c.mode);
      // Stops the test if the mode was not taken for this kind; the picture check after it would
      // then mean nothing.
      ASSERT_EQ(p->Watched(), c.mode);
      EXPECT_EQ(p->IconId(), c.picture);
    }
  }
  // The three pictures are built-in files.
  for (const uint32_t id : {kPictureIEImport, kPictureIEExport, kPictureIEOutput})
    EXPECT_GT(EmbeddedFileLength(id), 0u) << id;
}

TEST_F(IETypedPoints, TextPointLengthForcingAndWitness) {
  auto* t = Running<TNodRessIEString>();
  // Len cuts both sources of Export: the input "abcdef" to "abc" and the forced text "forced" to
  // "for".
  Set(t, kIEStrPropLen, 3);
  t->InLink()->SetText("abcdef");
  Cycle();
  EXPECT_EQ(t->ExportValue(), "abc");
  SetText(t, kIEStrPropManualVal, "forced");
  Set(t, kIEPropInManual, 1);
  Cycle();
  EXPECT_EQ(t->ExportValue(), "for");
  // Export-only with an empty Export: the witness (mode 0) stays off.
  auto* e = Running<TNodRessIEString>();
  e->SetKind(kIEKindExport);
  Seconds(1);
  EXPECT_EQ(e->Watched(), kIEWatchExport);
  EXPECT_FALSE(e->RawWitness());
  e->InLink()->SetText("x");
  Seconds(1);
  EXPECT_TRUE(e->RawWitness());
}

TEST_F(IETypedPoints, StatusTemplatesAndTags) {
  auto* d = Running<TNodRessIEDigital>();
  SetBool(d->InLink(), true);
  Cycle();
  SetText(d, kIEPropHyperStatus, "^1|^2|^3|^4|^5");
  // Nothing has been imported, so Export is ON while Import and Output are OFF. The two sides
  // differ, which is why ^1 shows both.
  EXPECT_EQ(d->ValueText(), "ON > OFF|Automatique|OFF|ON|OFF");
  SetText(d, kIEPropHyperStatus, "");
  // The space at the end belongs to the default template; ^7 is empty for this point, while the
  // real point below shows its unit there.
  EXPECT_EQ(d->ValueText(), "OFF ") << "an empty template reads ^5 ^7";
  auto* r = Running<TNodRessIEReal>();
  SetText(r, kIEAnaPropUnit, "kW");
  SetText(r, kIEPropHyperStatus, "");
  Import(r, 2.5);
  Cycle();
  EXPECT_EQ(r->ValueText(), r->ImportValueText().empty() ? "?" : "2,5 kW");
}

TEST_F(IETypedPoints, AnalogConversions) {
  // With the factor 0.5 the input 7 gives 3.5 and exports 3, and -7 exports -3: the fraction is
  // dropped towards zero. A hysteresis of 4 works as 2 on either side of the last value, so from
  // 10 an input of 11 is ignored and 12 is taken. Limits of 0 and 0 mean none, but -5 and 0 are
  // real limits.
  struct {
    const char* name;
    double in_fa, in_hyst, in_lmin, in_lmax;
    double start, input;
    double exported;
  } cases[] = {
      {"a 0.5: 7 gives 3", 0.5, 0, 0, 0, 0, 7, 3},
      {"a 0.5: -7 gives -3", 0.5, 0, 0, 0, 0, -7, -3},
      {"hysteresis 4 keeps 10 for 11", 1, 4, 0, 0, 10, 11, 10},
      {"hysteresis 4 takes 12", 1, 4, 0, 0, 10, 12, 12},
      {"no limit with both 0", 1, 0, 0, 0, 0, 500, 500},
      {"min -5, max 0 cuts positives", 1, 0, -5, 0, 0, 7, 0},
      {"min -5 holds", 1, 0, -5, 0, 0, -9, -5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new point for each case, so that no earlier Export takes part in the hysteresis.
    auto* p = Running<TNodRessIEInteger>();
    SetDoubleProp(p, kIEAnaPropInFA, c.in_fa);
    Set(p, kIEAnaPropInLMin, int32_t(c.in_lmin));
    Set(p, kIEAnaPropInLMax, int32_t(c.in_lmax));
    SetDouble(p->InLink(), c.start);
    Cycle();
    // Set after the start value has been exported; set earlier, it could hold back the start value
    // itself.
    Set(p, kIEAnaPropInHyst, int32_t(c.in_hyst));
    SetDouble(p->InLink(), c.input);
    Cycle();
    EXPECT_EQ(p->ExportValue(), c.exported);
    EXPECT_EQ(Text(p, kIEAnaPropExport), std::to_string(int(c.exported)));
  }
}

TEST_F(IETypedPoints, IntegerExportAndImportAreWrittenAsWholeNumbers) {
  auto* p = Running<TNodRessIEInteger>();
  // Written values lose their fraction towards zero and stop at the ends of the 32-bit range: 3e10
  // reads back as 2147483647.
  struct {
    double written;
    const char* read;
  } cases[] = {{7.6, "7"}, {-7.6, "-7"}, {3e10, "2147483647"}, {-3e10, "-2147483648"}};
  for (const auto& c : cases) {
    for (const int32_t index : {kIEAnaPropExport, kIEAnaPropImport}) {
      SCOPED_TRACE(std::to_string(index) + " " + c.read);
      // Read back with no cycle in between, which would replace a written Export.
      SetDoubleProp(p, index, c.written);
      EXPECT_EQ(Text(p, index), c.read);
    }
    // Import is the last property written by the inner loop and is not reset, so the member must
    // hold the converted number too.
    EXPECT_EQ(p->ImportValue(), std::stod(c.read)) << "the member holds the whole value";
  }
}

TEST_F(IETypedPoints, RealImportRoundsHalfAwayFromZeroAndHonoursForcing) {
  auto* r = Running<TNodRessIEReal>();
  Set(r, kIEAnaPropDecimal, 1);
  struct {
    // 2.25 is exact in binary, so it is a true half at one decimal: it goes to 2.3, and -2.25 to
    // -2.3. 1.04 shows the ordinary rounding down.
    double import, output;
  } cases[] = {{2.25, 2.3}, {-2.25, -2.3}, {1.04, 1.0}};
  for (const auto& c : cases) {
    Import(r, c.import);
    Cycle();
    EXPECT_DOUBLE_EQ(r->OutputValue(), c.output) << c.import;
  }
  // The forced 50 takes the same path through the limits as an imported value and comes out as the
  // maximum, 40.
  SetDoubleProp(r, kIEAnaPropOutMVal, 50);
  Set(r, kIEPropOutManual, 1);
  SetDoubleProp(r, kIEAnaPropOutLMax, 40);
  Cycle();
  EXPECT_DOUBLE_EQ(r->OutputValue(), 40) << "forced, still cut by the limits";
  // Not-a-number completes the request, Import unchanged.
  r->RequestImport();
  uint16_t n = 0;
  r->ImportPending(n);
  const double before = r->ImportValue();
  EXPECT_TRUE(r->StoreImportReal(std::numeric_limits<double>::quiet_NaN(), n));
  EXPECT_FALSE(r->ImportPending(n));
  EXPECT_EQ(r->ImportValue(), before);
}

TEST_F(IETypedPoints, ThresholdsAndTheirRecord) {
  auto* r = Running<TNodRessIEReal>();
  SetDoubleProp(r, kIEAnaPropWMin, 10);
  SetDoubleProp(r, kIEAnaPropWMax, 5);
  Cycle();
  // The correction is checked after a cycle, whereas the sign of the hysteresis is checked right
  // after the write.
  EXPECT_EQ(Double(r, kIEAnaPropWMax), 10) << "WMax raised to WMin";
  SetDoubleProp(r, kIEAnaPropWMin, 0);
  SetDoubleProp(r, kIEAnaPropWMax, 100);
  SetDoubleProp(r, kIEAnaPropWHysteresis, -5);
  EXPECT_EQ(Double(r, kIEAnaPropWHysteresis), 5) << "stored as its absolute value";
  // The steps form one sequence, each starting from the state before it, so their order matters.
  // With limits 0 and 100 and hysteresis 5, 101 enters state 1, 97 keeps it and 95 (100 - 5)
  // leaves it; -1 enters state 2, 3 keeps it and 5 (0 + 5) leaves it.
  struct {
    double v;
    uint8_t state;
  } steps[] = {{101, 1}, {97, 1}, {95, 0}, {-1, 2}, {3, 2}, {5, 0}};
  for (const auto& s : steps) {
    Import(r, s.v);
    Cycle();
    EXPECT_EQ(r->Thresholds().State, s.state) << s.v;
  }
}

TEST_F(IETypedPoints, TracesRecordTheOutput) {
  // The digital point is traced each second as kind 1, the analog ones every 5 seconds as kind 2
  // with mode 6.
  struct {
    TNodRess* point;
    uint8_t kind;
    int32_t period;
    uint8_t mode;
  } cases[] = {{Make<TNodRessIEDigital>(site), 1, 1000, 0},
               {Make<TNodRessIEInteger>(site), 2, 5000, 6},
               {Make<TNodRessIEReal>(site), 2, 5000, 6}};
  for (const auto& c : cases) {
    TRessTraceSettings t;
    ASSERT_TRUE(c.point->TraceSettings(t));
    EXPECT_EQ(t.Kind, c.kind);
    EXPECT_EQ(t.PeriodMs, c.period);
    EXPECT_EQ(t.Mode, c.mode);
    // The trace follows the Output property below the point, not the raw Import.
    EXPECT_EQ(t.Path, c.point->FullPath() + ".Output");
    EXPECT_EQ(t.Label, c.point->GetCaption());
  }
}

TEST_F(IETypedPoints, ValueText16IsAlwaysSixteenCharacters) {
  auto* r = Running<TNodRessIEReal>();
  Set(r, kIEAnaPropDecimal, 2);
  // The first six characters are the sign of the threshold state, a space, three characters of
  // unit and a colon; the value fills the other ten from the right. "énergie" is cut to "ene" with
  // its accent removed, and the degree sign becomes a space. The "\xB0" literal is closed before
  // the C because C is a hex digit and would join the escape.
  struct {
    const char* unit;
    double value;
    const char* expected;
  } cases[] = {
      // With WMin = WMax = 0 a positive value is above, a negative below.
      {"kW", 12.5, "+ kW :     12,50"},
      {"\xE9nergie", 1, "+ ene:      1,00"},
      {"\xB0" "C", -3, "-  C :     -3,00"},
      {"", 0, "=    :      0,00"},
  };
  for (const auto& c : cases) {
    SetText(r, kIEAnaPropUnit, c.unit);
    Import(r, c.value);
    Cycle();
    const std::string text = r->ValueText16();
    EXPECT_EQ(text.size(), 16u);
    EXPECT_EQ(text, c.expected);
  }
}

}  // namespace
