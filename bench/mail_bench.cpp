// Alarms by e-mail, side by side in one run:
// - building a mail with a 5 MB journal attachment (base64 in 76-column
//   lines): TMail beside the line loop a program would write over
//   libcrypto's EVP_EncodeBlock; time, and the heap the mail holds at its
//   peak (the attachment's text is reserved once, never grown);
// - sending a mail with a 1 MB attachment to the same aiosmtpd (AUTH LOGIN,
//   tests/peers/smtp_mailbox.py): the station's SMTP session on the LAN,
//   ticked every 10 ms as the station is, beside curl's SMTP client sending
//   the same message bytes; time from start to the server's 250, and the
//   station's cost per scheduler pass while it sends. The session reads one
//   reply line per tick: about ten ticks per dialogue, a floor of ~100 ms;
// - journal events to mails through the mail alarm agent, to the same
//   aiosmtpd: ten events of one user (ten mails), one event of each of ten
//   users sharing the agent's one connection (ten mails), ten events of one
//   user gathered (one mail); beside curl sending ten small mails one after
//   the other.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "alarms/core/alarm_test_tree.h"
#include "alarms/mail/mail.h"
#include "alarms/mail/mail_action.h"
#include "alarms/mail/mail_agent.h"
#include "alarms/mail/smtp_client.h"
#include "kernel/host/host_loop.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/mem_hooks.h"
#include "links/core/link_runtime.h"
#include "links/core/links_registry.h"
#include "links/core/net_lan.h"
#include "links/core/protocol_registry.h"
#include "logic/scripted/scripted_peer_process.h"
#include "tree/core/root.h"
#include "tree/system/station_texts.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Attachment(size_t n) {
  std::string bytes(n, '\0');
  uint32_t x = 12345;
  for (char& c : bytes) {
    x = x * 1103515245u + 12345u;
    c = char(x >> 16);
  }
  return bytes;
}

uint64_t LiveHeapBytes() {
  THostMemStats stats;
  HostMemStats(stats);
  return stats.ByteCount;
}

std::unique_ptr<TMail> BuildMail(const std::string& attachment) {
  auto mail = TMail::Create("station@site.test", true, "Level high", "ops@site.test");
  mail->AddPart(kMailPartText, "");
  mail->AppendStr("Tank 3\tHigh level\r\n");
  mail->AddPart(kMailPartBinary, "Jrnl.csv");
  AppendBase64Lines(*mail, attachment);
  mail->Close();
  mail->Status = kMailToSend;
  return mail;
}

void BM_MailBuild5MB_Station(benchmark::State& state) {
  const std::string attachment = Attachment(5u << 20);
  uint64_t peak = 0;
  size_t size = 0;
  for (auto _ : state) {
    const uint64_t before = LiveHeapBytes();
    auto mail = BuildMail(attachment);
    peak = std::max(peak, LiveHeapBytes() - before);
    size = mail->Count();
    benchmark::DoNotOptimize(mail->Data());
  }
  state.counters["mail_MB"] = double(size) / (1 << 20);
  state.counters["peak_heap_MB"] = double(peak) / (1 << 20);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(attachment.size()));
}
BENCHMARK(BM_MailBuild5MB_Station)->Unit(benchmark::kMillisecond);

// What a program would write with libcrypto: 57 bytes a line, encoded and
// followed by CR LF, into a string reserved for the whole text.
void BM_MailBuild5MB_EVP(benchmark::State& state) {
  const std::string attachment = Attachment(5u << 20);
  size_t size = 0;
  for (auto _ : state) {
    std::string mail = "To: ops@site.test\r\nFrom: station@site.test\r\n\r\n";
    mail.reserve(mail.size() + attachment.size() / 57 * 78 + 80);
    unsigned char line[80];
    for (size_t at = 0; at < attachment.size(); at += 57) {
      const int n = int(std::min<size_t>(57, attachment.size() - at));
      const int out = EVP_EncodeBlock(line, reinterpret_cast<const unsigned char*>(
                                                attachment.data() + at), n);
      mail.append(reinterpret_cast<char*>(line), size_t(out));
      mail.append("\r\n");
    }
    size = mail.size();
    benchmark::DoNotOptimize(mail.data());
  }
  state.counters["mail_MB"] = double(size) / (1 << 20);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(attachment.size()));
}
BENCHMARK(BM_MailBuild5MB_EVP)->Unit(benchmark::kMillisecond);

