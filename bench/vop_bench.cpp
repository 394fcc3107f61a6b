// VOP:
// - the records of a ReadVOD of a 10,000-node sub-tree (full records), as
//   the session builds its RepVOD;
// and the publication:
// - a value written into the 100,000-entry ring (items: entries);
// - PushLast on a full ring: the item's waiting entry found through the
//   ring's per-node index, beside the backward search through the ring
//   that older stations make (the same answer; here the item's entry is the
//   oldest, the search's worst case);
// - push texts built and acknowledged from a publication of 100 items, each
//   changed once per round (items: lines pushed);
// - the memory of one ring;
// and the import:
// - a push of 1,000 value lines applied to a site of 1,000 points (items:
//   lines), the points found through one index of the site's addresses per
//   push, beside the walk of the site's addresses per line that older
//   stations make (items: look-ups; the whole import is 1,000 of them);
// and the session:
// - a 1 MB WriteVOD served by a station on loopback (see BM_WriteVOD1MB);
// - a ReadVOD of a 10,000-node sub-tree asked by a calling session's owner
//   of an answering session on loopback (see BM_ReadVODLoopback).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/lan_bench_support.h"
#include "bench/support/bench_station.h"
#include "kernel/host/host_socket.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vod.h"
#include "remote/core/tele_site.h"
#include "remote/vop/vop_access.h"
#include "remote/vop/vop_import.h"
#include "remote/vop/vop_link.h"
#include "remote/vop/vop_message.h"
#include "remote/vop/vop_publication.h"
#include "remote/vop/vop_ring.h"
#include "remote/vop/vop_driver.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "tree/values/variables.h"

