/*
 * Joins two tables keyed by protocol number: fixed rows of names and session class names, and an
 * array of slots that drivers fill through registration. A class can be registered only for a
 * number that has a row, while instances are made from the slots alone, so a number with a name
 * can still have no driver. TMessagerie's own class stands for an empty slot, and the tests for a
 * driver compare class addresses with it. The slots are shared by all callers without a lock, and
 * what the lookups and choice lists give depends on what has been registered by then.
 */
#include "links/core/protocol_registry.h"

#include <algorithm>

#include <array>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"

namespace {

struct TProtocolRow {
  uint8_t Number;
  std::string_view Name;  // empty: the dictionary text below
  uint32_t NameText;
  std::string_view SessionClass;
};

// Numbers without a row (4, 19..22, 27, 30, 32, 44..54, 56 and up) have no
// driver.
constexpr TProtocolRow kRows[] = {
    {1, "TELNET", 0, "TSocketMonitor"},
    {2, "VIDUZ", 0, "TSocketVidUZ"},
    {3, "VOP", 0, "TSocketVOP"},
    {5, "Script Driver", 0, "TSocketScriptDriver"},
    {6, "Dolmec", 0, "TSocketDolmec"},
    {7, "Terminal", 0, "TSocketTerminal"},
    {8, "HTTP", 0, "TSocketHTTP"},
    {9, "SMTP", 0, "TSocketSMTP"},
    {10, "FTP", 0, "TSocketFTP"},
    {11, "FTPData", 0, "TSocketFTPData"},
    {12, "DNS", 0, "TSocketDNS"},
    {13, "CnxToCnx", 0, "TSocketCnxToCnx"},
    {14, "Selvo", 0, "TSocketSelvo"},
    {15, "MODBUS Master", 0, "TSocketModBUS"},
    {16, "MODBUS Slave", 0, "TSocketModBUS"},
    {17, "MODBUS-TCP Master", 0, "TSocketModBUS"},
    {18, "MODBUS-TCP Slave", 0, "TSocketModBUS"},
    {23, "ESPA", 0, "TSocketESPA"},
    {24, "", kTextTextPrinter, "TSocketTextPrinter"},
    {25, "TAP", 0, "TSocketTAP"},
    {26, "EMI/UCP", 0, "TSocketEMI_UCP"},
    {28, "HTTP Customer", 0, "TSocketHTTPCustomer"},
    {29, "VIDUZ+", 0, "TSocketVidUZ"},
    {31, "M-Bus", 0, "TSocketMBus"},
    {33, "Tele-Info Client", 0, "TSocketEuridisTeleInfo"},
    {34, "EURIDIS", 0, "TSocketEuridisBUS"},
    {35, "SNMP", 0, "TSocketSNMP"},
    {36, "", kTextEnOcean, "TSocketEnOcean"},
    {37, "VGP_IP", 0, "TSocketVGP"},
    {38, "MODBUS Master Sarnix", 0, "TSocketModBUS"},
    {39, "PME-PMI", 0, "TSocketPmePmi"},
    {40, "SIA", 0, "TSocketSIA"},
    {41, "IEC 60870-5-104", 0, "TSocketIEC104"},
    {42, "MODBUS Master De Dietrich", 0, "TSocketModBUS"},
    {43, "IEC 60870-5-102", 0, "TSocketIEC102"},
    {55, "HTTP - Multitech MTR Series", 0, "TSocketHTTPMultitech"},
};

// Searches row by row and gives nullptr for a number without one. The number is compared as
// int32_t, so 257 is not taken for row 1.
const TProtocolRow* RowOf(int32_t number) {
  for (const TProtocolRow& row : kRows) {
    if (row.Number == number) return &row;
  }
  return nullptr;
}

// The function-local static is built at its first use, so a class entered during another file's
// start-up finds the array ready, with null slots. The extra element makes 55 itself a valid
// index.
std::array<const TMessagerieClass*, kProtocolTableMax + 1>& Drivers() {
  static std::array<const TMessagerieClass*, kProtocolTableMax + 1> drivers{};
  return drivers;
}

}  // namespace

