// The tagged lines of the web service's replies and posted blocks, and the
// Base64 form of binary blocks in them.
//
// Reply lines: an element opens with "<" + keyword + ">" and closes with
// "</" + keyword + ">"; a field is "<!" + name + TAB + value + ">"; each
// line ends with CR LF. Keywords come from the service's keyword lists
// (dictionary texts whose "|"-separated fields are numbered from 1).
//
// Binary blocks travel as standard Base64 (RFC 4648) on one line: a short
// last group is completed with zero bits and "=" padding, so strict decoders
// (GNU base64 -d, Python's b64decode with validate) read it. The reader also
// takes any line breaks, and blocks without padding.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TBuffer;

// Keyword lists (dictionary texts).
inline constexpr uint32_t kTextWsSections = 91347;  // STRUCT|DATA|INFO|LIST|DATA64|ERROR
inline constexpr uint32_t kTextWsActions = 91383;   // GET|PUT|LIST
inline constexpr uint32_t kTextWsObjects = 91397;   // SYSTEM|TRACE|JRNL|BIN|VOD
inline constexpr uint32_t kTextWsTraceParams = 91445;  // DATE_START|...|TRACEALIAS
inline constexpr uint32_t kTextWsFlags = 91496;     // CMD|SEEK_END|...
// The envelope of every reply and posted block.
inline constexpr std::string_view kWsEnvelope = "VUMO_ASCII";

// Field n of a keyword list.
std::string WsKeyword(uint32_t list, int n);

// "<kw>" or "</kw>" + CR LF, the keyword being field n of the list.
void WriteKeywordTag(TBuffer& out, uint32_t list, int n, bool closing);
// "<kw>" / "</kw>" + CR LF for a literal keyword.
void WriteTag(TBuffer& out, std::string_view keyword, bool closing);
// "<!" + name + TAB (the value follows), and the closing ">" + CR LF.
void WriteFieldOpen(TBuffer& out, std::string_view name);
void WriteFieldClose(TBuffer& out);
// A whole field line; CR, LF and ">" of the value become blanks so that the
// line stays one field.
void WriteField(TBuffer& out, std::string_view name, std::string_view value);

// Looks for "<tag>" from the start of the source and for "</tag>" after it
// (letter case ignored); true when both exist. The bytes between then
// replace the destination's content (nil: only the answer): when the
// destination is the source itself everything outside them is deleted; with
// move they leave the source together with both tags; otherwise they are
// copied.
bool ExtractTagBlock(TBuffer& source, std::string_view tag, TBuffer* destination, bool move);

// The bytes between the end of "<!" + name (case ignored) and the next ">"
// (the TAB after the name included), cut to max; empty when either is
// missing.
std::string ReadTaggedField(const TBuffer& buffer, std::string_view name, size_t max);

// The bytes as standard Base64 with "=" padding (see the file comment).
std::string Base64Standard(std::string_view bytes);
// Base64 text to bytes, in groups of 4 characters; CR and LF are skipped;
// a group with characters outside the alphabet gives that many bytes less.
std::string Base64Loose(std::string_view text);

// "<BIN>", "<DATA64>", the Base64 of the bytes, "</DATA64>", "</BIN>" as
// lines (the four tags alone when there is no value).
void WriteBlobData64(TBuffer& out, const TBuffer* value);
// The bytes of the DATA64 block of a posted block (nil when it has none).
std::unique_ptr<TBuffer> DecodeData64Block(TBuffer& posted);
