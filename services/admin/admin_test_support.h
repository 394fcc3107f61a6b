// A station tree for the administration tests: the resource fixture's
// tree, a flash store of its own (a scratch directory) behind the board
// host, a stand-in customer that hands the reflection the centre's
// replies, and one administration resource.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <set>
#include <thread>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/flash/board_host.h"
#include "kernel/flash/flash_store.h"
#include "kernel/host/host_files.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/encodings.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vz4.h"
#include "resources/ress_test_fixture.h"
#include "services/admin/admin_ress.h"
#include "services/reflections/ptc_kinds.h"
#include "services/reflections/ptc_test_support.h"

namespace admin_test {

// The structure file goes where the station puts it: to the host.
class THostStructureStore final : public TStructureStore {
 public:
  bool LoadConfig(TBuffer& buffer) override { return Hard() != nullptr && Hard()->LoadConfig(&buffer); }
  bool SaveConfig(TBuffer& buffer) override { return Hard() != nullptr && Hard()->SaveConfig(&buffer); }
  void SetConfigState(TComResult state) override {
    if (Hard() != nullptr) Hard()->SetConfigStatus(state);
  }
};

// A command's name as the journal shows it to the tests (UTF-8).
inline std::string NameOf(int32_t code) { return StrAnsiToUtf8(AdminCommandName(code)); }

class AdminFixture : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/admin_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = std::string(tmpl) + "/";
    RegisterFlashClasses();
    RegisterReflectionClasses();
    RegisterAdminClasses();
    RessFixture::SetUp();
    store = DeclareFlashDisk(root.get(), 0, "FlashDisk", 128, 65536, dir);
    ASSERT_NE(store, nullptr);
    store->SetSpaceReserve(0);
    if (store->State() != kNodRunning) store->ApplyAction(kActStart);
    Pass();
    ASSERT_EQ(store->StoreState(), kFlashIdle);
    hard = THard::Create<THard_RB417>(dir);
    hard->SetFlashStore(store);
    root->SetStructureStore(&structure);
    Pass();
    admin = NodCast<TNodRessAdmin>(folder->CreateRessource(TNodRessAdmin::StaticClass(), nullptr));
    ASSERT_NE(admin, nullptr);
    ex = admin->Exchange();
    ASSERT_NE(ex, nullptr);
    Seconds(1);
  }
  void TearDown() override {
    admin = nullptr;
    ex = nullptr;
    root.reset();
    hard.reset();
    ReleaseScratchVZ4();
    RessFixture::TearDown();
    HostDeleteDirTree(dir.substr(0, dir.size() - 1));
  }

  // Writes a file into the store and waits until it is stored.
  void PutFile(std::string_view name, std::string_view bytes) {
    TBuffer b;
    b.AppendStr(bytes);
    ASSERT_TRUE(hard->FileWrite(name, &b));
    Idle();
  }
  std::string FileText(std::string_view name) {
    TBuffer b;
    if (!hard->FileRead(name, &b)) return "<none>";
    return std::string(b.View());
  }
  // Passes until the store has nothing queued.
  void Idle() {
    for (int i = 0; i < 2000 && store->AgentCount() > 0; ++i) Pass();
  }
  // The pins as an installer wires them: CmdScript and the rest, then a
  // rising Start.
  void StartFromPins(int32_t code, std::string_view source = {}, std::string_view dest = {},
                     std::string_view option = {}, int32_t track = 1) {
    Set(admin, kAdminPropCmdScript, code);
    SetText(admin, kAdminPropURLSrc, source);
    SetText(admin, kAdminPropURLDest, dest);
    SetText(admin, kAdminPropOption, option);
    Set(admin, kAdminPropCmdTrack, track);
    TVODRecord on;
    MakeValueBoolean(on, true);
    Put(admin, kAdminPropStart, on);
  }
  // Resource cycles until the command is over (RunID back to 0 after it
  // ran); the centre answers each exchange through reply while a transfer
  // is under way.
  template <class Reply>
  bool RunCommand(Reply reply, int max_cycles = 20000) {
    bool started = false;
    for (int i = 0; i < max_cycles; ++i) {
      // The image file's flush runs on the host's own time: a save waited
      // on is given real time to end.
      if (store->SaveRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      Pass(100);
      if (ex->TransferState() == kAdmXferDownloading || ex->TransferState() == kAdmXferUploading) {
        reply();
      }
      if (admin->Step() != 0) started = true;
      if (started && admin->Step() == 0) return true;
    }
    ADD_FAILURE() << "step " << int(admin->Step()) << " transfer " << int(ex->TransferState())
                  << " result " << int(ex->TransferResult()) << " config " << int(ComCode(hard->ConfigState())) << " storage " << hard->StorageError() << " agents " << store->AgentCount() << " saving " << store->SaveRunning() << " due " << store->SaveDue() << " gen " << store->ImageGeneration() << "/" << store->SavedGeneration() << " up " << UptimeSecs() << "\n" << JournalText();
    return false;
  }
  bool RunCommand() {
    return RunCommand([] {});
  }
  // The journal texts of the resource, oldest first, with their codes.
  std::vector<std::string> Journal() {
    std::vector<std::string> texts;
    for (bool f = jrnl->FirstEvent(false, admin, 0, 0, false); f; f = jrnl->NextEvent()) {
      const JrnlEvent& ev = jrnl->CurrentEvent();
      texts.push_back(std::to_string(ev.ValueB) + " " + StrAnsiToUtf8(ev.StatusText.View()));
    }
    jrnl->EndScan();
    return texts;
  }
  std::string JournalText() {
    std::string all;
    for (const std::string& t : Journal()) all += t + "\n";
    return all;
  }

  std::string dir;
  THostStructureStore structure;
  TNodFlashDisk* store = nullptr;
  THardPtr<THard_RB417> hard;
  ptc_test::TFakeCustomer customer;
  TNodRessAdmin* admin = nullptr;
  TNodPTC_Admin* ex = nullptr;
};

// A centre that serves one file in chunks of the size asked, naming it as
// the reference the station asks for.
struct TScriptedFile {
  std::string reference;
  std::string bytes;
  std::string stamp = "20260101120000";
  int silent = 0;        // exchanges left unanswered (the session ends)
  std::set<int> silent_calls{};  // chunk requests (from 1) left unanswered
  int calls = 0;
  uint32_t max_chunk = 16384;

  void Serve(TVepChannel& channel) {
    const ptc_test::TBuilt built = ptc_test::Build(channel);
    if (built.Cmd != kAdminCmdGF) {
      ptc_test::Answer(channel, built.Cmd, "1|");  // the description, a value report
      return;
    }
    ++calls;
    if (silent > 0 || silent_calls.count(calls) != 0) {
      if (silent > 0) --silent;
      ptc_test::Ask(channel, kVepEvEnded);
      return;
    }
    const uint32_t offset = uint32_t(TextToIntLoose(StrField(built.Arg, 2, '|')));
    const uint32_t size = std::min<uint32_t>(
        max_chunk, uint32_t(TextToIntLoose(StrField(built.Arg, 3, '|'))));
    const std::string chunk = bytes.substr(std::min<size_t>(offset, bytes.size()), size);
    const bool last = offset + chunk.size() >= bytes.size();
    ptc_test::Answer(channel, kAdminCmdGF, last ? "4|" : "1|",
                     reference + "|" + std::to_string(bytes.size()) + "|" +
                         std::to_string(offset) + "|" + stamp + "|",
                     chunk);
  }
};

}  // namespace admin_test
