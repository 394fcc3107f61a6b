// The two file transfers of a remote unit: a file the operator offers to the
// unit (GF, fetched by the unit in chunks) and the unit's parameter file the
// operator asks for (PF, uploaded by the unit in chunks).
//
// The unit never chooses what it reads or whether it may upload: GF serves
// only the file offered on the unit's page while the offer stands, and the
// unit's own transfer codes count only within that offer; PF takes chunks
// only while the operator's request is open, up to kMaxUpload bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kernel/lib/buffer.h"
#include "kernel/lib/vep_record.h"

// States of both transfers.
enum : uint8_t {
  kVepTransferIdle = 0,
  kVepTransferAsked = 1,
  kVepTransferRunning = 2,
  kVepTransferDone = 3,
  kVepTransferFailed = 4,
};

// Reads a whole station file; nullopt when it cannot be read.
using TVepFileReader = std::function<std::optional<std::string>(std::string_view name)>;

class TVepFileOffer {
 public:
  static constexpr uint32_t kMaxOffset = 67108864;
  static constexpr uint32_t kMaxChunk = 16384;

  uint8_t State() const { return FState; }
  const std::string& Name() const { return FName; }
  uint32_t Offset() const { return FOffset; }
  uint32_t Size() const { return FSize; }

  // The operator's choice of file, while no offer stands.
  bool SetName(std::string_view name);
  // Operator actions of the unit's page: offer (37), clear (38), abort (39).
  bool Offer();
  bool Clear();
  bool Abort();
  // End of an exchange: an asked offer starts; its ARG text ("GF|name|"),
  // empty when nothing starts.
  std::string Start();
  // One GF record; fills the reply's ARG and data, returns the status.
  uint8_t Handle(const VepRecord& request, VepRecord& reply, const TVepFileReader& read);

 private:
  uint8_t FState = kVepTransferIdle;
  std::string FName;
  uint32_t FOffset = 0;
  uint32_t FSize = 0;
};

class TVepParamUpload {
 public:
  static constexpr uint32_t kMaxUpload = 1048576;
  // The chunk size the server announces to the unit.
  static constexpr std::string_view kChunkText = "102400";

  uint8_t State() const { return FState; }
  const std::string& Name() const { return FName; }
  uint32_t Total() const { return FTotal; }
  std::string_view Received() const { return FBuffer.View(); }

  // Operator actions of the unit's page: ask (34), clear (35), abort (36).
  bool Ask();
  bool Clear();
  bool Abort();
  // End of an exchange: an asked upload starts; its ARG text ("PF|name|"),
  // empty when nothing starts.
  std::string Start();
  // One PF record; fills the reply's ARG, returns the status.
  uint8_t Handle(const VepRecord& request, VepRecord& reply);

 private:
  void Drop();

  uint8_t FState = kVepTransferIdle;
  std::string FName;
  std::string FAsked;  // the name asked for, kept while the upload runs
  uint32_t FTotal = 0;
  TBuffer FBuffer;
};
