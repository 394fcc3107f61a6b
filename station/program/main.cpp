// brixy-data-pc: the station program.
//
//   brixy-data-pc [--dir DIR] [--yes | --no | --save-on-exit]
//
// The station keeps its files under DIR (default: the program's directory):
// "param/" with the flash image "brixy-Data-PC.Flash" and the window INI
// file "brixy-Data-PC.INI". It runs until it is closed: SIGINT or SIGTERM
// start the close questions, asked on the terminal when there is one, else
// answered by the policy flag; with neither a terminal nor a flag a stop
// signal quits and saves. With a desktop (DISPLAY set and the program built
// with its desktop windows) the station shows its main window and asks its
// questions in boxes, unless a policy flag answers them.
//
// One program per station directory: a second one started on the same
// directory refuses to run (the lock "param/brixy-Data-PC.lock").
//
// Exit status: 0 a clean stop; 1 the station could not start (the
// directory is in use, no event loop...); 2 a wrong argument; 3 it stopped
// but its last save failed (the structure file or the flash image).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "kernel/flash/board_host.h"
#include "kernel/host/host_files.h"
#include "kernel/host/host_lock.h"
#include "kernel/host/host_loop.h"
#include "kernel/host/host_questions.h"
#include "kernel/host/host_spawn.h"
#include "kernel/host/linux/host_signals.h"
#include "kernel/lib/encodings.h"
#include "station/desktop_station.h"
#include "station/kernel_start.h"
#include "station/main_window.h"
#include "station/station_tree.h"
#include "station/subsystems.h"
#include "links/core/link_runtime.h"
#include "kernel/host/linux/desktop_module.h"

namespace {

struct TOptions {
  std::string Dir;
  TQuestionPolicy Policy = TQuestionPolicy::kNone;
};

void Usage(FILE* out) {
  std::fputs(
      "usage: brixy-data-pc [--dir DIR] [--yes | --no | --save-on-exit]\n"
      "  --dir DIR        the station directory (default: the program's directory)\n"
      "  --yes            answer every question yes (a stop quits and saves)\n"
      "  --no             answer every question no\n"
      "  --save-on-exit   a stop quits and saves the structure file\n",
      out);
}

// 0: go on; otherwise the exit status.
int ParseOptions(int argc, char** argv, TOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return -1;
    }
    if (arg == "--dir" && i + 1 < argc) {
      options.Dir = argv[++i];
    } else if (arg.substr(0, 6) == "--dir=") {
      options.Dir = std::string(arg.substr(6));
    } else if (!QuestionPolicyFromFlag(arg, options.Policy)) {
      std::fprintf(stderr, "brixy-data-pc: unknown argument %s\n", argv[i]);
      Usage(stderr);
      return 2;
    }
  }
  if (!options.Dir.empty() && options.Dir.front() != '/') {
    options.Dir = HostGetCwd() + "/" + options.Dir;
  }
  return 0;
}

class TProgramHost final : public TMainWindowHost {
 public:
  TProgramHost(THostLoop& loop, THostQuestions& questions) : loop_(loop), questions_(questions) {}

  bool Ask(const TQuestion& question) override { return questions_.Ask(question); }
  void ShowError(std::string_view caption, std::string_view text) override {
    std::fprintf(stderr, "%s: %s\n", StrAnsiToUtf8(caption).c_str(), StrAnsiToUtf8(text).c_str());
  }
  void EndApplication() override { loop_.Stop(); }
  bool OpenBrowser(const std::string& address) override { return HostOpenBrowser(address); }
  void Report(std::string_view line) override {
    std::fprintf(stderr, "brixy-data-pc: %s\n", StrAnsiToUtf8(line).c_str());
  }

 private:
  THostLoop& loop_;
  THostQuestions& questions_;
};

}  // namespace