constexpr const char* kUser = "station@site.test";
constexpr const char* kPassword = "bench-pw";

// One aiosmtpd for both senders, serving many sessions.
scripted_test::TPeerProcess& Server() {
  static scripted_test::TPeerProcess server(
      "smtp_mailbox.py",
      std::string("--quiet --sessions 100000 --user ") + kUser + " --password " + kPassword);
  for (int i = 0; i < 400 && server.Port() == 0 && !server.Done(); ++i) usleep(25000);
  return server;
}

// The station: the host loop ticking every 10 ms, a LAN and an SMTP
// connection to the server; the mail handed by the connection's requester.
class TMailStation {
 public:
  explicit TMailStation(uint16_t port) {
    RegisterLinksCoreClasses();
    RegisterSmtpProtocol();
    loop_ = THostLoop::Create();
    SetLinkHostLoop(loop_.get());
    ClockTick();
    root_ = TNodRoot::CreateRoot();
    root_->RunTasks();
    lan_ = static_cast<TNodNetTCPEthernet*>(
        root_->AddChild(TNodNetTCPEthernet::StaticClass(), "LAN", true));
    lan_->SetBoolean(true);
    root_->RunTasks();
    cnx_ = static_cast<TNodConnexionTCP*>(
        lan_->AddChild(TNodConnexionTCP::StaticClass(), "Mail", true));
    cnx_->Setup(false, 2, ":", lan_->FullPath(), "", kProtocolSMTP, kCnxModeCustomer);
    cnx_->SetDestIPText("127.0.0.1");
    cnx_->SetDestPort(port);
    cnx_->SetHandler({&TMailStation::Requester, this});
    cnx_->SetBoolean(true);
    loop_->SetTickHandler([this] {
      ClockTick();
      const auto t0 = Clock::now();
      root_->RunTasks();
      pass_ns_ += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
      ++passes_;
    });
    StationTexts().SetMailPassword(kPassword);
  }
  ~TMailStation() {
    loop_->SetTickHandler(nullptr);
    root_.reset();
    loop_->DrainDeferred();
    SetLinkHostLoop(nullptr);
    StationTexts().SetMailPassword("");
  }
  // Sends the mail; false when it did not go.
  bool Send(TMail* mail) {
    mail_ = mail;
    closed_ = false;
    passes_ = 0;
    pass_ns_ = 0;
    cnx_->SetStatus(1);
    loop_->RunUntil([&] { return mail->Status == kMailSent || closed_; }, 20000);
    const bool sent = mail->Status == kMailSent;
    loop_->RunUntil([&] { return closed_; }, 20000);
    return sent;
  }
  uint64_t Passes() const { return passes_; }
  double PassMicros() const { return passes_ != 0 ? pass_ns_ / 1000.0 / double(passes_) : 0; }

 private:
  static void Requester(void* data, TNodConnexion*, TNetSocket*, TSocketEventRecord& record,
                        int kind) {
    auto* self = static_cast<TMailStation*>(data);
    if (kind == kCnxEventTerminal) record.Mail = self->mail_;
    if (kind == kCnxEventClosed) self->closed_ = true;
  }
  std::unique_ptr<THostLoop> loop_;
  TNodRootPtr root_;
  TNodNetTCPEthernet* lan_ = nullptr;
  TNodConnexionTCP* cnx_ = nullptr;
  TMail* mail_ = nullptr;
  bool closed_ = false;
  uint64_t passes_ = 0;
  double pass_ns_ = 0;
};

