/*
 * Turns one console line into a reply by running it against a flash store. FlashConsoleCommand
 * prints the heading, splits the arguments with TArgs, refuses everything but AL when the image
 * does not exist, and passes the growing text to the handler for the command word. SC and CHK
 * queue erase agents and so answer OK before a sector is blank, while AC and WF change the image
 * within the call. The only state kept between calls is the registry pointer, which the commands
 * do not touch.
 */
#include "kernel/flash/flash_commands.h"

#include <vector>

#include "kernel/flash/flash_agents.h"
#include "kernel/flash/flash_store.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"

namespace {

// Not owned and never deleted here, so the installer must keep it alive until it sets another one
// or null.
TFlashConsoleRegistry* g_registry = nullptr;

constexpr std::string_view kUnknownCommand = " ? -> INFO,DIR,MAP,REN,DEL,CHK,SC,AC,WF";

std::string Id3(uint32_t id) { return IntToTextPadded(int32_t(id), 3); }

// The arguments of a store command: the words of the console line from the
// third on, numbered here from 1.
class TArgs {
 public:
  // A run of blanks counts as one separator and yields no empty word. Only the blank separates, so
  // a tab stays inside its word.
  TArgs(std::string_view text, bool hex) : hex_(hex) {
    size_t i = 0;
    while (i < text.size()) {
      while (i < text.size() && text[i] == ' ') ++i;
      const size_t start = i;
      while (i < text.size() && text[i] != ' ') ++i;
      if (i > start) words_.emplace_back(text.substr(start, i - start));
    }
  }

  size_t Count() const { return words_.size(); }
  bool Has(size_t n) const { return n >= 1 && n <= words_.size(); }
  // The word in upper case; empty when absent.
  std::string Text(size_t n) const { return Has(n) ? StrUpper(words_[n - 1]) : std::string(); }
  // A number limited to 0..65535.
  uint16_t Word(size_t n) const {
    // A missing or unreadable word gives 0, the same as a typed 0; a caller that must tell them
    // apart asks Has first, as MAP does.
    const int64_t v = Number(n);
    return uint16_t(v < 0 ? 0 : v > 65535 ? 65535 : v);
  }
  // Number returns neither a negative value nor more than 0xFFFFFFFF, so the cast loses nothing.
  uint32_t Address(size_t n) const { return uint32_t(Number(n)); }

 private:
  // Reads digits up to the first character that is none in the word's base and keeps the value so
  // far: "1E" gives 30 in hexadecimal mode but 1 in decimal mode. A leading "$" switches this one
  // word to hexadecimal; "$" alone gives 0.
  int64_t Number(size_t n) const {
    if (!Has(n)) return 0;
    std::string_view w = words_[n - 1];
    bool hex = hex_;
    if (!w.empty() && w[0] == '$') {
      hex = true;
      w.remove_prefix(1);
    }
    if (w.empty()) return 0;
    int64_t value = 0;
    for (char c : w) {
      const char u = CharUpper(c);
      int digit = -1;
      if (u >= '0' && u <= '9') digit = u - '0';
      if (hex && u >= 'A' && u <= 'F') digit = u - 'A' + 10;
      if (digit < 0) break;
      value = value * (hex ? 16 : 10) + digit;
      // Checked after each digit, so the value is below 2^32 before the next multiplication and
      // the 64-bit arithmetic cannot overflow, however long the word is.
      if (value > 0xFFFFFFFFll) return 0xFFFFFFFFll;
    }
    return value;
  }