int main(int argc, char** argv) {
  TOptions options;
  if (const int status = ParseOptions(argc, argv, options); status != 0) {
    return status < 0 ? 0 : status;
  }
  std::printf("%s\n", GetProductVersionText().c_str());

  THostError error;
  std::unique_ptr<THostLoop> loop = THostLoop::Create(&error);
  if (!loop) {
    std::fprintf(stderr, "brixy-data-pc: no event loop: %s\n", error.Text().c_str());
    return 1;
  }
  if (const std::string fault = RegisterStationClasses(); !fault.empty()) {
    std::fprintf(stderr, "brixy-data-pc: subsystems out of order: %s\n", fault.c_str());
    return 1;
  }
  SetLinkHostLoop(loop.get());
  THardPtr<THard_RB417> hard = KernelStart<THard_RB417>(options.Dir);
  // Two programs on one directory would overwrite each other's saves.
  std::string holder;
  std::unique_ptr<THostDirLock> lock;
  if (HostForceDirs(hard->GetParamDir(), &error)) {
    lock = THostDirLock::Acquire(hard->GetParamDir() + "brixy-Data-PC.lock", &holder, &error);
  }
  if (!lock) {
    if (error.Errno == EROFS || error.Errno == EACCES || error.Errno == EPERM) {
      // Nothing could be saved there: said before anything runs.
      std::fprintf(stderr,
                   "brixy-data-pc: the station directory %s is read-only (%s): the station "
                   "cannot keep its files there\n",
                   hard->GetExeDir().c_str(), error.Text().c_str());
    } else if (error.Errno == EWOULDBLOCK) {
      std::fprintf(stderr,
                   "brixy-data-pc: the station directory %s is in use by another "
                   "brixy-data-pc%s; stop that one first\n",
                   hard->GetExeDir().c_str(),
                   holder.empty() ? "" : (" (process " + holder + ")").c_str());
    } else {
      std::fprintf(stderr, "brixy-data-pc: the station directory %s cannot be locked: %s\n",
                   hard->GetExeDir().c_str(), error.Text().c_str());
    }
    hard.reset();
    SetLinkHostLoop(nullptr);
    return 1;
  }
  // Whole-file writes a kill cut short (the INI file's) left their
  // temporaries; the lock says no other program is writing here.
  HostRemoveStaleTemporaries(hard->GetParamDir());
  std::printf("station directory: %s\n", hard->GetExeDir().c_str());
  std::printf("flash image:       %sbrixy-Data-PC.Flash\n", hard->GetParamDir().c_str());
  std::fflush(stdout);

  // Without a terminal and without a flag, a stop signal is the only way to
  // close: it quits and keeps the work.
  std::unique_ptr<THostQuestions> questions = THostQuestions::Create(*loop, options.Policy);
  if (options.Policy == TQuestionPolicy::kNone && !questions->HasTerminal()) {
    questions.reset();
    questions = THostQuestions::Create(*loop, TQuestionPolicy::kSaveOnExit);
  }

  std::unique_ptr<TDesktop> desktop = LoadDesktop(*loop);
  int status = 0;
  {
    std::unique_ptr<TDesktopStation> desktop_host;
    if (desktop) desktop_host = std::make_unique<TDesktopStation>(*desktop, *loop, options.Policy);
    TProgramHost terminal_host(*loop, *questions);
    TMainWindowHost& host = desktop_host ? static_cast<TMainWindowHost&>(*desktop_host)
                                         : static_cast<TMainWindowHost&>(terminal_host);
    TMainFiche window(host);
    // Link events an operator must see (a server that cannot listen).
    SetLinkReportHook([&host](std::string_view line) { host.Report(line); });
    loop->SetFaultHandler([&window](std::exception_ptr e) { window.AppException(e); });
    std::unique_ptr<THostSignals> signals =
        THostSignals::Create(*loop, [&window](int) { window.Close(); }, &error);
    if (!signals) {
      std::fprintf(stderr, "brixy-data-pc: no stop signals: %s\n", error.Text().c_str());
      status = 1;
    } else {
      window.FormCreate();
      window.FormShow();
      if (desktop_host) desktop_host->Attach(window);
      if (desktop_host) std::printf("desktop:           %s\n", std::getenv("DISPLAY"));
      std::fflush(stdout);
      // The web address is printed once its port is held; until then each
      // new reason why it cannot be is.
      std::string web_line;
      bool web_listening = false;
      loop->SetTickHandler([&window, &desktop, &web_line, &web_listening] {
        window.DoTimer();
        if (desktop) desktop->Pump();
        if (web_listening) return;
        if (std::string line = window.WebAddressLine(); !line.empty() && line != web_line) {
          std::printf("web interface:     %s\n", line.c_str());
          std::fflush(stdout);
          web_listening = line == window.WebAddress();
          web_line = std::move(line);
        }
      });
      loop->Run();
      loop->SetTickHandler(nullptr);
      window.Terminate();
      // A stop that could not keep everything is not a clean stop.
      if (window.LastSaveFailed()) {
        std::fprintf(stderr, "brixy-data-pc: stopped, but the last save failed\n");
        status = 3;
      }
    }
    loop->SetFaultHandler(nullptr);
    SetLinkReportHook(nullptr);
  }
  desktop.reset();
  questions.reset();
  loop->DrainDeferred();
  LinkDrainDeferred();
  SetLinkHostLoop(nullptr);
  hard.reset();
  std::printf("stopped\n");
  return status;
}