void BM_SmtpSend1MB_Station(benchmark::State& state) {
  if (Server().Port() == 0) {
    state.SkipWithError("aiosmtpd did not start");
    return;
  }
  const std::string attachment = Attachment(1u << 20);
  TMailStation station(Server().Port());
  uint64_t passes = 0;
  double pass_us = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto mail = BuildMail(attachment);
    state.ResumeTiming();
    if (!station.Send(mail.get())) {
      state.SkipWithError("the mail was not sent");
      return;
    }
    passes += station.Passes();
    pass_us += station.PassMicros();
  }
  state.counters["passes"] = double(passes) / double(state.iterations());
  state.counters["us_per_pass"] = pass_us / double(state.iterations());
}
BENCHMARK(BM_SmtpSend1MB_Station)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SmtpSend1MB_Curl(benchmark::State& state) {
  if (Server().Port() == 0) {
    state.SkipWithError("aiosmtpd did not start");
    return;
  }
  auto mail = BuildMail(Attachment(1u << 20));
  const std::string path = "/tmp/mail_bench_" + std::to_string(getpid()) + ".eml";
  std::ofstream(path, std::ios::binary) << mail->View();
  const std::string command = "curl -s -S smtp://127.0.0.1:" + std::to_string(Server().Port()) +
                              " --mail-from " + kUser + " --mail-rcpt ops@site.test" +
                              " --user " + kUser + ":" + kPassword +
                              " --login-options AUTH=LOGIN --upload-file " + path;
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("curl failed");
      break;
    }
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_SmtpSend1MB_Curl)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- Journal events to mails through the mail agent ----------------------------

// The station's alarm road on the host loop, ticked every 10 ms (the clock
// advancing 10 ms a tick, as the station's): users, a RAM journal, the
// telegestion folder with one mail agent on one SMTP connection to the
// server.
class TAgentStation {
 public:
  TAgentStation(uint16_t port, int users, bool gather) {
    using namespace alarm_test;
    RegisterLinksCoreClasses();
    RegisterSmtpProtocol();
    RegisterAlarmTestClasses();
    RegisterMailAgents();
    SetJrnlLinks(&links_);
    KernelClock().SetSource(&clock_);
    ClockInit();
    ClockTick();
    loop_ = THostLoop::Create();
    SetLinkHostLoop(loop_.get());
    root_ = TNodRoot::CreateRoot();
    root_->RunTasks();
    auto* lan = static_cast<TNodNetTCPEthernet*>(
        root_->AddChild(TNodNetTCPEthernet::StaticClass(), "LAN", true));
    lan->SetBoolean(true);
    users_ = NodCast<TNodFolderUser>(root_->AddChild(TNodFolderUser::StaticClass(), "User", true));
    root_->AddChild(TNodAttribFolderSet::StaticClass(), "Attribute", true);
    jrnl_ = NodCast<TNodJrnl>(root_->AddChild(TNodJrnlRAM::StaticClass(), "JRNL", true));
    folder_ = NodCast<TNodFolderTelegestion>(
        root_->AddChild(TNodFolderTelegestion::StaticClass(), "Telegestion", true));
    source_ = root_->AddChild(TNodFolder::StaticClass(), "Pump", true);
    root_->AssignMissingIDs();
    auto* cnx = static_cast<TNodConnexionTCP*>(
        lan->AddChild(TNodConnexionTCP::StaticClass(), "Mail", true));
    cnx->Setup(false, 2, ":", lan->FullPath(), "", kProtocolSMTP, kCnxModeCustomer);
    cnx->SetDestIPText("127.0.0.1");
    cnx->SetDestPort(port);
    cnx->SetBoolean(true);
    loop_->SetTickHandler([this] {
      clock_.Advance(10);
      ClockTick();
      root_->RunTasks();
    });
    Run([&] { return jrnl_->Loaded(); }, 15000);
    StationTexts().SetMail(kUser);
    StationTexts().SetMailPassword(kPassword);
    agent_ = NodCast<TNodAgentTeleAlarmMail>(
        folder_->NewAgent(TNodAgentTeleAlarmMail::StaticClass()));
    agent_->ConnexionAlias()->SetTargetPath(cnx->FullPath());
    TVODRecord on;
    MakeValueBoolean(on, gather);
    agent_->SetProperty(kMailAgentPropGather, on);
    agent_->SetBoolean(true);
    for (int i = 0; i < users; ++i) {
      TNodUser* user = users_->GetOrCreateUser("U" + std::to_string(i), kUserLevelUser, false);
      user->PropertyNode(kUserPropGroupDiff)->SetText("1;");
      TAlarmTestTree::Bind(user, agent_);
      TVODRecord mode;
      MakeValueSmall(mode, 2);
      user->SetProperty(kUserPropDiffType, mode);
      user->SelectDiffArg();
      user->DiffArg(1)->PropertyNode(2)->SetText("ops@site.test");
      list_.push_back(user);
    }
  }
  ~TAgentStation() {
    loop_->SetTickHandler(nullptr);
    root_.reset();
    loop_->DrainDeferred();
    SetLinkHostLoop(nullptr);
    SetJrnlLinks(nullptr);
    KernelClock().SetSource(nullptr);
    StationTexts().SetMail("");
    StationTexts().SetMailPassword("");
  }
  // Raises events and runs until every user's cursors stand at the last
  // one; false on time-out.
  bool Deliver(int events) {
    for (int i = 0; i < events; ++i) {
      JrnlEvent ev;
      ev.StatusText = "Level " + std::to_string(++serial_);
      ev.EventType = kJrnlAppear;
      ev.Equipment = -1;
      ev.Diffuse = 1;
      JrnlSetInclude(ev.Groups, 1, true);
      jrnl_->AddEvent(source_, ev);
    }
    const int32_t last = jrnl_->LastId();
    return Run([&] {
      for (TNodUser* u : list_) {
        if (u->LastEventIdTx() < last) return false;
      }
      return true;
    }, 300000);
  }
  template <class F>
  bool Run(F done, int64_t ms) {
    return loop_->RunUntil(done, ms) == THostLoop::TRunEnd::kDone;
  }