  bool hex_;
  std::vector<std::string> words_;
};

std::string Dollar8(uint32_t value) { return "$" + IntToHex8(value); }

std::string BusyText(const TNodFlashDisk& store) {
  return "(BUSY! Agent:" + IntToText(int32_t(store.AgentCount())) + ")";
}

void Info(TNodFlashDisk& store, std::string& out) {
  const TFlashImage& image = store.Image();
  if (store.AgentCount() > 0) {
    // Only the head of the queue is described, since that is the agent the store runs; AL shows
    // the rest.
    out += BusyText(store) + " " + store.AgentAt(0)->Describe();
  } else {
    out += "(Idle)";
  }
  out += ConsoleRule();
  out += "\r\n Vendor ID    :" + IntToText(store.VendorId());
  out += "\r\n Device ID    :" + IntToText(store.DeviceId());
  out += "\r\n Base Address :" + Dollar8(0);
  out += "\r\n Sector Count :" + IntToText(image.SectorCount());
  out += "\r\n Sector Size  :" + CardinalToText(image.SectorSize());
  out += "\r\n Sector Disk  :" + IntToText(image.FileSectorCount());
  out += "\r\n Sector Free  :" + IntToText(image.FreeSectorCount());
  if (!store.LastSaveError().empty()) out += "\r\n Save Error   :" + store.LastSaveError();
  out += kConsolePrompt;
}

// Fits the name to the 33-character column: shorter names are padded, longer ones keep 30
// characters plus "...", so the columns behind stay aligned.
std::string DirName(const std::string& name) {
  std::string s = name.size() > 33 ? name.substr(0, 30) + "..." : name;
  s.resize(33, ' ');
  return s;
}

void Dir(TNodFlashDisk& store, std::string& out) {
  store.MapSectors();
  out += "(File List)";
  out += ConsoleRule();
  out += "\r\n ID   Name                               Date                  Size     Statut";
  const TNodClass& cls = TNodFlashFile::StaticClass();
  for (TNod* n = store.NextInTreeOfClass(&store, cls); n != nullptr;
       n = n->NextInTreeOfClass(&store, cls)) {
    // The walk is limited to the file node class, which is what makes the unchecked cast valid.
    const auto* file = static_cast<const TNodFlashFile*>(n);
    out += "\r\n " + Id3(file->FileId()) + "  " + DirName(file->FileName()) + "  " +
           FormatSecs(int32_t(file->Date()), 2) + "  " + IntToTextRight(int32_t(file->Size()), 8) +
           "  " + std::string(file->StateName());
  }
  out += kConsolePrompt;
}

// Takes the state from the sector's header in the image, not from the file nodes, so a valid
// sector that no file owns still shows as used.
char MapChar(const TFlashImage& image, uint32_t n, bool marked, uint16_t file_id) {
  TFlashSectorHeader h;
  if (!image.FileSectorHeader(n, h)) return '@';
  switch (h.State()) {
    case kSectorTrash: return '-';
    case kSectorValid: return marked && h.FileId == file_id ? '#' : '*';
    case kSectorInWrite: return '!';
    case kSectorErased: return '.';
    default: return '?';
  }
}

void Map(TNodFlashDisk& store, const TArgs& args, std::string& out) {
  const TFlashImage& image = store.Image();
  if (store.AgentCount() > 0) {
    out += BusyText(store);
  } else {
    out += "(@=Protected, !=InWrite, #=Target, *=Used, -=Trash, .=Virgin)";
  }
  if (store.LastEraseError()) out += "\r\n             !! Last Erase Error!!";
  out += ConsoleRule();
  // Has is needed because Word gives 0 for a missing argument; without it a plain MAP would mark
  // sectors whose header names file 0.
  const bool marked = args.Has(1);
  const uint16_t file_id = args.Word(1);
  for (uint32_t n = 0; n < image.SectorCount(); ++n) {
    if (n % 32 == 0) out += "\r\n ";
    out += MapChar(image, n, marked, file_id);
    out += ' ';
  }
  out += kConsolePrompt;
}

void Ren(TNodFlashDisk& store, const TArgs& args, std::string& out) {
  out += "(+ ID File + New Name)";
  out += ConsoleRule();
  TNodFlashFile* file = store.FileById(args.Word(1));
  if (file != nullptr) {
    // The new name is a single word in upper case: "1 new.txt" renames file 1 to NEW.TXT, and
    // words after it are ignored.
    file->RenameFile(args.Text(2));
    out += ConsoleOk();
  } else {
    out += ConsoleError("File not found");
  }
  out += kConsolePrompt;
}

void Del(TNodFlashDisk& store, const TArgs& args, std::string& out) {
  out += "(+ ID File)";
  out += ConsoleRule();
  TNodFlashFile* file = store.FileById(args.Word(1));
  if (file != nullptr) {
    // The pointer is dead after this. The file's sectors are trashed later, by the delete agent
    // its release queues.
    TNod::Free(file);
    out += ConsoleOk();
  } else {
    out += ConsoleError("File not found");
  }
  out += kConsolePrompt;
}

// Frees the first file whose check fails; false when every file checks.
bool CheckOneFile(TNodFlashDisk& store, std::string& out) {
  const TNodClass& cls = TNodFlashFile::StaticClass();
  for (TNod* n = store.NextInTreeOfClass(&store, cls); n != nullptr;
       n = n->NextInTreeOfClass(&store, cls)) {
    auto* file = static_cast<TNodFlashFile*>(n);
    const TFlashPartList parts = store.CheckFile(file->FileId());
    // Any other status leaves the file in place; of those, only kCheckOk also marks it as good.
    if (parts.Status >= 3 && parts.Status <= 8) {
      out += "\r\nID File Deleted: " + Id3(file->FileId());
      // The freed node was the walk's position, so the loop cannot step on from it. Returning true
      // makes Chk start a fresh walk.
      TNod::Free(file);
      return true;
    }
    if (parts.Status == kCheckOk) file->SetFileState(kFileOk);
  }
  return false;
}

// Decides whether a file sector may stay as it is in a store at rest. Trash needs its erase
// already queued, a valid sector needs a living file node with its id, and an erased one must
// really be blank. A sector still in write counts as unsound, because no agent is left to finish
// it.
bool SectorSound(TNodFlashDisk& store, uint16_t n, const TFlashSectorHeader& h) {
  switch (h.State()) {
    case kSectorTrash: return store.EraseQueuedFor(n);
    case kSectorValid: return store.FileById(h.FileId) != nullptr;
    case kSectorErased: return store.Image().SectorIsBlank(n);
    default: return false;
  }
}

void Chk(TNodFlashDisk& store, std::string& out) {
  out += ConsoleRule();
  // While agents work, a sector in write is normal; the check below would take it for damage and
  // queue its erase.
  if (store.StoreState() > kFlashIdle) {
    out += ConsoleError("Flash Busy");
    return;
  }
  // Files come before sectors, so the sector pass judges by the nodes that remain. The loop ends
  // because each true result means one file node fewer.
  while (CheckOneFile(store, out)) {
  }
  const TFlashImage& image = store.Image();
  TFlashSectorHeader h;
  for (uint32_t n = 0; n < image.SectorCount(); ++n) {
    if (!image.FileSectorHeader(n, h) || SectorSound(store, uint16_t(n), h)) continue;
    // The false matters: the sector may be valid or in write, and an agent made for trash only
    // would skip its erase.
    store.QueueAgent(std::make_unique<TFlashAgentClearSector>(store, uint16_t(n), false));
    out += "\r\nID Sector Deleted: " + Id3(n);
  }
  out += ConsoleOk();
  out += kConsolePrompt;
}

void Sc(TNodFlashDisk& store, const TArgs& args, std::string& out) {
  out += "(Sector Clear)";
  out += ConsoleRule();
  const uint16_t n = args.Word(1);
  uint32_t offset = 0;
  if (store.Image().SectorAddress(n, offset) && n < store.Image().FileSectorCount()) {
    out += "\r\n Sector Address:" + Dollar8(offset);
    // OK here means the erase is queued; the sector turns blank in a later scheduler pass.
    store.QueueAgent(std::make_unique<TFlashAgentClearSector>(store, n, false));
    out += ConsoleOk();
  } else {
    out += ConsoleError("Sector Not Found");
  }
}

void Ac(TNodFlashDisk& store, std::string& out) {
  out += "(All Sector Clear)";
  out += ConsoleRule();
  // Works at once, without an agent, and leaves the file nodes alone, so the store still finds the
  // files by name.
  out += store.Image().EraseAll() ? ConsoleOk() : ConsoleError("All Clear");
}

void Wf(TNodFlashDisk& store, const TArgs& args, std::string& out) {
  out += "(Write Value)";
  out += ConsoleRule();
  std::vector<uint8_t> bytes;
  // Word 1 is the address, so the data start at word 2. Words past the 255th byte are dropped
  // without a message.
  for (size_t i = 2; i <= args.Count() && bytes.size() < 255; ++i) {
    const uint16_t v = args.Word(i);
    bytes.push_back(uint8_t(v > 255 ? 255 : v));
  }
  if (bytes.empty()) {
    out += ConsoleError(" -> D WF $Add xx xx xx .. xx");
    return;
  }
  const uint32_t address = args.Address(1);
  const uint32_t size = store.Image().Size();
  // The order matters: the first test keeps size - address from wrapping around. With an image of
  // $200000 bytes, address $1FFFFF leaves room for one byte, and address $200000 passes the first
  // test but leaves room for none.
  if (address > size || bytes.size() > size - address) {
    out += ConsoleError("Write Address");
    return;
  }
  // The bytes come from the console, not from a place of the image.
  out += "\r\n Source     :" + Dollar8(0);
  out += "\r\n Destination:" + Dollar8(address);
  store.Image().Program(bytes.data(), address, uint32_t(bytes.size()));
  out += ConsoleOk();
}

// Reads only the queue, so it can answer without an image. Numbers shown start at 1, while AgentAt
// counts from 0.
void Al(TNodFlashDisk& store, std::string& out) {
  out += "(Agent List)";
  out += ConsoleRule();
  for (size_t i = 0; i < store.AgentCount(); ++i) {
    out += "\r\n " + Id3(uint32_t(i + 1)) + "  " + store.AgentAt(i)->Describe();
  }
}

}  // namespace

