#include "kernel/host/host_spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace {

// In the intermediate child: start the program and report posix_spawn's
// answer as the exit status (0 started, else the errno).
[[noreturn]] void SpawnAndExit(const std::vector<std::string>& argv, const std::string& dir) {
  setsid();
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  _exit(rc > 0 && rc < 256 ? rc : (rc == 0 ? 0 : EIO));
}

}  // namespace

bool HostSpawnDetached(const std::vector<std::string>& argv, const std::string& dir,
                       THostError* error) {
  if (argv.empty() || argv[0].empty()) return HostFailWith("posix_spawn", ENOENT, error);
  // Two steps: the program becomes a child of init (or the session's
  // reaper), and the one child we make ends at once and is reaped here.
  const pid_t child = fork();
  if (child < 0) return HostFail("fork", error);
  if (child == 0) SpawnAndExit(argv, dir);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return HostFail("waitpid", error);
  }
  if (!WIFEXITED(status)) return HostFailWith("posix_spawn", EIO, error);
  if (WEXITSTATUS(status) != 0) return HostFailWith("posix_spawn", WEXITSTATUS(status), error);
  return true;
}

std::string LocalWebAddress(uint16_t port) {
  if (port == 0) return "http://127.0.0.1/";
  return "http://127.0.0.1:" + std::to_string(port) + "/";
}

bool HostOpenBrowser(const std::string& address, THostError* error, const std::string& opener) {
  return HostSpawnDetached({opener, address}, {}, error);
}
