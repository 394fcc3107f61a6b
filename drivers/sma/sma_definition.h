// The device-definition file "SMA.VPF": for each device type, its display
// name, its picture and the names of its process-data channels and its
// parameters. A text of LF lines (CR ignored), blanks trimmed, ";" comments;
// sections "[DEVICE]" (lines "ID|type", "Name|text", "ImageBig|address"),
// "[CHANNEL]" ("name|type") and "[PARAMETER]" ("name|type|R", R: read-only);
// section names in any letter case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class TSmaPointType : uint8_t { Digital, Analog, String };

struct TSmaPointDef {
  std::string Name;
  TSmaPointType Type = TSmaPointType::String;
  bool ReadOnly = false;
};

struct TSmaDefinition {
  std::string Name;
  std::string ImageBig;
  std::vector<TSmaPointDef> Channels;
  std::vector<TSmaPointDef> Parameters;
};

// The block of the device type (the part of the device key before ":");
// false when the file has none. The first block whose ID matches applies;
// the reading ends at the next "[DEVICE]" after it.
bool SmaReadDefinition(std::string_view text, std::string_view device_type, TSmaDefinition& out);
