/*
 * Builds the request texts of the SMA RPC interface and turns the JSON answers into device trees
 * and channel lists. A request takes two steps: SmaReadParams or SmaWriteParams makes the params
 * member, and SmaRpcBody places it unchanged in the request object. An answer is parsed whole,
 * then ResultDevices leads to the device array that the list and channel readers walk. No state is
 * kept between calls, and each reader clears its output list first.
 */
#include "drivers/sma/sma_rpc.h"

#include <algorithm>

#include "drivers/sma/sma_ids.h"
#include "kernel/lib/crypto.h"
#include "kernel/lib/encodings.h"
#include "kernel/lib/json_reader.h"

namespace {

// Escaping and quoting go together here, so a name such as a"b becomes "a\"b" and cannot end its
// string early.
std::string Quoted(std::string_view text) {
  return "\"" + StrEscapeJson(text) + "\"";
}

// A scalar as text: strings decoded, numbers as written, true/false as
// words, null empty. Arrays and objects are no value.
bool ScalarText(const TJsonValue& v, std::string& out) {
  // On false the output is left as it was. A null succeeds with empty text, which lets ReadChannel
  // tell a null member (flag set, text empty) from one that did not come (flag clear).
  switch (v.Type()) {
    case TJsonType::String:
    case TJsonType::Number:
      out = v.Text().substr(0, kSmaTextMax);
      return true;
    case TJsonType::True: out = "true"; return true;
    case TJsonType::False: out = "false"; return true;
    case TJsonType::Null: out.clear(); return true;
    default: return false;
  }
}

// The result points into the document and is valid only as long as the document lives.
const TJsonValue* ResultDevices(const TJsonValue& doc) {
  const TJsonValue* result = doc.Find("result");
  if (result == nullptr || !result->IsObject()) return nullptr;
  const TJsonValue* devices = result->Find("devices");
  return devices != nullptr && devices->IsArray() ? devices : nullptr;
}

void ReadDeviceList(const TJsonValue& list, std::vector<TSmaDeviceEntry>& out, int depth) {
  // The top list is depth 0, so nine levels are read; anything deeper is left out without failing
  // the answer.
  if (depth > 8) return;  // device managers nest two or three levels
  for (const TJsonValue& item : list.Items()) {
    if (!item.IsObject()) continue;
    TSmaDeviceEntry entry;
    const TJsonValue* key = item.Find("key");
    // An entry without a usable key is skipped together with the devices below it.
    if (key == nullptr || !ScalarText(*key, entry.Key) || entry.Key.empty()) continue;
    // Keys are kept without blanks, as the station stores them.
    std::erase(entry.Key, ' ');
    // Taking the smaller size means resize can only shorten. A plain resize to the limit would pad
    // short keys with zero characters, and they would no longer compare equal.
    entry.Key.resize(std::min(entry.Key.size(), kSmaKeyMax));
    if (const TJsonValue* name = item.Find("name")) ScalarText(*name, entry.Name);
    entry.Name.resize(std::min(entry.Name.size(), kSmaKeyMax));
    if (const TJsonValue* children = item.Find("children"); children && children->IsArray())
      ReadDeviceList(*children, entry.Children, depth + 1);
    out.push_back(std::move(entry));
  }
}

bool ReadChannel(const TJsonValue& object, TSmaChannel& c) {
  if (!object.IsObject()) return false;
  // Members may come in any order and unknown ones are ignored. An array or object where a scalar
  // belongs only leaves its flag clear; the channel fails only when it is no object at all.
  for (const auto& [name, value] : object.Members()) {
    if (name == "meta") {
      ScalarText(value, c.Meta);
    } else if (name == "name") {
      c.HasName = ScalarText(value, c.Name);
    } else if (name == "value") {
      c.HasValue = ScalarText(value, c.Value);
    } else if (name == "unit") {
      c.HasUnit = ScalarText(value, c.Unit);
    } else if (name == "min") {
      c.HasMin = ScalarText(value, c.Min);
    } else if (name == "max") {
      c.HasMax = ScalarText(value, c.Max);
    } else if (name == "options" && value.IsArray()) {
      c.Options.clear();
      // The options become one text with bars between them, the form the parameter grid splits
      // again: ["DE","FR"] gives "DE|FR". Entries that are not strings are skipped.
      for (const TJsonValue& option : value.Items()) {
        if (!option.IsString()) continue;
        if (!c.Options.empty()) c.Options += '|';
        c.Options += option.Text();
      }
      c.Options.resize(std::min(c.Options.size(), kSmaTextMax));
    }
  }
  return true;
}

}  // namespace

