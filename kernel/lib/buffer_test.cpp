#include "kernel/lib/buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/lib/buffer_registry_check.h"
#include "kernel/lib/buffer_test_support.h"
#include "kernel/lib/mem_hooks.h"

namespace {

using buffer_test::RefuseMemory;
using buffer_test::Str;
using buffer_test::TaggedBuffer;

void Fill(TBuffer& b, std::string_view text) { ASSERT_TRUE(b.SetStr(text)); }

TEST(Buffer, NewBufferIsEmptyWithRoundedCapacity) {
  struct Case {
    uint32_t min, granule, capacity, step;
  };
  for (const Case& c : {Case{0, 0, 0, 0}, Case{16, 1, 16, 17}, Case{17, 256, 33, 256},
                        Case{100, 4096, 116, 4096}}) {
    TBuffer b(c.min, c.granule);
    EXPECT_EQ(b.Count(), 0u);
    EXPECT_EQ(b.Position(), 0u);
    EXPECT_EQ(b.Capacity(), c.capacity) << c.min;
    EXPECT_EQ(b.MinCapacity(), c.capacity);
    EXPECT_EQ(b.Granule(), c.step);
    EXPECT_NE(b.Data(), nullptr);
  }
}

TEST(Buffer, EveryAppendAndLengthChangeRewindsThePosition) {
  TBuffer other;
  Fill(other, "xyz");
  const std::vector<std::pair<const char*, std::function<bool(TBuffer&)>>> ops = {
      {"AppendBytes", [](TBuffer& b) { return b.AppendBytes("ab", 2); }},
      {"AppendStr", [](TBuffer& b) { return b.AppendStr("ab"); }},
      {"AppendByte", [](TBuffer& b) { return b.AppendByte('a'); }},
      {"AppendFill", [](TBuffer& b) { return b.AppendFill('a', 3); }},
      {"AppendBuffer", [&](TBuffer& b) { return b.AppendBuffer(&other); }},
      {"AppendCrLf", [](TBuffer& b) { return b.AppendCrLf(); }},
      {"AppendBarInt", [](TBuffer& b) { return b.AppendBarInt(-5); }},
      {"AppendShortStrRaw", [](TBuffer& b) { return b.AppendShortStrRaw("ab"); }},
      {"SetLength shorter", [](TBuffer& b) { return b.SetLength(5, false); }},
      {"SetLength longer", [](TBuffer& b) { return b.SetLength(5000, false); }},
      {"SetSize", [](TBuffer& b) { return b.SetSize(12); }},
      {"DeleteRange", [](TBuffer& b) { return b.DeleteRange(0, 1, false); }},
      {"WriteBytesAt past end", [](TBuffer& b) { return b.WriteBytesAt("zz", 2, 10); }},
      {"insert at the end", [](TBuffer& b) { b.Seek(b.Count()); return b.InsertStr("q"); }},
  };
  for (const auto& [name, op] : ops) {
    TBuffer b(16, 16);
    Fill(b, "0123456789");
    b.Seek(4);
    ASSERT_TRUE(op(b)) << name;
    EXPECT_EQ(b.Position(), 0u) << name;
  }
}

TEST(Buffer, InsertInsideKeepsThePositionOnTheFirstInsertedByte) {
  TBuffer b;
  Fill(b, "0123456789");
  b.Seek(3);
  ASSERT_TRUE(b.InsertStr("abc"));
  EXPECT_EQ(Str(b), "012abc3456789");
  EXPECT_EQ(b.Position(), 3u);
  ASSERT_TRUE(b.InsertFill('-', 2));
  EXPECT_EQ(Str(b), "012--abc3456789");
  EXPECT_EQ(b.Position(), 3u);
  // From this buffer's own bytes, even when the block moves.
  b.Seek(0);
  ASSERT_TRUE(b.InsertBytes(b.Data() + 12, 3));
  EXPECT_EQ(Str(b), "789012--abc3456789");
}

TEST(Buffer, GrowthTakesWholeGranules) {
  struct Case {
    uint32_t count, capacity;
  };
  TBuffer b(16, 64);
  for (const Case& c : {Case{16, 16}, Case{17, 64}, Case{64, 64}, Case{65, 128},
                        Case{200, 256}, Case{10, 256}}) {
    ASSERT_TRUE(b.SetLength(c.count, false));
    EXPECT_EQ(b.Capacity(), c.capacity) << "length " << c.count;
  }
  TBuffer exact(0, 0);
  ASSERT_TRUE(exact.SetLength(17, false));
  EXPECT_EQ(exact.Capacity(), 33u) << "no granule: the rounding of the length";
}

TEST(Buffer, ExactResizeGivesMemoryBackButNotBelowTheMinimum) {
  TBuffer b(64, 256);
  ASSERT_TRUE(b.SetLength(1000, false));
  EXPECT_EQ(b.Capacity(), 1024u);
  ASSERT_TRUE(b.SetLength(100, false));
  EXPECT_EQ(b.Capacity(), 1024u) << "not exact keeps the block";
  ASSERT_TRUE(b.SetLength(100, true));
  EXPECT_EQ(b.Capacity(), 116u) << "a size off the 16-byte grid gets 16 more";
  ASSERT_TRUE(b.SetLength(10, true));
  EXPECT_EQ(b.Capacity(), 64u);
  ASSERT_TRUE(b.Reset());
  EXPECT_EQ(b.Count(), 0u);
  EXPECT_EQ(b.Capacity(), 64u);
}

// A buffer without a minimum holds no heap block while it is empty: made
// so, or emptied by an exact resize (an idle connection's buffers).
TEST(Buffer, AnEmptyBufferWithoutMinimumHoldsNoBlock) {
  THostMemStats before;
  HostMemStats(before);
  const auto blocks = [] {
    THostMemStats now;
    HostMemStats(now);
    return now.BlockCount;
  };
  TBuffer b(0, 4096);
  EXPECT_EQ(blocks(), before.BlockCount);
  EXPECT_EQ(b.Capacity(), 0u);
  Fill(b, "request");
  EXPECT_EQ(blocks(), before.BlockCount + 1);
  EXPECT_EQ(Str(b), "request");
  ASSERT_TRUE(b.Shrink(false)) << "not empty: the block stays";
  EXPECT_EQ(blocks(), before.BlockCount + 1);
  b.Clear();
  ASSERT_TRUE(b.Shrink(true));
  EXPECT_EQ(blocks(), before.BlockCount);
  EXPECT_EQ(b.Capacity(), 0u);
  Fill(b, "next");
  EXPECT_EQ(Str(b), "next") << "grows again from nothing";
  {
    // Giving the block back needs no memory: it succeeds when none is had.
    RefuseMemory refuse;
    ASSERT_TRUE(b.Reset());
  }
  EXPECT_EQ(blocks(), before.BlockCount);
  EXPECT_EQ(b.Capacity(), 0u);
  TBuffer kept(64, 256);
  ASSERT_TRUE(kept.Reset());
  EXPECT_EQ(kept.Capacity(), 64u) << "a minimum keeps its block";
}

TEST(Buffer, ExactResizeKeepsTheContent) {
  TBuffer b(0, 1024);
  Fill(b, "hello world");
  ASSERT_TRUE(b.AppendFill('!', 2000));
  ASSERT_TRUE(b.SetLength(5, true));
  EXPECT_EQ(Str(b), "hello");
  EXPECT_EQ(b.Capacity(), 21u);
}

// Growth never shows what the block held before: earlier content past the
// length, or bytes a caller left there.
TEST(Buffer, BytesMadeVisibleByGrowthAreZero) {
  struct Case {
    const char* name;
    std::function<bool(TBuffer&)> grow;
    uint32_t from, to;
  };
  const Case cases[] = {
      {"SetLength within the block", [](TBuffer& b) { return b.SetLength(40, false); }, 8, 40},
      {"SetLength with a new block", [](TBuffer& b) { return b.SetLength(500, false); }, 8, 500},
      {"SetLength exact", [](TBuffer& b) { return b.SetLength(40, true); }, 8, 40},
      {"SetSize", [](TBuffer& b) { return b.SetSize(40); }, 8, 40},
      {"WriteBytesAt gap", [](TBuffer& b) { return b.WriteBytesAt("z", 1, 30); }, 8, 30},
      {"WriteBytesAt far gap", [](TBuffer& b) { return b.WriteBytesAt("z", 1, 300); }, 8, 300},
  };
  for (const Case& c : cases) {
    TBuffer b(0, 64);
    ASSERT_TRUE(b.AppendFill('x', 64));
    ASSERT_TRUE(b.SetLength(8, false));  // 56 stale 'x' stay in the block
    ASSERT_TRUE(c.grow(b)) << c.name;
    for (uint32_t i = c.from; i < c.to; ++i) {
      ASSERT_EQ(b.Data()[i], 0) << c.name << " byte " << i;
    }
    EXPECT_EQ(std::string(b.View().substr(0, 8)), "xxxxxxxx") << c.name;
  }
}

// A buffer's block is not cleared when it is made (a page buffer would pay
// 64 KB of clearing per request); what the heap left in it must still never
// show through.
TEST(Buffer, ANewBlockOnAUsedHeapShowsOnlyZerosWhenGrown) {
  for (const uint32_t size : {4096u, 65536u}) {
    {
      TBuffer dirty(size, 0);
      ASSERT_TRUE(dirty.AppendFill('q', size));
    }
    TBuffer b(size, 0);
    ASSERT_TRUE(b.SetLength(size, false));
    for (uint32_t i = 0; i < size; ++i) ASSERT_EQ(b.Data()[i], 0) << size << " byte " << i;
    ASSERT_TRUE(b.SetLength(size * 3, false)) << "grown into a new block";
    for (uint32_t i = 0; i < size * 3; ++i) ASSERT_EQ(b.Data()[i], 0) << size << " byte " << i;
  }
}

// A buffer appended with a view of its own bytes while its block is full:
// the block grows, and on most heaps moves, before the bytes are copied. What
// counts is what lands; a source read from the freed block shows as the
// heap's own bookkeeping in place of the text (and as a use after free under
// the sanitizers, whose heap always moves a grown block). A plain heap often
// grows a block where it stands: the cases are many, and a neighbour block is
// held, so that some move whatever the heap.
TEST(Buffer, AppendOfItsOwnDataSurvivesTheBlockMoving) {
  // Where two long texts part, npos when they are equal: the texts themselves
  // are too long for a useful failure message.
  const auto parting = [](const std::string& got, const std::string& want) {
    const auto [g, w] = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    return g == got.end() && w == want.end() ? std::string::npos
                                               : static_cast<size_t>(g - got.begin());
  };
  struct Op {
    const char* name;
    std::function<bool(TBuffer&, std::string_view)> append;
    std::function<std::string(std::string_view)> adds;
    size_t longest = SIZE_MAX;  // the form cuts longer texts
  };
  const Op ops[] = {
      {"Bytes", [](TBuffer& b, std::string_view v) { return b.AppendBytes(v.data(), static_cast<uint32_t>(v.size())); },
       [](std::string_view v) { return std::string(v); }},
      {"TabStr", [](TBuffer& b, std::string_view v) { return b.AppendTabStr(v); },
       [](std::string_view v) { return "\t" + std::string(v); }},
      {"BarStr", [](TBuffer& b, std::string_view v) { return b.AppendBarStr(v); },
       [](std::string_view v) { return std::string(v) + "|"; }},
      {"ShortStrRaw", [](TBuffer& b, std::string_view v) { return b.AppendShortStrRaw(v); },
       [](std::string_view v) { return std::string(1, static_cast<char>(v.size())) + std::string(v); },
       255},
  };
  struct Slice {
    const char* name;
    size_t from, size;  // in sixteenths of the text
  };
  const Slice slices[] = {{"whole", 0, 16}, {"head", 0, 3}, {"middle", 5, 6}, {"tail", 13, 3}};
  for (const uint32_t size : {16u, 4096u, 65536u}) {
    std::string text(size, '\0');
    for (uint32_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
    for (const Op& op : ops) {
      for (const Slice& slice : slices) {
        SCOPED_TRACE(std::string(op.name) + " " + slice.name + " of " + std::to_string(size));
        TBuffer b(0, 0);
        Fill(b, text);
        ASSERT_EQ(b.FreeSpace(), 0u);
        const std::unique_ptr<TBuffer> neighbour = TBuffer::NewFromBytes(nullptr, "n", 1);
        ASSERT_NE(neighbour, nullptr);
        const size_t from = size / 16 * slice.from;
        const size_t n = std::min<size_t>(size / 16 * slice.size, op.longest);
        ASSERT_TRUE(op.append(b, b.View().substr(from, n)));
        EXPECT_EQ(parting(Str(b), text + op.adds(std::string_view(text).substr(from, n))),
                  std::string::npos);
      }
    }
    // The whole buffer onto itself, twice over.
    TBuffer b(0, 0);
    Fill(b, text);
    ASSERT_TRUE(b.AppendBuffer(&b));
    ASSERT_TRUE(b.AppendBuffer(&b));
    EXPECT_EQ(parting(Str(b), text + text + text + text), std::string::npos) << size;
  }
}

TEST(Buffer, AppendForms) {
  struct Case {
    const char* name;
    std::function<bool(TBuffer&)> op;
    std::string want;
  };
  const Case cases[] = {
      {"CrLf", [](TBuffer& b) { return b.AppendCrLf(); }, "\r\n"},
      {"Cr", [](TBuffer& b) { return b.AppendCr(); }, "\r"},
      {"TabStr", [](TBuffer& b) { return b.AppendTabStr("ab"); }, "\tab"},
      {"TabChar", [](TBuffer& b) { return b.AppendTabChar('x'); }, "\tx"},
      {"BarStr", [](TBuffer& b) { return b.AppendBarStr("ab"); }, "ab|"},
      {"BarStr empty", [](TBuffer& b) { return b.AppendBarStr(""); }, "|"},
      {"BarInt", [](TBuffer& b) { return b.AppendBarInt(1234); }, "1234|"},
      {"BarInt min", [](TBuffer& b) { return b.AppendBarInt(INT32_MIN); }, "-2147483648|"},
      {"BarBool", [](TBuffer& b) { return b.AppendBarBool(true) && b.AppendBarBool(false); },
       "True|False|"},
      {"ShortStrRaw", [](TBuffer& b) { return b.AppendShortStrRaw("abc"); }, "\x03" "abc"},
      {"ShortStrRaw long", [](TBuffer& b) { return b.AppendShortStrRaw(std::string(300, 'a')); },
       "\xFF" + std::string(255, 'a')},
      {"Fill none", [](TBuffer& b) { return b.AppendFill('a', 0) && b.AppendFill('a', -3); }, ""},
      {"Buffer nil", [](TBuffer& b) { return b.AppendBuffer(nullptr); }, ""},
      {"Bytes none", [](TBuffer& b) { return b.AppendBytes(nullptr, 0); }, ""},
  };
  for (const Case& c : cases) {
    TBuffer b;
    ASSERT_TRUE(c.op(b)) << c.name;
    EXPECT_EQ(Str(b), c.want) << c.name;
  }
}

TEST(Buffer, Overwrite) {
  TBuffer b;
  Fill(b, "0123456789");
  b.Seek(5);
  EXPECT_TRUE(b.PutByteAt('x', 9));
  EXPECT_FALSE(b.PutByteAt('x', 10));
  EXPECT_TRUE(b.PutBytesAt("ab", 2, 8));
  EXPECT_FALSE(b.PutBytesAt("ab", 2, 9));
  EXPECT_EQ(Str(b), "01234567ab");
  EXPECT_EQ(b.Position(), 5u) << "writing within the length keeps the position";
  EXPECT_TRUE(b.WriteBytesAt("XY", 2, 9));
  EXPECT_EQ(Str(b), "01234567aXY");
  EXPECT_EQ(b.Position(), 0u);
}

TEST(Buffer, ReadsAdvanceThePosition) {
  TBuffer b;
  Fill(b, std::string("\x03" "abc4F" "zz", 8));
  std::string text;
  ASSERT_TRUE(b.ReadShortStrRaw(text));
  EXPECT_EQ(text, "abc");
  uint8_t byte = 0;
  ASSERT_TRUE(b.ReadHexByte(byte));
  EXPECT_EQ(byte, 0x4F);
  char two[2];
  ASSERT_TRUE(b.ReadBytes(two, 2));
  EXPECT_EQ(b.Position(), 8u);
  EXPECT_FALSE(b.ReadByte(byte));
  EXPECT_EQ(byte, 0);
  EXPECT_FALSE(b.ReadHexByte(byte));
  EXPECT_TRUE(b.ReadBytes(two, 0));
}

TEST(Buffer, FailedReadsKeepThePosition) {
  TBuffer b;
  Fill(b, "\x05" "ab");
  std::string text = "old";
  EXPECT_FALSE(b.ReadShortStrRaw(text));
  EXPECT_EQ(text, "");
  EXPECT_EQ(b.Position(), 0u);
  char out[4] = {1, 1, 1, 1};
  EXPECT_FALSE(b.ReadBytes(out, 4));
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(b.Position(), 0u);
  b.Seek(2);
  uint8_t byte = 9;
  EXPECT_FALSE(b.ReadHexByte(byte));
  EXPECT_EQ(byte, 0);
  EXPECT_EQ(b.Position(), 2u);
}

TEST(Buffer, ReadHexByteTakesEitherCaseAndCountsOthersAsZero) {
  struct Case {
    const char* text;
    uint8_t want;
  };
  for (const Case& c : {Case{"ff", 0xFF}, Case{"A0", 0xA0}, Case{"G1", 0x01}, Case{"1?", 0x10}}) {
    TBuffer b;
    Fill(b, c.text);
    uint8_t byte = 0;
    EXPECT_TRUE(b.ReadHexByte(byte));
    EXPECT_EQ(byte, c.want) << c.text;
  }
}

TEST(Buffer, ReadStrUntil) {
  TBuffer b;
  Fill(b, "ab;cd;");
  std::string text;
  ASSERT_TRUE(b.ReadStrUntil(text, ';'));
  EXPECT_EQ(text, "ab");
  EXPECT_EQ(b.Position(), 3u);
  ASSERT_TRUE(b.ReadStrUntil(text, ';'));
  EXPECT_EQ(text, "cd");
  EXPECT_FALSE(b.ReadStrUntil(text, ';')) << "already at the end";
  EXPECT_EQ(text, "");

  Fill(b, std::string(300, 'q'));
  ASSERT_TRUE(b.ReadStrUntil(text, 0));
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(b.Position(), 300u);
  Fill(b, std::string(300, 'q') + ";r");
  ASSERT_TRUE(b.ReadStrUntil(text, ';'));
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(b.Position(), 301u) << "the rest is consumed and dropped";
}

TEST(Buffer, ToStrAndCopyAllTo) {
  TBuffer b;
  Fill(b, std::string(300, 'q'));
  std::string text;
  ASSERT_TRUE(b.ToStr(text));
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(b.Position(), 300u);
  TBuffer other;
  Fill(other, "head:");
  ASSERT_TRUE(b.CopyAllTo(&other));
  EXPECT_EQ(other.Count(), 305u);
  EXPECT_EQ(b.Position(), 300u);
  EXPECT_FALSE(b.CopyAllTo(nullptr));
}

TEST(Buffer, ReadBufferUntilMakesABufferOfTheSameClass) {
  TaggedBuffer b;
  Fill(b, "key=value");
  std::unique_ptr<TBuffer> key = b.ReadBufferUntil('=');
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(Str(*key), "key");
  EXPECT_NE(dynamic_cast<TaggedBuffer*>(key.get()), nullptr);
  EXPECT_EQ(b.Position(), 4u);
  EXPECT_EQ(b.ReadBufferUntil('='), nullptr);
  EXPECT_EQ(b.Position(), 4u);
}

TEST(Buffer, ReadToBuffer) {
  TBuffer b;
  TBuffer other;
  Fill(b, "abcdef");
  b.Seek(1);
  ASSERT_TRUE(b.ReadToBuffer(&other, 2));
  EXPECT_EQ(Str(other), "bc");
  EXPECT_EQ(b.Position(), 3u);
  ASSERT_TRUE(b.ReadToBuffer(&other, 0));
  EXPECT_EQ(Str(other), "bcdef");
  EXPECT_EQ(b.Position(), 6u);
  EXPECT_FALSE(b.ReadToBuffer(nullptr, 1));
}

TEST(Buffer, PeekAndCopyRange) {
  TBuffer b;
  Fill(b, "0123456789");
  uint8_t byte = 1;
  EXPECT_TRUE(b.GetByteAt(byte, 9));
  EXPECT_EQ(byte, '9');
  EXPECT_FALSE(b.GetByteAt(byte, 10));
  EXPECT_EQ(byte, 0);
  char two[2];
  EXPECT_TRUE(b.PeekBytesAt(two, 2, 8));
  EXPECT_FALSE(b.PeekBytesAt(two, 2, 9));
  struct Case {
    uint32_t from, to;
    bool ok;
    const char* want;
  };
  for (const Case& c : {Case{2, 5, true, "234"}, Case{8, 99, true, "89"}, Case{5, 5, false, ""},
                        Case{6, 2, false, ""}, Case{10, 12, false, ""}}) {
    std::string text = "old";
    EXPECT_EQ(b.CopyRangeToStr(text, c.from, c.to), c.ok) << c.from << ".." << c.to;
    EXPECT_EQ(text, c.want);
  }
  Fill(b, std::string(300, 'q'));
  std::string text;
  EXPECT_TRUE(b.CopyRangeToStr(text, 0, 255));
  EXPECT_FALSE(b.CopyRangeToStr(text, 0, 256));
}

TEST(Buffer, FindByteAndFindStr) {
  struct Case {
    const char* content;
    const char* text;
    uint32_t start;
    bool exact;
    bool found;
    uint32_t index;
  };
  const Case cases[] = {
      {"xAAB", "ab", 0, false, true, 2},  {"xAAB", "ab", 0, true, false, 0},
      {"aaab", "aab", 0, false, true, 1}, {"aaab", "aab", 2, false, false, 0},
      {"abcabc", "c", 3, true, true, 5},  {"abc", "", 0, false, false, 0},
      {"abc", "abcd", 0, false, false, 0}, {"a\xE9" "b", "\xC9", 0, false, false, 0},
      {"abc", "c", 9, false, false, 0},
  };
  for (const Case& c : cases) {
    TBuffer b;
    Fill(b, c.content);
    uint32_t index = 77;
    EXPECT_EQ(b.FindStr(c.text, c.start, c.exact, index), c.found) << c.content << "/" << c.text;
    EXPECT_EQ(index, c.index) << c.content << "/" << c.text;
  }
  TBuffer b;
  uint32_t index = 7;
  EXPECT_FALSE(b.FindByte('a', 0, index)) << "empty buffer";
  EXPECT_EQ(index, 0u);
  Fill(b, "a;b;c");
  EXPECT_TRUE(b.FindByte(';', 2, index));
  EXPECT_EQ(index, 3u);
}

TEST(Buffer, DeleteRange) {
  struct Case {
    uint32_t from, to;
    const char* want;
  };
  const Case cases[] = {
      {5, 3, "0123456789"}, {10, 11, "0123456789"}, {2, 1000, "01"},
      {0, 3, "3456789"},    {4, 6, "01236789"},     {0, 10, ""},
  };
  for (const Case& c : cases) {
    for (bool exact : {false, true}) {
      TBuffer b(0, 256);
      Fill(b, "0123456789");
      EXPECT_TRUE(b.DeleteRange(c.from, c.to, exact));
      EXPECT_EQ(Str(b), c.want) << c.from << ".." << c.to;
    }
  }
  TBuffer b(0, 256);
  ASSERT_TRUE(b.AppendFill('a', 1000));
  ASSERT_TRUE(b.DeleteRange(10, 1000, false));
  EXPECT_EQ(b.Capacity(), 1024u);
  ASSERT_TRUE(b.DeleteRange(5, 10, true));
  EXPECT_EQ(b.Capacity(), 21u) << "exact delete gives memory back";
}

TEST(Buffer, ExtractAndMove) {
  TaggedBuffer b(0, 64);
  Fill(b, "GET /a HTTP\r\nHost: x\r\n");
  std::unique_ptr<TBuffer> line = b.ExtractThroughChar(0, '\n', false);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(Str(*line), "GET /a HTTP\r\n");
  EXPECT_NE(dynamic_cast<TaggedBuffer*>(line.get()), nullptr);
  EXPECT_EQ(Str(b), "Host: x\r\n");
  EXPECT_EQ(b.ExtractThroughChar(0, '#', false), nullptr);
  EXPECT_EQ(b.ExtractRange(3, 3, false), nullptr);
  EXPECT_EQ(b.ExtractRange(3, 99, false), nullptr);
  EXPECT_EQ(Str(b), "Host: x\r\n");

  TBuffer other;
  Fill(other, "previous content");
  ASSERT_TRUE(b.MoveThroughCharTo(0, ':', &other, true));
  EXPECT_EQ(Str(other), "Host:");
  EXPECT_EQ(Str(b), " x\r\n");
  EXPECT_FALSE(b.MoveRangeTo(0, 1, nullptr, false));
  EXPECT_FALSE(b.MoveRangeTo(1, 1, &other, false));
  EXPECT_FALSE(b.MoveThroughCharTo(0, '#', &other, false));
  EXPECT_EQ(Str(other), "Host:");
}

TEST(Buffer, CutStr) {
  TBuffer b;
  Fill(b, std::string(300, 'a') + "b");
  std::string text;
  ASSERT_TRUE(b.CutStr(0, 300, text, false));
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(b.Count(), 46u);
  ASSERT_TRUE(b.CutStr(44, 99, text, false));
  EXPECT_EQ(text, "ab");
  EXPECT_FALSE(b.CutStr(44, 1, text, false));
  EXPECT_FALSE(b.CutStr(0, 0, text, false));
  EXPECT_EQ(b.Count(), 44u);

  Fill(b, "name=value;rest");
  ASSERT_TRUE(b.CutStrThroughChar(0, ';', text, false));
  EXPECT_EQ(text, "name=value;");
  EXPECT_EQ(Str(b), "rest");
  EXPECT_FALSE(b.CutStrThroughChar(0, ';', text, false));
  EXPECT_EQ(text, "");
}

TEST(Buffer, TakeFromMovesTheContentAndEmptiesTheOther) {
  struct Case {
    const char* name;
    uint32_t this_min, other_min;
  };
  // Both ways: append here, or insert into the roomier other and swap.
  for (const Case& c : {Case{"append", 4096, 0}, Case{"swap", 0, 4096}}) {
    TBuffer b(c.this_min, 0);
    TBuffer other(c.other_min, 0);
    Fill(b, "head-");
    ASSERT_TRUE(other.AppendStr("tail"));
    ASSERT_TRUE(b.TakeFrom(&other, false)) << c.name;
    EXPECT_EQ(Str(b), "head-tail") << c.name;
    EXPECT_EQ(other.Count(), 0u) << c.name;
  }
  TBuffer b;
  EXPECT_TRUE(b.TakeFrom(nullptr, false));
  Fill(b, "self");
  EXPECT_FALSE(b.TakeFrom(&b, true));
  EXPECT_EQ(Str(b), "self");
}

TEST(Buffer, TakeFromThatFailsKeepsOrClearsTheOtherAsAsked) {
  for (bool always_clear : {false, true}) {
    TBuffer b(0, 0);
    TBuffer other(0, 0);
    // Both blocks exactly full: the content must be appended here.
    Fill(b, "head-of-16-bytes");
    Fill(other, "tail-of-16-bytes");
    RefuseMemory refuse;
    EXPECT_FALSE(b.TakeFrom(&other, always_clear));
    EXPECT_EQ(Str(b), "head-of-16-bytes");
    EXPECT_EQ(other.Count(), always_clear ? 0u : 16u);
  }
}

TEST(Buffer, SwapAndSameData) {
  TBuffer a(64, 16);
  TBuffer b(0, 0);
  Fill(a, "aaa");
  Fill(b, "bbbbb");
  b.Seek(2);
  a.SwapData(&b);
  EXPECT_EQ(Str(a), "bbbbb");
  EXPECT_EQ(a.Position(), 2u);
  EXPECT_EQ(Str(b), "aaa");
  EXPECT_EQ(a.MinCapacity(), 64u) << "sizes stay with their buffer";
  EXPECT_FALSE(a.SameData(&b));
  ASSERT_TRUE(b.SetStr("bbbbb"));
  EXPECT_TRUE(a.SameData(&b));
  a.SwapData(nullptr);
  EXPECT_EQ(a.Count(), 0u);
  TBuffer empty;
  EXPECT_TRUE(empty.SameData(nullptr));
  EXPECT_FALSE(b.SameData(nullptr));
}

TEST(Buffer, CloneAndNewFromBytes) {
  TaggedBuffer b(0, 256);
  Fill(b, "content");
  std::unique_ptr<TBuffer> copy = b.Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Str(*copy), "content");
  EXPECT_EQ(copy->Granule(), 256u);
  EXPECT_NE(dynamic_cast<TaggedBuffer*>(copy.get()), nullptr);
  std::unique_ptr<TBuffer> plain = TBuffer::NewFromBytes(nullptr, "xyz", 3);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(Str(*plain), "xyz");
  EXPECT_EQ(plain->Position(), 0u);
  EXPECT_EQ(dynamic_cast<TaggedBuffer*>(plain.get()), nullptr);
  RefuseMemory refuse;
  EXPECT_EQ(b.Clone(), nullptr);
  EXPECT_EQ(TBuffer::NewFromBytes(&b, "xyz", 3), nullptr);
}

TEST(Buffer, ShrinkKeepsContentAndPosition) {
  TBuffer b(16, 1024);
  ASSERT_TRUE(b.AppendFill('a', 100));
  b.Seek(40);
  ASSERT_TRUE(b.Shrink(false));
  EXPECT_EQ(b.Capacity(), 116u);
  EXPECT_EQ(b.Position(), 40u);
  EXPECT_FALSE(b.Shrink(true)) << "only empty buffers with the flag";
  ASSERT_TRUE(b.Reserve(5000));
  EXPECT_EQ(b.Capacity(), 5016u);
  EXPECT_EQ(b.Position(), 40u);
  EXPECT_TRUE(b.Reserve(10)) << "never shrinks";
  EXPECT_EQ(b.Capacity(), 5016u);
  EXPECT_FALSE(b.Reserve(0));
  EXPECT_FALSE(b.Reserve(-4));
}

TEST(Buffer, SetStrAndZeroData) {
  TBuffer b(0, 4096);
  ASSERT_TRUE(b.AppendFill('a', 5000));
  ASSERT_TRUE(b.SetStr("short"));
  EXPECT_EQ(Str(b), "short");
  EXPECT_EQ(b.Capacity(), 21u);
  ASSERT_TRUE(b.SetStr(b.View().substr(1, 3)));
  EXPECT_EQ(Str(b), "hor");
  b.ZeroData();
  EXPECT_EQ(Str(b), std::string(3, '\0'));
}

// Every growing operation that cannot have memory answers false and leaves
// length, position, capacity and content as they were.
TEST(Buffer, FailedOperationsLeaveTheBufferAsItWas) {
  TBuffer source;
  Fill(source, std::string(100, 's'));
  const std::vector<std::pair<const char*, std::function<bool(TBuffer&)>>> ops = {
      {"AppendBytes", [](TBuffer& b) { return b.AppendBytes(std::string(50, 'x').data(), 50); }},
      {"AppendBytes own", [](TBuffer& b) { return b.AppendBytes(b.Data(), b.Count()); }},
      {"AppendStr", [](TBuffer& b) { return b.AppendStr(std::string(50, 'x')); }},
      {"AppendFill", [](TBuffer& b) { return b.AppendFill('x', 50); }},
      {"AppendBuffer", [&](TBuffer& b) { return b.AppendBuffer(&source); }},
      {"AppendTabStr", [](TBuffer& b) { return b.AppendTabStr(std::string(50, 'x')); }},
      {"AppendShortStrRaw", [](TBuffer& b) { return b.AppendShortStrRaw(std::string(50, 'x')); }},
      {"InsertStr", [](TBuffer& b) { return b.InsertStr(std::string(50, 'x')); }},
      {"InsertFill", [](TBuffer& b) { return b.InsertFill('x', 50); }},
      {"WriteBytesAt", [](TBuffer& b) { return b.WriteBytesAt("xy", 2, 100); }},
      {"SetLength", [](TBuffer& b) { return b.SetLength(100, false); }},
      {"SetLength exact", [](TBuffer& b) { return b.SetLength(5, true); }},
      {"SetLength too long", [](TBuffer& b) { return b.SetLength(2147483648u, false); }},
      {"SetSize", [](TBuffer& b) { return b.SetSize(100); }},
      {"SetStr", [](TBuffer& b) { return b.SetStr("other"); }},
      {"Reserve", [](TBuffer& b) { return b.Reserve(100); }},
      {"ReadToBuffer into itself", [](TBuffer& b) { return b.ReadToBuffer(&b, 0); }},
  };
  for (const auto& [name, op] : ops) {
    TBuffer b(0, 0);
    Fill(b, "0123456789abcdef");  // a block of exactly 16 bytes, full
    b.Seek(7);
    const uint8_t* block = b.Data();
    const uint32_t capacity = b.Capacity();
    RefuseMemory refuse;
    EXPECT_FALSE(op(b)) << name;
    EXPECT_EQ(Str(b), "0123456789abcdef") << name;
    EXPECT_EQ(b.Position(), 7u) << name;
    EXPECT_EQ(b.Capacity(), capacity) << name;
    EXPECT_EQ(b.Data(), block) << name;
  }
}

TEST(Buffer, DeletesSucceedWhenTheSmallerBlockIsRefused) {
  TBuffer b(0, 0);
  Fill(b, std::string(100, 'a') + "bc");
  const uint32_t capacity = b.Capacity();
  RefuseMemory refuse;
  EXPECT_TRUE(b.DeleteRange(0, 100, true));
  EXPECT_EQ(Str(b), "bc");
  EXPECT_EQ(b.Capacity(), capacity) << "the larger block is kept";
}

TEST(Buffer, FirstAllocationFailureGivesCapacityZeroThatGrowsLater) {
  std::unique_ptr<TBuffer> b;
  {
    RefuseMemory refuse;
    b = std::make_unique<TBuffer>(64, 0);
  }
  EXPECT_EQ(b->Capacity(), 0u);
  EXPECT_NE(b->Data(), nullptr);
  EXPECT_EQ(b->MinCapacity(), 64u);
  ASSERT_TRUE(b->AppendStr("later"));
  EXPECT_EQ(Str(*b), "later");
  EXPECT_EQ(b->Capacity(), 64u);
}

TEST(BufferRegistry, ChainsEveryLiveBufferMostRecentFirst) {
  const uint32_t before = LiveBufferCount();
  auto a = std::make_unique<TBuffer>(32, 0);
  auto b = std::make_unique<TBuffer>(16, 0);
  EXPECT_EQ(TBufferRegistryHead(), b.get());
  EXPECT_EQ(b->Next(), a.get());
  ASSERT_TRUE(a->AppendStr("hello"));
  uint32_t count;
  uint64_t net, gross;
  TBufferStats(count, net, gross);
  EXPECT_EQ(count, before + 2);
  EXPECT_GE(net, 5u);
  EXPECT_GE(gross, 48u);
  b.reset();
  EXPECT_EQ(TBufferRegistryHead(), a.get());
  EXPECT_EQ(LiveBufferCount(), before + 1);
  EXPECT_EQ(BufferRegistryLock().Depth(), 0);
  EXPECT_EQ(ChainLock().Depth(), 0);
}

TEST(BufferRegistry, ShrinkAllBuffersKeepsContentAndPositions) {
  TBuffer a(0, 4096);
  TBuffer b(0, 1024);
  ASSERT_TRUE(a.AppendStr("first content"));
  ASSERT_TRUE(b.AppendFill('z', 10));
  a.Seek(6);
  b.Seek(10);
  static int hook_calls;
  hook_calls = 0;
  LoopHookProc previous = SetLoopHook([] { ++hook_calls; });
  EXPECT_TRUE(ShrinkAllBuffers());
  SetLoopHook(previous);
  EXPECT_EQ(Str(a), "first content");
  EXPECT_EQ(a.Position(), 6u);
  EXPECT_EQ(a.Capacity(), 29u);
  EXPECT_EQ(b.Position(), 10u);
  EXPECT_EQ(b.Capacity(), 26u);
  EXPECT_EQ(static_cast<uint32_t>(hook_calls), 2 * LiveBufferCount());
}

}  // namespace
