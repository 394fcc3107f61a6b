// Requests to the VidUZ server from a peer: each input line is framed as a
// request and handed to an answering socket (logged in as an administrator
// first, so that every command of the table is reached), then the raw input
// itself arrives as bytes. Whatever comes, the server answers within its
// bounds, and a socket that gives up is opened again.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/viduz_fuzz_station.h"
#include "kernel/lib/buffer.h"
#include "remote/viduz/viduz_frame.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"

namespace {

using viduz_fuzz::Check;

struct TStation : viduz_fuzz::TFuzzStation {
  TStation() {
    auto* users =
        NodCast<TNodFolderUser>(root->AddChild(TNodFolderUser::StaticClass(), "User", true));
    TNodUser* admin = users->GetOrCreateUser("fz", kUserLevelAdministrator, false);
    admin->SetPassword("fz-Pw1");
    Pass();
  }
  void Request(std::string_view payload) {
    viduz_test::TVidUZTestCv* cv = Channel();
    if (cv == nullptr) return;
    TBuffer b;
    b.SetStr(payload);
    TVidUZFraming f;
    f.WakeUp = true;
    VidUZFrameLine(b, f);
    cv->Feed(b.View());
    Pass();
    Check(cv->sent.size() < 4u * 1024 * 1024);
    cv->sent.clear();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  static TStation station;
  station.Request("ACCES\tfz:fz-Pw1");
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= input.size()) {
    size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    std::string line(input.substr(start, end - start));
    for (char& c : line) {
      if (c == '|') c = '\t';
    }
    if (!line.empty()) station.Request(line);
    start = end + 1;
  }
  if (viduz_test::TVidUZTestCv* cv = station.Channel()) {
    cv->Feed(input);
    station.Pass();
    cv->sent.clear();
  }
  return 0;
}
