/*
 * Runs the text operations on literal inputs and compares the results with exact expected values,
 * mostly at the limits: full texts, missing fields, empty input and bytes above 127. Small tables
 * drive the tests with many similar cases, and the streamed text names the case that failed. Tests
 * share no data, so they can run in any order. Compare results are codes, not signs: 0 for equal,
 * 1 when the first is greater, 2 when it is smaller. The sort tests use the same codes and hand
 * the array's address to the callback through its user value.
 */
#include "kernel/lib/text_ops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/lib/name_cases_test_support.h"

namespace {

TEST(Appending, StaysWithinAShortText) {
  // 254 characters leave room for one more, so of "xyz" only the "x" arrives; the next append
  // finds the text full and changes nothing.
  std::string t(254, 'a');
  StrAppend(t, "xyz");
  EXPECT_EQ(t.size(), 255u);
  EXPECT_EQ(t.back(), 'x');
  StrAppendChar(t, 'q');
  EXPECT_EQ(t.size(), 255u);
  EXPECT_EQ(t.back(), 'x');

  std::string s = "n=";
  StrAppendInt(s, -12);
  EXPECT_EQ(s, "n=-12");
  // The limit 9 covers the whole text, not the tail: "n=-12" takes 5 characters and the tab 1,
  // which leaves 3 for "abc".
  StrAppendTabText(s, "abcdef", 9);
  EXPECT_EQ(s, "n=-12\tabc");
  StrAppendTabInt(s, 7, 100);
  EXPECT_EQ(s, "n=-12\tabc\t7");
}

// Two separators in a row enclose a real, empty field. An empty result therefore does not tell an
// empty field (2 of "a||c") from a missing one (4) or from field 0; a caller who needs the
// difference must ask StrFieldCount.
TEST(Fields, ReadByNumber) {
  const struct {
    const char* text;
    int n;
    const char* field;
  } cases[] = {
      {"a||c", 1, "a"}, {"a||c", 2, ""}, {"a||c", 3, "c"}, {"a||c", 4, ""},
      {"a||c", 0, ""},  {"", 1, ""},     {"abc", 1, "abc"}, {"|", 2, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StrField(c.text, c.n, '|'), c.field) << c.text << " #" << c.n;
  }
  EXPECT_EQ(StrFieldCount("", '|'), 1);
  EXPECT_EQ(StrFieldCount("a||c", '|'), 3);
  EXPECT_EQ(StrFieldsFrom("a|b|c", 2, '|'), "b|c");
  // Field 1 gives an empty text, not the whole one, so a loop over the remaining fields has to
  // start at 2.
  EXPECT_EQ(StrFieldsFrom("a|b|c", 1, '|'), "");
  EXPECT_EQ(StrFieldsFrom("a|b|c", 4, '|'), "");
  EXPECT_EQ(StrBeforeNthChar("a.b.c", 2, '.'), "a.b");
  EXPECT_EQ(StrBeforeNthChar("a.b.c", 0, '.'), "a.b.c");
  EXPECT_EQ(StrBeforeNthChar("a.b.c", 3, '.'), "a.b.c");
  EXPECT_EQ(StrBeforeChar("key=value=x", '='), "key");
  EXPECT_EQ(StrBeforeChar("plain", '='), "plain");
  EXPECT_EQ(StrAfterChar("key=value=x", '='), "value=x");
  EXPECT_EQ(StrAfterChar("plain", '='), "");
}

TEST(Fields, SetByNumber) {
  const struct {
    const char* text;
    int n;
    const char* result;
  } cases[] = {
      {"a|b|c", 2, "a|X|c"},
      {"a|b", 4, "a|b||X"},
      {"a|b", 1, "X|b"},
      {"a|b", 0, "a|b"},
      {"a", 3, "a||X"},
      // Empty leading fields keep their places.
      {"", 3, "||X"},
      {"|b", 2, "|X"},
      {"||c", 2, "|X|c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StrSetField(c.text, c.n, '|', "X"), c.result) << c.text << " #" << c.n;
  }
  // 250 characters and the added separator leave 4 places, so the value is cut to "0123".
  EXPECT_EQ(StrSetField(std::string(250, 'a'), 2, '|', "0123456789").size(), 255u);
}

TEST(Fields, TypedReads) {
  EXPECT_EQ(StrFieldToInt("COM1|9600|None", 2, 0, 0), 9600);
  // One limit other than 0 is enough to switch the clamping on, so the 0 here is a real lower
  // limit and 9600 comes down to 1200. With 0 and 0, as above, the value passes unchanged.
  EXPECT_EQ(StrFieldToInt("COM1|9600|None", 2, 0, 1200), 1200);
  EXPECT_EQ(StrFieldToInt("COM1|-5", 2, 0, 10), 0);
  EXPECT_TRUE(StrFieldToBool("x|TRUE", 2));
  EXPECT_FALSE(StrFieldToBool("x|inactive", 2));
  EXPECT_EQ(StrFieldLeft("x|abcdef", 2, 3), "abc");
}

// Mixed runs such as tab-tab or CR LF count as a single gap, and blanks at either end produce no
// empty word. Number 0 and a number past the last word both give an empty text.
TEST(Words, BlanksTabsAndControls) {
  const std::string text = "  one\t\ttwo   three\r\nfour ";
  name_cases::ExpectNames([&](int n) { return StrWord(text, n); },
                          {{1, "one"}, {2, "two"}, {3, "three"}, {4, "four"}, {5, ""}, {0, ""}});
  EXPECT_EQ(StrWord("caf\xE9 ok", 1), "caf\xE9");  // bytes above 127 are word characters
}

TEST(Trimming, BlanksOnly) {
  EXPECT_EQ(StrTrimLeft("  a b  "), "a b  ");
  EXPECT_EQ(StrTrimRight("  a b  "), "  a b");
  EXPECT_EQ(StrTrim("  a b  "), "a b");
  // Tabs stay in place, unlike in StrWord, where they separate words.
  EXPECT_EQ(StrTrim("\ta\t"), "\ta\t");
  EXPECT_EQ(StrTrim("   "), "");
  EXPECT_EQ(StrCollapseBlanks("   a   b  c "), "a b c");
}

TEST(CaseAndWidth, AsciiOnlyCase) {
  EXPECT_EQ(StrUpper("abz\xE9"), "ABZ\xE9");  // the accented letter is left alone
  EXPECT_EQ(StrLower("ABZ\xC9"), "abz\xC9");
  EXPECT_EQ(CharUpper('q'), 'Q');
  EXPECT_EQ(CharLower('['), '[');
  EXPECT_EQ(StrLeft("abcdef", 3), "abc");
  EXPECT_EQ(StrLeft("ab", 3), "ab");
  EXPECT_EQ(StrEllipsis("abcdefgh", 6), "abc...");
  EXPECT_EQ(StrEllipsis("abcdef", 6), "abcdef");
  // With a width below 3 there is no room for any of the text, and the dots themselves are cut to
  // the width.
  EXPECT_EQ(StrEllipsis("abcdefgh", 2), "..");
  EXPECT_EQ(StrPadRight("ab", 4), "ab  ");
  EXPECT_EQ(StrPadRight("abcdef", 4), "abcd");
  EXPECT_EQ(StrPadLeft("7", 3, '0'), "007");
  // The cut keeps the left end, so a number that is too wide loses its last digits: "12345"
  // becomes "123".
  EXPECT_EQ(StrPadLeft("12345", 3, '0'), "123");
  EXPECT_EQ(StrOfChar(3, '*'), "***");
  EXPECT_EQ(StrOfChar(1000, '*').size(), 255u);
  EXPECT_EQ(StrOfChar(-1, '*'), "");
  EXPECT_EQ(StrDropFirstChar("/path", '/'), "path");
  EXPECT_EQ(StrDropFirstChar("path", '/'), "path");
}

TEST(Filtering, CharacterClasses) {
  EXPECT_EQ(StrRemoveChar("a-b-c", '-'), "abc");
  EXPECT_EQ(StrStripChar("a-b-c", '-'), "abc");
  EXPECT_EQ(StrReplaceChar("a.b.c", '.', '/'), "a/b/c");
  EXPECT_EQ(StrReplaceCtrlChars("a\tb\r\n", ' '), "a b  ");
  EXPECT_EQ(StrRemoveCtrlChars("a\tb\r\n\xE9"), "ab\xE9");
  EXPECT_EQ(StrAlnumOnly("a-1 B_\xE9"), "a1B");
  // Characters are kept wherever they stand, as the final "+" shows, so the result need not be a
  // well-formed number.
  EXPECT_EQ(StrKeepNumberChars("-1 234,5 kW+"), "-1234,5+");
  EXPECT_EQ(StrInsertBeforeChar("a'b'c", "\\", '\''), "a\\'b\\'c");
  EXPECT_EQ(StrInsertBeforeChar("abc", "\\", '\''), "abc");
  // The text has 252 characters, and two inserts of two backslashes would make 256. The result is
  // all or nothing: no quote gets its insert, rather than only the first.
  const std::string near_full = std::string(250, 'x') + "''";
  EXPECT_EQ(StrInsertBeforeChar(near_full, "\\\\", '\''), near_full);  // would pass 254
  EXPECT_EQ(CountCharsOf3("a.b,c;d.", '.', ',', ';'), 4);
}

TEST(Comparing, ExactAndCaseless) {
  EXPECT_EQ(CompareTextExact("abc", "abd"), 2);
  EXPECT_EQ(CompareTextExact("abc", "ab"), 1);
  EXPECT_EQ(CompareTextExact("", ""), 0);
  // 0xE9 is 233 and "z" is 122. Compared as signed characters, 0xE9 would be negative and the
  // order would turn round.
  EXPECT_EQ(CompareTextExact("\xE9", "z"), 1);  // bytes compare unsigned
  EXPECT_TRUE(StrSameText("Pump", "pUMP"));
  EXPECT_FALSE(StrSameText("Pump", "Pump "));
  EXPECT_FALSE(StrSameText("\xE9", "\xC9"));  // only ASCII letters fold
  EXPECT_TRUE(StrSameTextPadded("abc", "ABC  "));
  EXPECT_FALSE(StrSameTextPadded("abc", "ABC x"));
  EXPECT_TRUE(StrContainsText("PUMP", "main pump 2"));
  // An empty text is found in every text, so callers that treat it as "no filter" get a match.
  EXPECT_TRUE(StrContainsText("", "x"));
  EXPECT_FALSE(StrContainsText("pumps", "pump"));
  EXPECT_TRUE(ContainsLetter("12a"));
  EXPECT_FALSE(ContainsLetter("12\xE9"));
  EXPECT_TRUE(IsDigitText("0123"));
  EXPECT_FALSE(IsDigitText(""));
  EXPECT_FALSE(IsDigitText("12a"));
  EXPECT_TRUE(IsHexText("0aF9"));
  EXPECT_FALSE(IsHexText("0x1"));
}

// Dictionary order over Windows-1252: case never matters, accented letters
// sort with their base letter, digits before letters, signs before digits.
TEST(Comparing, LocaleOrder) {
  const struct {
    const char* a;
    const char* b;
    int code;
  } cases[] = {
      {"abc", "ABC", 0},
      {"\xE9t\xE9", "\xC9T\xC9", 0},        // ete / ETE with acute accents
      {"\xE9t\xE9", "ete", 1},              // accents decide only between equals
      {"\xE9t\xE9", "f", 2},                // e-acute sorts before f
      {"\xE9t\xE9", "etz", 2},              // letters before accents
      {"Zoo", "apple", 1},
      {"_x", "ax", 2},                      // signs before letters
      {"9", "a", 2},                        // digits before letters
      {"-", "0", 2},                        // signs before digits
      {"\x9A", "\x8A", 0},                  // s caron, both cases
      {"\xFF", "\x9F", 0},                  // y diaeresis, both cases
      {"ab", "abc", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareTextLocale(c.a, c.b), c.code) << c.a << " vs " << c.b;
  }
  EXPECT_EQ(CharLower1252('\xC9'), '\xE9');
  EXPECT_EQ(CharUpper1252('\xE9'), '\xC9');
  // 0xD7 lies among the accented capitals, whose small letters are mostly 32 higher. Adding 32
  // without this exception would turn it into 0xF7, the division sign.
  EXPECT_EQ(CharLower1252('\xD7'), '\xD7');  // the multiplication sign is no letter
  EXPECT_EQ(CharUpper1252('\xDF'), '\xDF');  // sharp s has no capital
  EXPECT_EQ(CharBase1252('\xE7'), 'c');
  // The OE ligature has a single base letter, so base texts keep their length.
  EXPECT_EQ(CharBase1252('\x8C'), 'o');
  EXPECT_EQ(CharBase1252('1'), '1');
}

TEST(Templates, CaretCodes) {
  TCaretArgs args;
  args[0] = "A1";
  args[8] = "nine";
  EXPECT_EQ(ExpandCaretText("Alarm ^1^Rline^x", args), "Alarm A1\rline^x");
  EXPECT_EQ(ExpandCaretText("^9^l^T^t^r^L", args), "nine\n\t\t\r\n");
  EXPECT_EQ(ExpandCaretText("^2end^", args), "end");  // empty argument, final ^ dropped
  // The first "^" takes the second as its following character and both stay. The second is thus
  // already used up and is not dropped as a final "^".
  EXPECT_EQ(ExpandCaretText("^^", args), "^^");
  // The second argument is cut in the middle: 200 characters from the first and 55 from the second
  // make 255.
  args[1] = std::string(200, 'b');
  EXPECT_EQ(ExpandCaretText("^2^2", args).size(), 255u);
  ClearCaretArgs(args);
  EXPECT_EQ(ExpandCaretText("[^1]", args), "[]");
}

TEST(Templates, Quoting) {
  EXPECT_EQ(QuoteText("  it's  "), "'it''s'");
  EXPECT_EQ(QuoteText(""), "''");
  // 251 characters of content and the two enclosing quotes make 253.
  EXPECT_EQ(QuoteText(std::string(300, 'a')).size(), 253u);
  // A doubled quote that does not fit whole is left out rather than cut in
  // half, which would end the quoted text early.
  const std::string q = QuoteText(std::string(250, 'a') + "'b");
  // After 250 letters one of the 251 places is left, too few for the doubled quote. The "b" behind
  // it would fit but is left out too, so the content remains an unbroken beginning of the input.
  EXPECT_EQ(q, "'" + std::string(250, 'a') + "'");
  EXPECT_EQ(IfText(true, "yes", "no"), "yes");
  EXPECT_EQ(IfText(false, "yes", "no"), "no");
}

TEST(LineChecks, Crc16) {
  EXPECT_EQ(Crc16Text("123456789", true), 0xBB3D);   // CRC-16/ARC
  EXPECT_EQ(Crc16Text("123456789", false), 0x4B37);  // CRC-16/MODBUS
  for (bool start_zero : {false, true}) {
    std::string t = "123456789";
    ASSERT_TRUE(AppendCrc16Text(t, start_zero));
    EXPECT_EQ(t.size(), 11u);
    EXPECT_TRUE(CheckCrc16Text(t, start_zero));
    // Flips one bit, turning "4" into "5"; a CRC detects every single-bit error, so the check must
    // fail for both start values.
    t[3] ^= 1;
    EXPECT_FALSE(CheckCrc16Text(t, start_zero));
  }
  std::string modbus = "123456789";
  AppendCrc16Text(modbus, false);
  EXPECT_EQ(static_cast<uint8_t>(modbus[9]), 0x37);  // low byte first
  EXPECT_EQ(static_cast<uint8_t>(modbus[10]), 0x4B);
  std::string full(254, 'x');
  EXPECT_FALSE(AppendCrc16Text(full, false));
  EXPECT_EQ(full.size(), 254u);
  // Texts too short to hold a CRC never pass, even where the sum is 0.
  EXPECT_FALSE(CheckCrc16Text("", true));
  EXPECT_FALSE(CheckCrc16Text(std::string(1, '\0'), true));
}

TEST(LineChecks, BlockCheckAndFraming) {
  std::string t = "@";  // sum 64: a multiple of 64
  AppendBlockCheck(t, false);
  // A remainder of 0 gives 64, the "@", where 128 minus the remainder would leave the 7-bit range.
  EXPECT_EQ(t, "@@\r");
  t = "A";  // sum 65: 128 - 1
  AppendBlockCheck(t, true);
  EXPECT_EQ(t, std::string("A\x7F\r\n"));
  std::string empty;
  AppendBlockCheck(empty, true);
  EXPECT_EQ(empty, "");
  std::string full(255, 'x');
  AppendBlockCheck(full, true);
  EXPECT_EQ(full, std::string(255, 'x'));

  // The lengths are given because these are raw bytes. In the frame 2, 3 and 16 become 0x82, 0x83
  // and 0x90, each after a 16, so a bare 2 or 3 appears only at the ends. The expected literal is
  // split after "\x02" because the "a" would otherwise be read as another hex digit.
  EXPECT_EQ(FrameStxEtx(std::string("a\x02\x03\x10z", 5)),
            std::string("\x02" "a\x10\x82\x10\x83\x10\x90z\x03", 10));

  std::string p = std::string("\x01\x03\x07\x80", 4);
  StrSetEvenParity(p);
  // Bit 7 is toggled, not just set: 0x01 and 0x07 gain it, 0x03 already has an even count, and
  // 0x80 loses it and becomes 0. The explicit length keeps that final zero byte in the comparison.
  EXPECT_EQ(p, std::string("\x81\x03\x87\x00", 4));
}

TEST(Memory, CopiesAreBounded) {
  const char raw[] = "hello";
  EXPECT_EQ(MemToText(raw, 5), "hello");
  EXPECT_EQ(MemToText(nullptr, 5), "");
  EXPECT_EQ(MemToText(raw, 0), "");
  const std::string big(300, 'z');
  EXPECT_EQ(MemToText(big.data(), 300).size(), 255u);

  char small[4];
  // The array has 4 places, one of them for the terminator, so 3 characters are copied.
  StrToPChar("abcdef", small);
  EXPECT_STREQ(small, "abc");
  EXPECT_EQ(PCharToStr(small), "abc");
  EXPECT_EQ(PCharToStr(nullptr), "");
  EXPECT_EQ(PCharToStr(big.c_str()).size(), 255u);

  EXPECT_TRUE(MemEqual("abc", "abd", 2));
  EXPECT_FALSE(MemEqual("abc", "abd", 3));
  // A length of 0 answers false even for identical data; "nothing to compare" does not count as
  // equal.
  EXPECT_FALSE(MemEqual("abc", "abc", 0));
  char zero[3] = {1, 2, 3};
  ZeroMem(zero, 2);
  EXPECT_EQ(zero[1], 0);
  EXPECT_EQ(zero[2], 3);
}

TEST(Paths, WebAndNodePaths) {
  const struct {
    const char* url;
    const char* path;
  } cases[] = {
      {"/WEB/Pages/a.html", ":WEB.Pages.a~html"},
      {"http://host:8080/WEB/Pages/a.html?x=1&y=2", ":WEB.Pages.a~html"},
      {"host/WEB/Pages/a.html", ":WEB.Pages.a~html"},
      {"/brix/RESS/", ":brix.RESS"},  // a final "/" is dropped
      {"/", ":"},
      {"", ""},
      {"/A b/%20x!/1c", ":A_b.20x.1c"},  // cleaned as a node path
  };
  // In the last case "%20" is not decoded: the "%" is dropped and its digits stay.
  for (const auto& c : cases) EXPECT_EQ(UrlToNodPath(c.url), c.path) << c.url;
  EXPECT_LE(UrlToNodPath("/" + std::string(300, 'a')).size(), 127u);

  EXPECT_EQ(NodPathToUrl(":WEB.Pages.a~html"), "/WEB/Pages/a.html");
  EXPECT_EQ(NodPathToUrl(std::string(300, 'a')).size(), 127u);

  EXPECT_EQ(NodNameFromFileName("Config.ini"), "Config~ini");
  // The leading digit is dropped here, while the path case above keeps "1c" as a part. The two
  // conversions do not clean names alike.
  EXPECT_EQ(NodNameFromFileName("1st report.txt"), "st_report~txt");
  EXPECT_EQ(NodNameFromFileName("a_very_long_file_name.bin").size(), 19u);
}

// The key decides the order; the tag travels along and shows whether a record moved as a whole.
struct TRecord {
  int key;
  char tag;
};

// The user value must be the address of element 0 of the array being sorted, not of the range or
// of a copy: the indices are absolute, and the sort moves elements between calls, so the keys have
// to be read from the live array.
int CompareKeys(int a, int b, intptr_t user) {
  const auto* records = reinterpret_cast<const TRecord*>(user);
  if (records[a].key == records[b].key) return 0;
  return records[a].key > records[b].key ? 1 : 2;
}

TEST(Sorting, HeapSortAscendingAndDescendingInARange) {
  std::vector<TRecord> rec = {{99, 'x'}, {5, 'a'}, {3, 'b'}, {9, 'c'}, {1, 'd'},
                              {7, 'e'},  {3, 'f'}, {-1, 'y'}};
  TRecord swap{};
  // Sort only elements 1..6: the callback sees absolute indices.
  HeapSort(CompareKeys, rec.data(), &swap, sizeof(TRecord), 1, 6,
           reinterpret_cast<intptr_t>(rec.data()), false);
  std::vector<int> keys;
  for (const TRecord& r : rec) keys.push_back(r.key);
  // 99 and -1 would change places in a full ascending sort; they stay because they lie outside the
  // range. The two records with key 3 may end in either order, so only keys are compared.
  EXPECT_EQ(keys, (std::vector<int>{99, 1, 3, 3, 5, 7, 9, -1}));

  HeapSort(CompareKeys, rec.data(), &swap, sizeof(TRecord), 0, 8,
           reinterpret_cast<intptr_t>(rec.data()), true);
  keys.clear();
  for (const TRecord& r : rec) keys.push_back(r.key);
  EXPECT_EQ(keys, (std::vector<int>{99, 9, 7, 5, 3, 3, 1, -1}));
  EXPECT_EQ(rec[1].tag, 'c');  // whole elements move

  // Nothing to do and bad arguments leave the array alone.
  HeapSort(CompareKeys, rec.data(), &swap, sizeof(TRecord), 0, 1,
           reinterpret_cast<intptr_t>(rec.data()), false);
  HeapSort(nullptr, rec.data(), &swap, sizeof(TRecord), 0, 8, 0, false);
  EXPECT_EQ(rec[0].key, 99);
}

TEST(Sorting, HeapSortMatchesStdSortOnManyValues) {
  std::vector<int> values;
  uint32_t seed = 12345;
  for (int i = 0; i < 1000; ++i) {
    // The unsigned arithmetic wraps at 32 bits by definition, so the fixed seed gives the same
    // values on every run.
    seed = seed * 1103515245u + 12345u;
    // The upper 16 bits reduced to 0..199 give 1000 values at least 800 repeats, which exercises
    // the equal code heavily.
    values.push_back(int(seed >> 16) % 200);
  }
  std::vector<int> expected = values;
  std::sort(expected.begin(), expected.end());
  int swap = 0;
  // The callback is a plain function pointer, so the lambda cannot capture the array and receives
  // it through the user value.
  HeapSort(
      [](int a, int b, intptr_t user) {
        const int* v = reinterpret_cast<const int*>(user);
        return v[a] == v[b] ? 0 : (v[a] > v[b] ? 1 : 2);
      },
      values.data(), &swap, sizeof(int), 0, int(values.size()),
      reinterpret_cast<intptr_t>(values.data()), false);
  EXPECT_EQ(values, expected);
}

}  // namespace
