/*
 * Compares the identifier, version and enumeration texts with literal values, largely through
 * tables given to ExpectNames and ExpectValues. The current language outlasts a test, so the tests
 * that switch it set French again at their end; a failed EXPECT does not stop a test, so that line
 * is still reached. The picture filter and version tests build their own records and depend on
 * nothing left by another test.
 */
#include "kernel/lib/id_texts.h"

#include <gtest/gtest.h>

#include <array>

#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/name_cases_test_support.h"

namespace {

using name_cases::ExpectNames;
using name_cases::ExpectValues;

TEST(IdTexts, VilIdentifier) {
  // The sign takes one of the four places, so -32768 keeps only its last three digits.
  ExpectNames(VilIdentifier, {{42, "/VIL0042"},
                              {0, "/VIL0000"},
                              {9999, "/VIL9999"},
                              {12345, "/VIL2345"},
                              {-5, "/VIL-005"},
                              {-32768, "/VIL-768"}});
}

TEST(IdTexts, PictureFilter) {
  // Size class 1, not animated, family 1, kind 6, domain bits 0x0009.
  const uint32_t code = 0x00090000u | (6u << 8) | (1u << 3) | 1u;
  // Size and family in the filter are one above those in the code: the first row's 2 and 2 match
  // class 1 and family 1. Each failing row sets a single field, so it shows that this field alone
  // can reject.
  const struct {
    TPictureFilter filter;
    bool match;
  } cases[] = {
      {{2, 1, 2, 6, 0x0001}, true}, {{0, 0, 0, 0, 0}, true},
      {{3, 0, 0, 0, 0}, false},     {{0, 2, 0, 0, 0}, false},
      {{0, 0, 1, 0, 0}, false},     {{0, 0, 0, 0, 0x0002}, false},
      {{0, 0, 0, 7, 0}, false},     {{0, 0, 0, 0, 0x0008}, true},
      {{5, 3, 4, 0, 0}, true},  // values past a field's range pass
  };
  for (const auto& c : cases) {
    const TPictureFilter& f = c.filter;
    EXPECT_EQ(PictureFilterMatch(code, f), c.match)
        << int{f.VIFSize} << "," << int{f.VIFMovie} << "," << int{f.VIFWIZ} << "," << f.VIFKind
        << "," << f.VIFDomain;
  }
  // Bit 2 marks the picture as animated, so the filter that failed in the table now matches.
  EXPECT_TRUE(PictureFilterMatch(code | 4u, TPictureFilter{0, 2, 0, 0, 0}));
  EXPECT_TRUE(PictureFilterMatch(0xFFFFFFFFu, TPictureFilter{}));
}

TEST(IdTexts, ProgramVersion) {
  const TVersionRec own = ProgramVersion();
  EXPECT_EQ(own.Major, 10);
  EXPECT_EQ(own.Minor, 2);
  EXPECT_EQ(own.Patch, 3);
  EXPECT_EQ(own.Kind, kRelease);
  EXPECT_EQ(FormatSecs(own.Date, 4), "14/09/2023");
  EXPECT_EQ(VersionText(own, false), "v10.2.3 14/09/2023");
  // The flag drops only a date of 0, so a dated version reads the same either way.
  EXPECT_EQ(VersionText(own, true), "v10.2.3 14/09/2023");
}

TEST(IdTexts, VersionTextKindsAndEmptyDate) {
  TVersionRec rec;
  VersionFromTexts("", "1.0.0", kReleaseAlpha, rec);
  EXPECT_EQ(rec.Date, 0);
  EXPECT_EQ(VersionText(rec, true), "v1.0.0A");
  // The third number is missing and reads as 0. The record is reused without clearing because
  // VersionFromTexts overwrites all of it.
  VersionFromTexts("", "2.1", kReleaseBeta, rec);
  EXPECT_EQ(VersionText(rec, true), "v2.1.0B");
  EXPECT_EQ(VersionText(rec, false), "v2.1.0B 01/01/2000");
  ClearVersion(rec);
  EXPECT_EQ(rec, TVersionRec{});
}

TEST(IdTexts, VersionNumbersAreReadLooselyAndClamped) {
  TVersionRec rec;
  // The leading blank is skipped and 300 clamps to 255; "x" has no digits and reads as 0, and -4
  // clamps up to 0.
  VersionFromTexts("01/02/2010", " 300.x.-4", kRelease, rec);
  EXPECT_EQ(rec.Major, 255);
  EXPECT_EQ(rec.Minor, 0);
  EXPECT_EQ(rec.Patch, 0);
  EXPECT_EQ(VersionText(rec, true), "v255.0.0 01/02/2010");
}

TEST(IdTexts, MacText) {
  const std::array<uint8_t, 6> mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  EXPECT_EQ(MacText(mac), "001A2B-3C4D5E");
  const std::array<uint8_t, 6> ones = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(MacText(ones), "FFFFFF-FFFFFF");
}

TEST(IdTexts, EnumerationNames) {
  ExpectNames(RunStateText, {{0, "Stop"}, {2, "Run"}, {3, ""}});
  // Codes 0 and 25 are the ends of the named range; 26 and -1 lie just outside it.
  ExpectNames(ComStatusText, {{0, "Ok"},
                              {13, "Time-Out"},
                              {15, "End Tenta"},
                              {25, "No Certificate"},
                              {26, ""},
                              {-1, ""}});
  ExpectNames(MediaKindText, {{0, "Undef"}, {8, "4G"}, {9, ""}});
  // Technical names do not follow the language.
  SetLanguage(kLangEnglish);
  EXPECT_EQ(ComStatusText(7), "Error Unknown");
  SetLanguage(kLangFrench);
}

TEST(IdTexts, SplitModeFollowsTheLanguage) {
  ExpectNames(SplitModeText,
              {{0, "50%/50%"}, {1, "70%/30%"}, {2, "Minimum"}, {4, ""}, {-1, ""}});
  SetLanguage(kLangItalian);
  ExpectNames(SplitModeText, {{3, "Massimo"}, {0, "50%/50%"}});
  SetLanguage(kLangSpanish);
  // The accented letter is a single byte, 0xED, so the expected text is not UTF-8.
  EXPECT_EQ(SplitModeText(2), "M\xEDnimo");
  SetLanguage(kLangFrench);
}

TEST(IdTexts, FileKinds) {
  ExpectNames(FileKindExt,
              {{0, "*"}, {1, "VZ4"}, {18, "BI_"}, {28, "Z8PCK"}, {29, ""}, {-1, ""}});
  // The search returns the first match, so this round trip also proves that no two kinds share an
  // extension, even in different case.
  for (int kind = 1; kind <= kFileKindLast; ++kind) {
    EXPECT_EQ(FileKindFromExt(FileKindExt(kind)), kind);
  }
  // Each row gives the expected kind first, then the extension. The trailing blank in the last row
  // shows that the text is not trimmed before comparing.
  ExpectValues(FileKindFromExt,
               {{1, "vz4"}, {11, "zR31hEx"}, {0, "*"}, {0, "txt"}, {0, ""}, {0, "VZ4 "}});
}

TEST(IdTexts, NotifyHookDoesNothing) {
  EXPECT_FALSE(NotifyHook(1, 2, "x"));
}

}  // namespace
