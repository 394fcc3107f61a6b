// FSAVE! and FLOAD?: files to and from the station's flash store, as hex
// pairs, checked by the CRC-32 of the whole file at its end.
#include <algorithm>

#include "kernel/host/hard.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "remote/viduz/viduz_commands.h"
#include "remote/viduz/viduz_server.h"

namespace {

constexpr uint32_t kFileGranule = 10240;
constexpr std::string_view kSection = "SYSTEM";

// Two hex digits to a byte; false on anything else.
bool HexValue(char c, uint8_t& out) {
  if (c >= '0' && c <= '9') {
    out = uint8_t(c - '0');
  } else if (c >= 'A' && c <= 'F') {
    out = uint8_t(c - 'A' + 10);
  } else if (c >= 'a' && c <= 'f') {
    out = uint8_t(c - 'a' + 10);
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool TVidUZCommands::SafeFileName(std::string_view name) {
  // Every refusal happens before the name reaches the store, since FileSave and FileLoad pass it
  // on unchanged. Exactly 255 characters still pass.
  if (name.empty() || name.size() > 255) return false;
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
    return false;
  // Two dots in a row are refused anywhere, so "a..b" fails while "a.b" passes.
  if (name.find("..") != std::string_view::npos) return false;
  for (char c : name) {
    // The cast keeps bytes from 128 up from reading as negative where char is signed, which would
    // refuse them as control characters.
    if (static_cast<uint8_t>(c) < 32) return false;
  }
  return true;
}

// One request carries one step, named in field 2 in any case. START sets up the buffer, RUN adds
// to it and END, ENDS or ENDSR checks and stores it; between requests the transfer lives in the
// server item. Each refusal calls Abandon, so the peer must begin again with START.
void TVidUZCommands::FileSave(TVidUZRequest& r) {
  TItemVidUZServeur& s = r.Server;
  THard* hard = Hard();
  const std::string step = StrUpper(r.Field(2));
  if (hard == nullptr) {
    s.Abandon();
    return (void)r.Status(kVidUZAccessRefused);
  }
  if (step == "START") {
    const std::string name = r.Field(3);
    s.Abandon();
    if (!SafeFileName(name)) return (void)r.Status(kVidUZBadParameter);
    s.file_ = std::make_unique<TBuffer>(0, kFileGranule);
    s.file_name_ = name;
    s.saving_ = true;
    return (void)r.Status(kVidUZOk);
  }
  if (step == "RUN") {
    if (!s.file_ || !s.saving_) {
      s.Abandon();
      return (void)r.Status(kVidUZProtocolError);
    }
    // Field 3 must equal the bytes received so far: after a first chunk of 1024 digits the next
    // must say 512. A repeated or skipped chunk is thus refused. The sign is tested first because
    // -1 would turn into 4294967295 in the cast.
    if (r.Int(3) < 0 || uint32_t(r.Int(3)) != s.file_->Count()) {
      s.Abandon();
      return (void)r.Status(kVidUZChecksumError);
    }
    const std::string data = r.Field(4);
    if (data.empty()) return;  // nothing written: the socket answers 133
    // A received file stops at the cap: no more than the administration
    // exchange would take.
    // The file itself may reach the cap; its CRC-32 follows it.
    if (data.size() % 2 != 0 || s.file_->Count() + data.size() / 2 > kVidUZFileMax + 4) {
      s.Abandon();
      return (void)r.Status(kVidUZChecksumError);
    }
    std::string bytes(data.size() / 2, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
      uint8_t hi = 0, lo = 0;
      if (!HexValue(data[2 * i], hi) || !HexValue(data[2 * i + 1], lo)) {
        s.Abandon();
        return (void)r.Status(kVidUZChecksumError);
      }
      // The first digit of a pair is the high half: "4F" gives 4 * 16 + 15 = 79.
      bytes[i] = char(hi << 4 | lo);
    }
    // The buffer grows by doubling, so a large file is not copied again for
    // every chunk.
    if (s.file_->FreeSpace() < bytes.size()) {
      // The second term matters when doubling is too little: at Count 0 twice is still 0, while at
      // 10000 with 300 new bytes doubling wins with 20000. The size check above ensures that the
      // cap still leaves room for this chunk.
      const uint64_t want = std::max<uint64_t>(uint64_t(s.file_->Count()) * 2,
                                               uint64_t(s.file_->Count()) + bytes.size());
      s.file_->Reserve(int32_t(std::min<uint64_t>(want, kVidUZFileMax + 4)));
    }
    if (!s.file_->AppendStr(bytes)) {
      s.Abandon();
      return (void)r.Status(kVidUZChecksumError);
    }
    return (void)r.Status(kVidUZOk);
  }
  // The tests form a chain, so FileWrite is reached only after the CRC-32 agrees. END stops at
  // storing; ENDS and ENDSR go on to the settings.
  if (step == "END" || step == "ENDS" || step == "ENDSR") {
    uint8_t result = kVidUZOk;
    if (!s.file_ || !s.saving_) {
      result = kVidUZProtocolError;
    } else if (!s.file_->CheckCrc32()) {
      result = kVidUZChecksumError;
    } else if (!hard->FileWrite(s.file_name_, s.file_.get())) {
      result = kVidUZUnknownCommand;
    } else if (step != "END") {
      // The next start may take a received structure file; a received
      // application is only stored, never made the program that runs.
      if (!hard->FileExist(s.file_name_, false)) {
        result = kVidUZUnknownCommand;
      } else if (StrContainsText(".VZ4", s.file_name_) &&
                 !StrContainsText(".Z4APP", s.file_name_)) {
        hard->IniWriteString(kSection, "FILE_VZ4", s.file_name_);
        hard->IniFlush();
      }
      if (step == "ENDSR") hard->RestartIn(5);
    }
    // Abandon waits until here because the steps above still use the buffer and the name; the
    // status is held in result meanwhile.
    s.Abandon();
    return (void)r.Status(result);
  }
  if (step == "ABORT") {
    s.Abandon();
    return (void)r.Status(kVidUZOk);
  }
  if (step == "KILL") {
    const std::string name = r.Field(3);
    s.Abandon();
    if (!SafeFileName(name) || !hard->FileDelete(name)) return (void)r.Status(kVidUZBadParameter);
    return (void)r.Status(kVidUZOk);
  }
  s.Abandon();
  r.Status(kVidUZUnknownStatus);
}

// START reads the whole file into memory and RUN serves slices of it by position, so a peer can
// ask for the same slice again. PARAMNAME and APPNAME only read a setting and leave a running
// transfer alone.
void TVidUZCommands::FileLoad(TVidUZRequest& r) {
  TItemVidUZServeur& s = r.Server;
  THard* hard = Hard();
  const std::string step = StrUpper(r.Field(2));
  if (hard == nullptr) {
    s.Abandon();
    return (void)r.Status(kVidUZAccessRefused);
  }
  if (step == "PARAMNAME") {
    r.Reply.AppendStr("FLOAD=\tPARAMNAME\t" + hard->IniReadString(kSection, "FILE_VZ4", ""));
    return;
  }
  if (step == "APPNAME") {
    r.Reply.AppendStr("FLOAD=\tAPPNAME\t" + hard->IniReadString(kSection, "APP_START", ""));
    return;
  }
  if (step == "START") {
    const std::string name = r.Field(3);
    s.Abandon();
    auto file = std::make_unique<TBuffer>(0, kFileGranule);
    if (!SafeFileName(name)) return (void)r.Status(kVidUZEnd);
    // The file is read into a local buffer and handed to the server item only on success. An empty
    // file is answered like one that cannot be read.
    if (!hard->FileRead(name, file.get()) || file->Count() == 0) {
      // A store still writing cannot be read yet: the peer asks again.
      return (void)r.Status(hard->StorageBusy() ? kVidUZBusy : kVidUZEnd);
    }
    // The size is taken before the CRC-32 is appended: a file of 1000 bytes is announced as 1000,
    // while RUN serves 1004.
    r.Reply.AppendStr("FLOAD=\tSTART\t" + name + "\t" + CardinalToText(file->Count()));
    file->AppendCrc32();
    s.file_ = std::move(file);
    s.file_name_ = name;
    s.file_position_ = 0;
    s.saving_ = false;
    return;
  }
  if (step == "RUN") {
    // The saving_ test keeps a half-received FSAVE! buffer from being read out here.
    if (!s.file_ || s.saving_) return (void)r.Status(kVidUZProtocolError);
    const uint32_t count = s.file_->Count();
    // A negative position becomes 0 and one past the end becomes count, which then answers
    // kVidUZEnd.
    s.file_position_ = std::min(uint32_t(std::max(0, r.Int(3))), count);
    uint32_t chunk = kVidUZChunkMax;
    // Without field 4 the chunk is the maximum; a given 0 is raised to 1, so a reply always
    // carries data.
    if (!r.Field(4).empty()) chunk = uint32_t(std::clamp(r.Int(4), 1, int32_t(kVidUZChunkMax)));
    if (s.file_position_ >= count) return (void)r.Status(kVidUZEnd);
    // The last slice is shorter: with count 1004, position 1000 and chunk 512, n is 4.
    const uint32_t n = std::min(chunk, count - s.file_position_);
    r.Reply.AppendStr("FLOAD=\tRUN\t" + CardinalToText(s.file_position_) + "\t");
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string hex(size_t(n) * 2, '0');
    const uint8_t* data = s.file_->Data() + s.file_position_;
    for (uint32_t i = 0; i < n; ++i) {
      hex[2 * i] = kHex[data[i] >> 4];
      hex[2 * i + 1] = kHex[data[i] & 15];
    }
    r.Reply.AppendStr(hex);
    return;
  }
  s.Abandon();
  r.Status(step == "ABORT" ? kVidUZOk : kVidUZUnknownStatus);
}