namespace {

TNod* Fake(uintptr_t n) { return reinterpret_cast<TNod*>(0x1000 + n * 16); }

TVOPRingEntry Value(TNod* node, int32_t v) {
  TVOPRingEntry e;
  e.Used = 1;
  e.Type = 4;
  e.Node = node;
  e.Number.Long = v;
  return e;
}

// A ring with 99,999 entries waiting, the oldest of them item 0's.
TVOPRing& FullRing() {
  static TVOPRing ring = [] {
    TVOPRing r;
    r.Append(Value(Fake(0), 0));
    for (int32_t i = 1; i < 99999; ++i) r.Append(Value(Fake(1 + i % 1000), i));
    return r;
  }();
  return ring;
}

void BM_RingAppend(benchmark::State& state) {
  TVOPRing ring;
  int32_t v = 0;
  for (auto _ : state) {
    ring.Append(Value(Fake(uintptr_t(v % 1000)), v));
    ++v;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RingAppend);

void BM_PushLastByIndex(benchmark::State& state) {
  TVOPRing& ring = FullRing();
  for (auto _ : state) benchmark::DoNotOptimize(ring.WaitingEntryOf(Fake(0)));
}
BENCHMARK(BM_PushLastByIndex);

void BM_PushLastBySearch(benchmark::State& state) {
  TVOPRing& ring = FullRing();
  for (auto _ : state) {
    const TVOPRingEntry* found = nullptr;
    for (uint32_t i = ring.WriteIndex(); i != ring.LastSent();) {
      i = i == 0 ? ring.Size() - 1 : i - 1;
      if (ring.At(i).Used && ring.At(i).Node == Fake(0)) {
        found = &ring.At(i);
        break;
      }
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_PushLastBySearch);

void BM_PushRound(benchmark::State& state) {
  TBenchStation station;
  TNod* plant = station.root->AddChild(TNodFolder::StaticClass(), "Plant", true);
  std::vector<TNodVarLong*> items;
  RegisterVOPPublicationClasses();
  auto* pub = NodCast<TNodRessVOPExport>(
      station.folder->CreateRessource(TNodRessVOPExport::StaticClass(), nullptr));
  pub->SetBoolean(true);
  for (int i = 0; i < 400; ++i) station.Pass();
  for (int i = 0; i < 100; ++i) {
    auto* v = NodCast<TNodVarLong>(
        plant->AddChild(TNodVarLong::StaticClass(), "V" + std::to_string(i), true));
    pub->AddItem(v);
    items.push_back(v);
  }
  std::string text;
  int32_t round = 0;
  int64_t lines = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    ++round;
    for (TNodVarLong* v : items) v->SetLong(round);
    while (pub->BuildPush(text)) {
      for (char c : text) lines += c == '\r';
      --lines;  // the header
      bytes = std::max(bytes, text.size());
      pub->PushDone(0);
    }
  }
  state.SetItemsProcessed(lines);
  state.counters["largest_push"] = double(bytes);
}
BENCHMARK(BM_PushRound);

void BM_ReadVODRecords(benchmark::State& state) {
  TBenchStation station;
  TNod* top = station.root->AddChild(TNodFolder::StaticClass(), "Plant", true);
  for (int f = 0; f < 100; ++f) {
    TNod* folder = top->AddChild(TNodFolder::StaticClass(), "F" + std::to_string(f), true);
    for (int i = 0; i < 99; ++i)
      folder->AddChild(TNodVarLong::StaticClass(), "V" + std::to_string(i), true)->SetLong(i);
  }
  size_t bytes = 0;
  for (auto _ : state) {
    TVOD stream;
    VOPSubTreeRecords(*top, kVOPFullRecords, kVOPMessageMaxDefault, stream);
    bytes = stream.Count();
  }
  state.SetItemsProcessed(state.iterations() * 10000);
  state.counters["reply_bytes"] = double(bytes);
}
BENCHMARK(BM_ReadVODRecords);

void BM_RingMemory(benchmark::State& state) {
  for (auto _ : state) {
    TVOPRing ring;
    benchmark::DoNotOptimize(ring.Size());
  }
  state.counters["ring_MB"] = double(sizeof(TVOPRingEntry)) * kVOPRingSize / 1e6;
  state.counters["entry_bytes"] = double(sizeof(TVOPRingEntry));
}
BENCHMARK(BM_RingMemory);

// A station with the import and a site of 1,000 integer points made by a
// first push of their lines.
struct TImportBench {
  TBenchStation station;
  TNodVOPImport* import = nullptr;
  TBuffer text;
  TImportBench() {
    import = NodCast<TNodVOPImport>(
        station.root->AddChild(TNodVOPImport::StaticClass(), "VOPImport", true));
    Lines(0);
    Push();
  }
  void Lines(int32_t round) {
    std::string t = "BENCH-B\t\t2C\t0\tFalse\t\r";
    for (int i = 0; i < 1000; ++i)
      t += "20260301100000\t:Plant.V" + std::to_string(i) + "\tV" + std::to_string(i) +
           "\tV4.R.\t" + std::to_string(round + i) + "\r";
    text.SetStr(t);
  }
  void Push() {
    TVODRecord rec;
    MakeValueBLOB(rec, &text);
    TVOPPushFrom from;
    from.UserLevel = 4;
    import->ReceivePush(from, rec);
  }
};

void BM_Import1000Lines(benchmark::State& state) {
  TImportBench bench;
  int32_t round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench.Lines(++round);
    state.ResumeTiming();
    bench.Push();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Import1000Lines);

void BM_ImportLookUpByWalk(benchmark::State& state) {
  TImportBench bench;
  TNod* site = TNodVOPImport::FindSiteByCaption("BENCH-B");
  const TNodClass& cls = TNodPropIEAddressVOP::StaticClass();
  int i = 0;
  for (auto _ : state) {
    const std::string name = ":Plant.V" + std::to_string(i++ % 1000);
    TNod* found = nullptr;
    for (TNod* n = site->NextInTreeOfClass(site, cls); n != nullptr && found == nullptr;
         n = n->NextInTreeOfClass(site, cls)) {
      if (StrSameText(NodCast<TNodPropIEAddressVOP>(n)->VariableAddress(), name))
        found = n->Parent();
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ImportLookUpByWalk);

// A 1 MB WriteVOD served by a station on loopback: the peer (this thread,
// a raw VOP client with the framing classes) logs in, sends the records of
// 8,000 text nodes of 120 characters under ":Dst", replacing them each
// round, and waits for the station's status. The peer cuts its message as
// a station does, by a send buffer S (segments of (S - 2) / 2 - 2 bytes);
// the station takes one frame a tick (10 ms), so the frames give the floor
// of the transfer.
class TVOPWriter {
 public:
  // send_buffer: the S the message is cut by; 0 takes the socket's.
  TVOPWriter(THostLoop& loop, uint16_t port, int send_buffer)
      : loop_(loop), send_buffer_(send_buffer) {
    fd_ = HostSocketOpen(false);
    HostSocketConnect(fd_, lan_bench::kLoopback, port);
  }
  ~TVOPWriter() { HostSocketClose(fd_); }
  // Sends the message and runs the loop until the reply that is not a
  // Ping; empty after 120 s. Frames counts the frames of the message.
  std::string Ask(const std::string& message) {
    TVOPSegmenter out;
    out.Start(message);
    // NextFrame appends each frame.
    std::string pending;
    const int s = send_buffer_ > 0 ? send_buffer_ : HostSocketSendBufferSize(fd_);
    while (out.NextFrame(uint32_t(std::max(s, 20)), pending)) ++frames;
    std::string reply;
    loop_.RunUntil(
        [&] {
          if (!pending.empty()) {
            const int64_t n = HostSocketSend(fd_, pending.data(), pending.size());
            if (n > 0) pending.erase(0, size_t(n));
          }
          char buffer[65536];
          const int64_t n = HostSocketReceive(fd_, buffer, sizeof buffer);
          if (n > 0) in_.Feed(std::string_view(buffer, size_t(n)));
          for (TVOPReceived r = in_.Step(false); r != TVOPReceived::kNothing; r = in_.Step(false)) {
            if (r != TVOPReceived::kMessage) continue;
            const std::string m = in_.Message();
            if (uint8_t(m[0]) >> 4 == kVOPPing) {
              pending += Framed(VOPPong(uint8_t(m[0]) & 0x0F, "BENCH", kVOPOk));
              continue;
            }
            reply = m;
            return true;
          }
          return false;
        },
        120000);
    return reply;
  }
  int64_t frames = 0;

 private:
  static std::string Framed(const std::string& message) {
    TVOPSegmenter out;
    out.Start(message);
    std::string all;
    while (out.NextFrame(1024, all)) {
    }
    return all;
  }
  THostLoop& loop_;
  int send_buffer_ = 0;
  int fd_ = -1;
  TVOPReassembler in_;
};

void BM_WriteVOD1MB(benchmark::State& state) {
  std::string records;
  lan_bench::TLanStation station(
      "VOP", kProtocolVOPNumber, [] { RegisterVOPProtocol(); },
      [&](TNod& root, TNodConnexionTCP&) {
        auto* users =
            NodCast<TNodFolderUser>(root.AddChild(TNodFolderUser::StaticClass(), "User", true));
        users->ApplyAction(kActStart);
        users->GetOrCreateUser("inst", kUserLevelAdministrator, false)->SetPassword("Inst-Pw9q");
        TNod* src = root.AddChild(TNodFolder::StaticClass(), "Src", true);
        for (int i = 0; i < 8000; ++i) {
          TNod* v = src->AddChild(TNodVarString::StaticClass(), "S" + std::to_string(i), true);
          v->SetText(std::string(120, char('A' + i % 26)));
        }
        TVOD stream;
        VOPSubTreeRecords(*src, kVOPFullRecords, kVOPMessageMaxDefault, stream);
        records = std::string(stream.View());
        root.AddChild(TNodFolder::StaticClass(), "Dst", true);
      });
  TVOPWriter peer(station.Loop(), station.Port(), int(state.range(0)));
  TVOPMessage reply;
  VOPParseMessage(peer.Ask(VOPPing(1, "BENCH", "inst:Inst-Pw9q", "")), reply);
  if (reply.Kind != kVOPPong || reply.Status != kVOPOk) {
    state.SkipWithError("the station refused the log-in");
    return;
  }
  uint8_t seq = 1;
  int64_t frames = 0;
  for (auto _ : state) {
    seq = VOPNextSeq(seq);
    peer.frames = 0;
    const std::string heard = peer.Ask(VOPWriteVOD(seq, kVOPReplaceChild, ":Dst", records));
    frames = peer.frames;
    if (VOPParseMessage(heard, reply) != TVOPParse::kOk || reply.Kind != kVOPStatus ||
        reply.Status != kVOPOk) {
      state.SkipWithError(("the WriteVOD was not taken: " + std::to_string(heard.size()) + " " +
                           std::to_string(int(reply.Kind)) + " " + std::to_string(int(reply.Status)))
                              .c_str());
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * int64_t(records.size()));
  state.counters["message_bytes"] = double(records.size());
  state.counters["frames"] = double(frames);
  state.counters["floor_ms"] = double(frames) * 10;
}
// Cut by the loopback socket's send buffer (a few MB: one frame), by a
// 16 KB one and by 1,024 bytes (the channels' default, as on a serial line).
BENCHMARK(BM_WriteVOD1MB)
    ->Arg(0)
    ->Arg(16384)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(5.0);
BENCHMARK(BM_WriteVOD1MB)->Arg(1024)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// A ReadVOD of a 10,000-node sub-tree (full records) between two sessions
// of one station on loopback: the owner of the calling connection asks,
// the answering session builds and sends its RepVOD, the calling session
// checks the records and hands them to the owner. Each side takes one
// frame a tick (10 ms): on loopback the request and the reply are a frame
// each, so a round trip cannot beat two or three ticks.
struct TReadVODOwner {
  int64_t replies = 0;
  size_t bytes = 0;
  static void Hook(void* data, TNodConnexion*, TNetSocket* session, TSocketEventRecord&, int kind) {
    auto* vop = dynamic_cast<TSocketVOP*>(session);
    if (kind != kVOPCnxEvent || vop == nullptr) return;
    auto* self = static_cast<TReadVODOwner*>(data);
    const TVOPEvent& e = vop->Reported();
    if (e.SubKind == kVOPEventRepVOD) {
      ++self->replies;
      self->bytes = e.Records->Count();
    }
  }
};

void BM_ReadVODLoopback(benchmark::State& state) {
  TNodConnexionTCP* client = nullptr;
  TReadVODOwner owner;
  lan_bench::TLanStation station(
      "VOP", kProtocolVOPNumber, [] { RegisterVOPProtocol(); },
      [&](TNod& root, TNodConnexionTCP& server) {
        auto* users =
            NodCast<TNodFolderUser>(root.AddChild(TNodFolderUser::StaticClass(), "User", true));
        users->ApplyAction(kActStart);
        users->GetOrCreateUser("inst", kUserLevelAdministrator, false)->SetPassword("Inst-Pw9q");
        TNod* top = root.AddChild(TNodFolder::StaticClass(), "Plant", true);
        for (int f = 0; f < 100; ++f) {
          TNod* folder = top->AddChild(TNodFolder::StaticClass(), "F" + std::to_string(f), true);
          for (int i = 0; i < 99; ++i)
            folder->AddChild(TNodVarLong::StaticClass(), "V" + std::to_string(i), true)->SetLong(i);
        }
        client = static_cast<TNodConnexionTCP*>(
            server.Parent()->AddChild(TNodConnexionTCP::StaticClass(), "VOPOUT", true));
        client->Setup(true, 2, ":", server.Parent()->FullPath(), "", kProtocolVOPNumber,
                      kCnxModeCustomer);
        client->SetDestIPText("127.0.0.1");
        client->SetChildText(kCnxPropLogin, "inst");
        client->SetChildText(kCnxPropPSW, "Inst-Pw9q");
        client->SetHandler({&TReadVODOwner::Hook, &owner});
      });
  client->SetDestPort(station.Port());
  client->SetBoolean(true);
  auto ask = [&]() -> bool {
    const int64_t before = owner.replies;
    bool asked = false;
    station.Loop().RunUntil(
        [&] {
          auto* s = dynamic_cast<TSocketVOP*>(client->Session());
          if (!asked && s != nullptr && s->Ready())
            asked = s->RequestReadVOD(kVOPFullRecords, ":Plant");
          // Refused to the guest: asked again once logged in.
          if (asked && s != nullptr && s->Ready() && owner.replies == before)
            asked = s->RequestReadVOD(kVOPFullRecords, ":Plant");
          return owner.replies > before;
        },
        120000);
    return owner.replies > before;
  };
  if (!ask()) {
    state.SkipWithError("no RepVOD came back");
    return;
  }
  for (auto _ : state) {
    if (!ask()) {
      state.SkipWithError("no RepVOD came back");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * 10000);
  state.counters["reply_bytes"] = double(owner.bytes);
}
BENCHMARK(BM_ReadVODLoopback)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