std::string_view SmaProcName(uint8_t kind) {
  switch (kind) {
    case kSmaGetDevices: return "GetDevices";
    case kSmaGetProcessData: return "GetProcessData";
    case kSmaGetParameter: return "GetParameter";
    case kSmaSetParameter: return "SetParameter";
    default: return {};
  }
}

std::string SmaPasswordDigest(std::string_view password) {
  static constexpr char kHex[] = "0123456789abcdef";
  const std::string digest = Md5Str(password);
  std::string out;
  // The bytes must be unsigned: 0xd4 gives the indexes 13 and 4, so "d4", whereas a negative char
  // would index outside the table.
  for (unsigned char c : digest) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

std::string SmaRpcBody(uint8_t kind, std::string_view password, std::string_view params) {
  std::string body = "RPC={\"version\":\"1.0\",\"proc\":" + Quoted(SmaProcName(kind)) +
                     ",\"id\":\"1\",\"format\":\"JSON\"";
  // Only the parameter procedures carry the digest; for the others the password argument has no
  // effect.
  if (kind == kSmaGetParameter || kind == kSmaSetParameter)
    body += ",\"passwd\":" + Quoted(SmaPasswordDigest(password));
  if (!params.empty()) {
    body += ',';
    body += params;
  }
  body += '}';
  return body;
}

std::string SmaReadParams(std::string_view key, const std::vector<std::string>& names) {
  std::string text = "\"params\":{\"devices\":[{\"key\":" + Quoted(key) + ",\"channels\":[";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += ',';
    text += Quoted(names[i]);
  }
  return text + "]}]}";
}

std::string SmaWriteParams(std::string_view key, const std::vector<TSmaWrite>& writes) {
  std::string text = "\"params\":{\"devices\":[";
  for (size_t i = 0; i < writes.size(); ++i) {
    // Closes the previous entry's channel array and object before the next one opens. The last
    // entry is closed by the first "]}" of the return line, whose second "]}" ends the device list
    // and params.
    if (i > 0) text += "]},";
    text += "{\"key\":" + Quoted(key) + ",\"channels\":[{\"meta\":" + Quoted(writes[i].Meta) +
            ",\"value\":" + Quoted(writes[i].Value) + "}";
  }
  return text + "]}]}";
}

bool SmaReadDevices(std::string_view body, std::vector<TSmaDeviceEntry>& devices) {
  devices.clear();
  TJsonValue doc;
  if (!ParseJson(body, doc) || doc.Find("result") == nullptr) return false;
  // A result without a device array still counts as an answer and gives an empty list.
  if (const TJsonValue* list = ResultDevices(doc)) ReadDeviceList(*list, devices, 0);
  return true;
}

bool SmaHasResult(std::string_view body) {
  TJsonValue doc;
  return ParseJson(body, doc) && doc.Find("result") != nullptr;
}

bool SmaReadChannels(std::string_view body, std::string_view key,
                     std::vector<TSmaChannel>& channels) {
  channels.clear();
  TJsonValue doc;
  if (!ParseJson(body, doc)) return false;
  const TJsonValue* devices = ResultDevices(doc);
  if (devices == nullptr) return false;
  bool found = false;
  for (const TJsonValue& entry : devices->Items()) {
    const TJsonValue* k = entry.Find("key");
    // There is no break after a match, as a key may occur several times (SmaWriteParams itself
    // sends one entry per value) and the channels of all its entries are gathered.
    if (k == nullptr || !k->IsString() || k->Text() != key) continue;
    const TJsonValue* list = entry.Find("channels");
    if (list == nullptr || !list->IsArray()) return false;
    for (const TJsonValue& object : list->Items()) {
      TSmaChannel c;
      // One bad channel fails the whole answer. Channels read before it remain in the list, so the
      // list counts only when the function returns true.
      if (!ReadChannel(object, c)) return false;
      channels.push_back(std::move(c));
    }
    found = true;
  }
  return found;
}
