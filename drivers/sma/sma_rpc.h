// The texts of the SMA RPC interface: what the station posts to a device
// manager ("RPC=" and one JSON object) and what it reads from the answers.
//
// Answers are read with a real JSON reader, bounded in depth and size: a
// member is taken by its name at its place in the document, never found by
// searching the text (where "totalDevicesReturned" would pass for
// "devices").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The procedure of a request kind (kSmaGetDevices ...); empty for others.
std::string_view SmaProcName(uint8_t kind);
// MD5 (RFC 1321) of the password as 32 lower-case hexadecimal digits.
std::string SmaPasswordDigest(std::string_view password);
// "RPC=" and the request object, without blanks: version, proc, id, format,
// the digest for GetParameter and SetParameter, then params (a member text
// '"params":{...}', left out when empty).
std::string SmaRpcBody(uint8_t kind, std::string_view password, std::string_view params);
// '"params":{"devices":[{"key":K,"channels":[names]}]}'.
std::string SmaReadParams(std::string_view key, const std::vector<std::string>& names);

struct TSmaWrite {
  std::string Meta;
  std::string Value;
};
// One device entry per parameter, each with its one channel {meta, value}.
std::string SmaWriteParams(std::string_view key, const std::vector<TSmaWrite>& writes);

// A device of a GetDevices answer, with the devices below it.
struct TSmaDeviceEntry {
  std::string Key;
  std::string Name;
  std::vector<TSmaDeviceEntry> Children;
};
// The device tree of result.devices; false when the answer is no JSON
// object with a result.
bool SmaReadDevices(std::string_view body, std::vector<TSmaDeviceEntry>& devices);

// A channel object of a process-data or parameter answer. Texts are the
// values as the device wrote them (numbers as written, strings decoded);
// a member that did not come is flagged absent.
struct TSmaChannel {
  std::string Meta;
  std::string Name, Value, Unit, Min, Max, Options;
  bool HasName = false, HasValue = false, HasUnit = false, HasMin = false, HasMax = false;
};
// Whether the text is a JSON object with a "result" member.
bool SmaHasResult(std::string_view body);
// The channels of every entry of result.devices whose key is the device's.
// False when the answer's shape is wrong, when an entry of the key has no
// channel array, or when the key never occurs.
bool SmaReadChannels(std::string_view body, std::string_view key,
                     std::vector<TSmaChannel>& channels);
