// The VEP exchange as the server reads and answers it: transfer statuses,
// "|" fields of ST and ARG, the reading of a request body record by record,
// the birth text of a VID and the session keys.
//
// A request body is read strictly: a tag not closed by "/>", a DATA length
// that runs past the body, a coding letter other than N, H or B, or data
// that does not decode ends the reading of that body; the records read
// before it stand. Nothing is ever read past the body.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/lib/buffer.h"
#include "kernel/lib/vep_record.h"
#include "services/codes/birth_record.h"

// Transfer statuses of the exchange (texts: TransferStatusText).
enum : uint8_t {
  kVepStatusOk = 1,
  kVepStatusRefused = 2,
  kVepStatusUnitInactive = 3,  // identification only: the unit is switched off
  kVepStatusEnd = 4,
  kVepStatusNeedSchema = 10,
  kVepStatusSidError = 11,
  kVepStatusReadFailed = 13,
  kVepStatusFailed = 15,
  kVepStatusNeedData = 16,
};

// Field n (from 1) of a text of "|"-ended fields; empty when missing. The
// last field need not be ended.
std::string_view VepField(std::string_view text, int n);

// Reads the records of one request body in order.
class TVepBodyReader {
 public:
  // At most this many records are read from one body; the rest is ignored.
  static constexpr int kMaxRecords = 256;

  explicit TVepBodyReader(std::string_view body);
  // The next record (its data decoded into data); false at the end of the
  // body or where a record is malformed, and from then on.
  bool Next(VepRecord& record, TBuffer& data);
  // True when reading stopped on a malformed record rather than at the end.
  bool Malformed() const { return FMalformed; }

 private:
  TBuffer FBody;
  int FRead = 0;
  bool FStopped = false;
  bool FMalformed = false;
};

// The birth record of a VID's ARG (124 hexadecimal digits of the scrambled
// birth text). True when it decodes, its check value holds, bit 24 of its
// flag word is clear and its unit identifier is neither 0 nor all ones.
struct TVepBirth {
  uint32_t VID = 0;
  uint32_t VAC = 0;
  uint32_t Time = 0;      // when the caller filled it
  uint16_t Sequence = 0;  // the caller's counter
};
bool VepReadBirth(std::string_view arg, TVepBirth& birth);
// The unit identifier (offset 4) of a birth record.
uint32_t BirthUnitId(const TBirthRecord& record);
// The ARG of a VID for a record: its birth text as 124 hexadecimal digits.
std::string VepBirthArg(TBirthRecord& record);

// A fresh session key: twelve identity-code characters carrying 60 bits
// drawn from the cryptographic random source. Empty when the source fails
// (no session is then made).
std::string VepNewSessionKey();

// The ST of a reply: the status in decimal, "|", the handler's own ST, cut
// to 31 characters.
std::string VepReplySt(uint8_t status, std::string_view own);
// The status of a reply's ST (field 1; above 16 reads as 15).
uint8_t VepReplyStatus(std::string_view st);
