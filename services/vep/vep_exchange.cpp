#include "services/vep/vep_exchange.h"

#include <openssl/rand.h>

#include <array>

#include "kernel/lib/number_text.h"
#include "services/codes/id_code.h"
#include "services/records/vca_text.h"

std::string_view VepField(std::string_view text, int n) {
  if (n < 1) return {};
  size_t start = 0;
  for (int i = 1; i < n; ++i) {
    const size_t bar = text.find('|', start);
    if (bar == std::string_view::npos) return {};
    start = bar + 1;
  }
  if (start > text.size()) return {};
  const size_t bar = text.find('|', start);
  return text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
}

TVepBodyReader::TVepBodyReader(std::string_view body) {
  if (!FBody.SetStr(body)) FStopped = true;
}

bool TVepBodyReader::Next(VepRecord& record, TBuffer& data) {
  if (FStopped) return false;
  const auto stop = [this](bool malformed) {
    FStopped = true;
    FMalformed = malformed;
    return false;
  };
  if (FRead >= kMaxRecords) return stop(false);
  const std::string_view body = FBody.View();
  const size_t open = body.find("<VEP", FBody.Position());
  if (open == std::string_view::npos) return stop(false);
  const size_t close = body.find('>', open);
  if (close == std::string_view::npos || close - open + 1 > kVepTagMax) return stop(true);
  // Only "/>" closes a record; a bare ">" leaves its end unknown.
  if (body[close - 1] != '/') return stop(true);
  record.Data = &data;
  FBody.Seek(static_cast<uint32_t>(open));
  // The kernel reader refuses unknown and 'R' codings and data that does not
  // decode, and waits for data cut off by the body's end: here that end is
  // final, so waiting is a malformed record too.
  if (FBody.ParseVepTag(record) != TBuffer::TVepParse::kDone) return stop(true);
  ++FRead;
  return true;
}

uint32_t BirthUnitId(const TBirthRecord& record) {
  return uint32_t(record[4]) | uint32_t(record[5]) << 8 | uint32_t(record[6]) << 16 |
         uint32_t(record[7]) << 24;
}

bool VepReadBirth(std::string_view arg, TVepBirth& birth) {
  if (arg.size() != 2 * kBirthTextSize) return false;
  TBuffer bytes;
  if (!bytes.SetStr(arg) || !bytes.HexDecode() || bytes.Count() != kBirthTextSize) return false;
  TBirthRecord record{};
  const std::string_view text = bytes.View();
  if (!BirthUnscramble(record, {reinterpret_cast<const uint8_t*>(text.data()), text.size()})) {
    return false;
  }
  if (BirthFlags(record) & (1u << 24)) return false;
  const uint32_t vid = BirthUnitId(record);
  if (vid == 0 || vid == 0xFFFFFFFFu) return false;
  birth.VID = vid;
  birth.VAC = BirthAccount(record);
  birth.Time = BirthTime(record);
  birth.Sequence = BirthSequence(record);
  return true;
}

std::string VepBirthArg(TBirthRecord& record) {
  const TBirthText text = BirthScramble(record);
  TBuffer bytes;
  bytes.AppendBytes(text.data(), static_cast<uint32_t>(text.size()));
  bytes.HexEncode();
  return std::string(bytes.View());
}

std::string VepNewSessionKey() {
  // The number and the check of an identity code together carry 60 bits;
  // both come from the random source, so a key cannot be guessed from the
  // ones seen before it.
  std::array<uint8_t, 8> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return {};
  const uint32_t number = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 |
                          uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
  const uint32_t check = (uint32_t(bytes[4]) | uint32_t(bytes[5]) << 8 |
                          uint32_t(bytes[6]) << 16 | uint32_t(bytes[7]) << 24) &
                         0x0FFFFFFFu;
  return IdCodeEncode(number, check);
}

std::string VepReplySt(uint8_t status, std::string_view own) {
  std::string st = IntToText(status) + "|" + std::string(own);
  if (st.size() > kVepStMax) st.resize(kVepStMax);
  return st;
}

uint8_t VepReplyStatus(std::string_view st) {
  return TransferStatusClamp(TextToIntLoose(VepField(st, 1)));
}