 private:
  TManualClockSource clock_;
  journal_test::TUserGroupJrnlLinks links_{20};
  std::unique_ptr<THostLoop> loop_;
  TNodRootPtr root_;
  TNodFolderUser* users_ = nullptr;
  TNodJrnl* jrnl_ = nullptr;
  TNodFolderTelegestion* folder_ = nullptr;
  TNod* source_ = nullptr;
  TNodAgentTeleAlarmMail* agent_ = nullptr;
  std::vector<TNodUser*> list_;
  int serial_ = 0;
};

// Arguments: users, events per user's batch, gather.
void BM_EventsToMails_Agent(benchmark::State& state) {
  if (Server().Port() == 0) {
    state.SkipWithError("aiosmtpd did not start");
    return;
  }
  const int users = int(state.range(0));
  const int events = int(state.range(1));
  const bool gather = state.range(2) != 0;
  TAgentStation station(Server().Port(), users, gather);
  for (auto _ : state) {
    if (!station.Deliver(events)) {
      state.SkipWithError("the events were not all mailed");
      return;
    }
  }
  // Each user receives every event: users x events deliveries.
  const double delivered = double(users) * events * double(state.iterations());
  state.counters["events_per_s"] = benchmark::Counter(delivered, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EventsToMails_Agent)
    ->Args({1, 10, 0})
    ->Args({10, 1, 0})
    ->Args({1, 10, 1})
    ->ArgNames({"users", "events", "gather"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Ten small mails sent one after the other by curl's SMTP client.
void BM_TenMails_Curl(benchmark::State& state) {
  if (Server().Port() == 0) {
    state.SkipWithError("aiosmtpd did not start");
    return;
  }
  auto mail = TMail::Create(kUser, true, "Level 1", "ops@site.test");
  mail->AddPart(kMailPartText, "");
  mail->AppendStr("0000000001\t01/01/2026 00:00:00\t\tPump\tLevel 1\tAppearance\r\n");
  mail->Close();
  const std::string path = "/tmp/mail_bench_small_" + std::to_string(getpid()) + ".eml";
  std::ofstream(path, std::ios::binary) << mail->View();
  const std::string command = "curl -s -S smtp://127.0.0.1:" + std::to_string(Server().Port()) +
                              " --mail-from " + kUser + " --mail-rcpt ops@site.test" +
                              " --user " + kUser + ":" + kPassword +
                              " --login-options AUTH=LOGIN --upload-file " + path;
  for (auto _ : state) {
    for (int i = 0; i < 10; ++i) {
      if (std::system(command.c_str()) != 0) {
        state.SkipWithError("curl failed");
        break;
      }
    }
  }
  std::remove(path.c_str());
  state.counters["mails_per_s"] =
      benchmark::Counter(10.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TenMails_Curl)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
