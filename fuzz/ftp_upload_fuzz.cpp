// The FTP server's upload path into the tree on arbitrary command lines: the
// command reader, ALLO's size, and a tree upload that takes every other
// line's bytes as data (repeated, to reach the store's room) until ABOR
// drops it or QUIT stores it as a file of a small flash store. While an
// upload is open its claim is exactly the room of what it took; a dropped
// or stored upload gives its claim back; a stored file reads back as the
// bytes taken; an announced size said to fit can be claimed.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "drivers/ftp/ftp_lines.h"
#include "drivers/ftp/ftp_session.h"
#include "drivers/ftp/ftp_tree_upload.h"
#include "kernel/flash/flash_store.h"
#include "kernel/host/host_files.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "tree/core/root.h"

namespace {

constexpr uint16_t kSectors = 18;
constexpr uint32_t kSectorSize = 65536;

TManualClockSource& Clock() {
  static TManualClockSource clock;
  return clock;
}

void Pass(TNodRoot& root) {
  Clock().Advance(10);
  ClockTick();
  root.RunTasks();
}

// Runs the store's agents to their end, then one pass more: the store is
// idle (readable) again only on the pass after its last agent.
void RunAgents(TNodRoot& root, TNodFlashDisk& store) {
  for (int i = 0; i < 4000 && store.AgentCount() > 0; ++i) Pass(root);
  Pass(root);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  static TNodRoot* const root = [] {
    RegisterFlashClasses();
    KernelClock().SetSource(&Clock());
    ClockInit();
    ClockTick();
    TNodRoot* r = TNodRoot::CreateRoot().release();
    r->RunTasks();
    return r;
  }();
  static const std::string spool_dir = [] {
    const std::string dir = "/tmp/ftp_upload_fuzz." + std::to_string(getpid()) + "/";
    HostForceDirs(dir);
    return dir;
  }();
  static TNodFlashDisk* const store = [] {
    TNodFlashDisk* s = DeclareFlashDisk(root, 5, "FlashDisk", kSectors, kSectorSize, "");
    if (s == nullptr) abort();
    s->SetSpaceReserve(0);
    s->ApplyAction(kActStart);
    return s;
  }();

  TBuffer in;
  in.AppendBytes(data, uint32_t(size));
  in.AppendStr("\rQUIT\r");
  std::unique_ptr<TFtpTreeUpload> upload;
  std::string taken;
  TFtpCommand c;
  for (int lines = 0; in.Count() > 0 && lines < 10000; ++lines) {
    if (!FtpReadCommand(in, c)) {
      if (in.Count() > 0 && in.View().find('\r') == std::string_view::npos) break;
      continue;
    }
    if (c.Number == kFtpCmdStor) {
      upload = std::make_unique<TFtpTreeUpload>();
      taken.clear();
      if (!upload->Begin(store, spool_dir, kFtpReceiveMax)) abort();
    } else if (c.Number == kFtpCmdAllo) {
      const int64_t announced = FtpNumberArgument(c.Argument, int64_t(kFtpReceiveMax) + 1);
      const uint64_t room = TFtpTreeUpload::RoomOf(store, uint64_t(announced));
      if (TFtpTreeUpload::RoomFor(store, uint64_t(announced))) {
        if (!store->Claim(room)) abort();
        store->Unclaim(room);
      }
    } else if (c.Number == kFtpCmdAbor) {
      upload.reset();
      if (store->Claimed() != 0) abort();
    } else if (c.Number == kFtpCmdQuit) {
      if (upload && upload->State() == TFtpTreeUpload::kOpen) {
        TNodFlashFile* file = store->FindFile("upload.bin", true);
        if (file == nullptr) abort();
        if (upload->StoreInto(file)) {
          if (store->Claimed() != 0) abort();
          RunAgents(*root, *store);
          TBuffer back;
          if (file->FileState() == kFileOk &&
              (!store->ReadFile("upload.bin", &back) || back.View() != taken)) {
            abort();
          }
        }
        store->DeleteFile("upload.bin");
        RunAgents(*root, *store);
      }
      upload.reset();
      break;
    } else if (upload && upload->State() == TFtpTreeUpload::kOpen) {
      // The line as data, repeated after its first character.
      const size_t times = c.Line.empty() ? 1 : 1 + size_t(uint8_t(c.Line[0])) * 16;
      for (size_t i = 0; i < times && upload->State() == TFtpTreeUpload::kOpen; ++i) {
        upload->Take(c.Line.data(), c.Line.size());
        if (upload->State() == TFtpTreeUpload::kOpen) taken += c.Line;
      }
    }
    if (upload && upload->State() == TFtpTreeUpload::kOpen) {
      if (upload->Size() != taken.size() || store->Claimed() != upload->Claimed()) abort();
      if (!taken.empty() && upload->Claimed() != TFtpTreeUpload::RoomOf(store, taken.size())) abort();
    } else if (store->Claimed() != 0 && !(upload && upload->State() == TFtpTreeUpload::kOpen)) {
      abort();
    }
  }
  upload.reset();
  if (store->Claimed() != 0) abort();
  return 0;
}
