// Content codings of an answer against what the request accepts.
//
// Some bodies are kept compressed (the larger built-in libraries, a JSON
// variable marked gzipped) and go out as they are, with their
// Content-Encoding line, to a client whose Accept-Encoding allows that
// coding. Any other client gets them decoded, as identity: a client that
// names no coding (curl without --compressed, wrk, scripts) or refuses it
// with q=0 could not read them otherwise.
#pragma once

#include <cstdint>
#include <string_view>

#include "kernel/lib/buffer.h"

// Decoded bodies larger than this are not made (the answer fails instead).
inline constexpr uint32_t kHttpDecodedMax = 64u << 20;

// True when an Accept-Encoding value allows the coding ("gzip", "deflate"):
// the coding named with a q-value above zero, or not named and "*" allowed.
// "x-gzip" stands for "gzip". A request without the header accepts none.
bool AcceptsCoding(std::string_view accept_encoding, std::string_view coding);

// The coding name of a content-encoding code ("gzip", "deflate"); empty for
// a code without one that can be decoded here.
std::string_view CodingName(int32_t encoding_code);

// Replaces a gzip or zlib ("deflate") body by its decoded bytes, inflated
// through a fixed window into one block sized from the gzip trailer, with
// room behind for reserve_front bytes (the response header) so that it can
// go in front without a new block. False, the body untouched, when the
// bytes are not a whole stream of that coding or decode past max bytes.
bool DecodeBody(TBuffer& body, int32_t encoding_code, uint32_t reserve_front,
                uint32_t max = kHttpDecodedMax);

// DecodeBody through a small cache of recent decodings: the same compressed
// bytes (compared whole, not by a hash) give the kept decoded bytes without
// inflating again. Only bodies of at most kHttpDecodeCacheIn compressed and
// kHttpDecodeCacheOut decoded bytes are kept, kHttpDecodeCacheEntries of
// them: the built-in libraries fit, asked for again and again by clients
// that take no gzip.
inline constexpr uint32_t kHttpDecodeCacheIn = 64u << 10;
inline constexpr uint32_t kHttpDecodeCacheOut = 512u << 10;
inline constexpr size_t kHttpDecodeCacheEntries = 8;
bool DecodeBodyCached(TBuffer& body, int32_t encoding_code, uint32_t reserve_front);