const TMessagerieClass& ProtocolClass(int32_t number) {
  if (number < 0 || number > kProtocolTableMax) return TMessagerie::StaticClass();
  const TMessagerieClass* cls = Drivers()[static_cast<size_t>(number)];
  return cls != nullptr ? *cls : TMessagerie::StaticClass();
}

bool ProtocolHasDriver(int32_t number) {
  return &ProtocolClass(number) != &TMessagerie::StaticClass();
}

namespace {

constexpr int32_t kProtocolChoiceMax = 56;

void AddChoice(std::string& text, int32_t value, std::string_view name, bool current) {
  if (current) text += '#';
  text += std::to_string(value);
  text += '=';
  text += name;
  text += '|';
}

}  // namespace

std::string ProtocolChoices(TProtocolSet allowed, int32_t current) {
  constexpr TProtocolSet kNever = (TProtocolSet{1} << kProtocolFTPData) | (TProtocolSet{1} << 48) |
                                  (TProtocolSet{1} << 49) | (TProtocolSet{1} << 50) |
                                  (TProtocolSet{1} << 51) | (TProtocolSet{1} << 52) |
                                  (TProtocolSet{1} << 54) | (TProtocolSet{1} << 56);
  // An empty set means all numbers, and this is tested before the hidden ones are removed. A set
  // holding only 11 is not empty here, becomes 0 on the next line and gives an empty list, not the
  // full one.
  if (allowed == 0) allowed = ~TProtocolSet{0};
  allowed &= ~kNever;
  current = std::clamp(current, 0, kProtocolChoiceMax);
  std::string text;
  for (int32_t n = 0; n <= kProtocolChoiceMax; ++n) {
    if ((allowed >> n & 1) == 0 || !ProtocolHasDriver(n)) continue;
    const std::string name = ProtocolName(n);
    if (StrSameText(name, "...")) continue;
    AddChoice(text, n, name, n == current);
  }
  return text;
}

std::string MasterSlaveChoices(int32_t current) {
  current = std::clamp(current, 0, 2);
  std::string text;
  for (int32_t mode = 0; mode <= 2; ++mode) AddChoice(text, mode, ProtocolModeText(mode), mode == current);
  return text;
}

std::string ProtocolName(int32_t number) {
  const TProtocolRow* row = RowOf(number);
  if (row == nullptr) return "...";
  std::string name(row->NameText != 0 ? GetLangText(row->NameText) : row->Name);
  // Only a dictionary text can be cut here: the names written in the rows are all shorter.
  if (name.size() > 31) name.resize(31);
  return name;
}

std::string_view ProtocolSessionClassName(int32_t number) {
  const TProtocolRow* row = RowOf(number);
  return row != nullptr ? row->SessionClass : "TNetSocket";
}

bool RegisterProtocolClass(const TMessagerieClass& cls) {
  TProtocolDescriptor d;
  cls.GetDescriptor(d);
  // The row check also bounds the index below, as the highest row is 55, the last slot.
  if (RowOf(d.Number) == nullptr) return false;
  const TMessagerieClass*& slot = Drivers()[d.Number];
  // The first class keeps the number; entering the same class again succeeds and changes nothing.
  if (slot != nullptr && slot != &cls) return false;
  slot = &cls;
  return true;
}

void UnregisterProtocolClass(int32_t number) {
  if (number >= 0 && number <= kProtocolTableMax) Drivers()[static_cast<size_t>(number)] = nullptr;
}

TMessagerie* CreateMessagerie(const TCnxRequest& record, TCv* channel) {
  if (channel == nullptr) return nullptr;
  const TMessagerieClass& cls = ProtocolClass(record.ProtocolNumber);
  // A number out of range or with an empty slot ends here, before Create.
  if (&cls == &TMessagerie::StaticClass()) return nullptr;
  return TMessagerie::Create(cls, record, channel);
}