// Returning the previous registry lets the caller put it back later. Stores registered with the
// old one are not carried over to the new one.
TFlashConsoleRegistry* SetFlashConsoleRegistry(TFlashConsoleRegistry* registry) {
  TFlashConsoleRegistry* previous = g_registry;
  g_registry = registry;
  return previous;
}

TFlashConsoleRegistry* FlashConsoleRegistry() { return g_registry; }

std::string ConsoleRule() { return "\r\n " + std::string(78, '-'); }

// The blank also ends the \x06 escape; a hexadecimal digit directly behind it would be read as
// part of the number. The prompt is included, so a handler that appends kConsolePrompt as well
// prints two.
std::string ConsoleOk() { return "\r\n\x06 OK" + std::string(kConsolePrompt); }

std::string ConsoleError(std::string_view text) {
  return "\r\n\x15### ERROR " + std::string(text) + std::string(kConsolePrompt);
}

TFlashConsoleReply FlashConsoleCommand(TNodFlashDisk& store, std::string_view command,
                                       std::string_view args, bool hex) {
  TFlashConsoleReply reply;
  std::string name = store.ConsoleName().substr(0, 22);
  // The heading repeats the command as typed, while the match below uses the upper-case copy:
  // "info" runs INFO and is echoed as "info".
  reply.Printed = "\r\n " + name + " > " + std::string(command) + " ";
  std::string& out = reply.Printed;
  const TArgs a(args, hex);
  const std::string word = StrUpper(command);
  // Tested before the word is matched, so without an image even an unknown command gets this
  // message.
  if (!store.Image().Exists() && word != "AL") {
    reply.Ok = false;
    reply.Message = " Flash Stopped";
    return reply;
  }
  if (word == "INFO") {
    Info(store, out);
  } else if (word == "DIR") {
    Dir(store, out);
  } else if (word == "MAP") {
    Map(store, a, out);
  } else if (word == "REN") {
    Ren(store, a, out);
  } else if (word == "DEL") {
    Del(store, a, out);
  } else if (word == "CHK") {
    Chk(store, out);
  } else if (word == "SC") {
    Sc(store, a, out);
  } else if (word == "AC") {
    Ac(store, out);
  } else if (word == "WF") {
    Wf(store, a, out);
  } else if (word == "AL") {
    Al(store, out);
  } else {
    reply.Ok = false;
    reply.Message = std::string(kUnknownCommand);
  }
  return reply;
}
