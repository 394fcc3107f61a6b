// The share exchange's messages: what a domain posts to a peer, how the
// peer's service reads the call, and how the caller reads the answer.
//
// Every message is a sequence of VEP records whose data are Base64. A
// request starts with one "VID" record: ID "ID1", ST the compact time, "|",
// the domain name and "|", ARG the caller's scrambled birth text in
// hexadecimal (it carries the domain code), data the caller's software
// header. Section records follow: CMD 13 "BSSch" (structures), 14 "BSData"
// (data) or 15 "BSDSyn" (synchronisation), ARG the section name and "|".
// The answer returns the "VID" with ST "1|" and the answering station's
// software header, then any synchronisation answer.
//
// Readers are bounded: a body above kBSMaxBody is not read, at most 256
// records, sections cut to kBSMaxSection.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/codes/birth_record.h"

inline constexpr size_t kBSMaxBody = 1u << 20;
inline constexpr size_t kBSMaxSection = 512u * 1024;

inline constexpr uint8_t kBSCmdVID = 2;
inline constexpr uint8_t kBSCmdSchema = 13;
inline constexpr uint8_t kBSCmdData = 14;
inline constexpr uint8_t kBSCmdSync = 15;

// Broadcast kinds.
enum : uint8_t {
  kBSKindNone = 0,
  kBSKindStructures = 1,
  kBSKindAllData = 2,
  kBSKindKeys = 3,
  kBSKindSync = 4,
  kBSKindWatchdog = 5,
};

inline constexpr std::string_view kBSSectionStations = "BSUTL";
inline constexpr std::string_view kBSSectionKeys = "BSEKey";
// The definitions of the attribute groups, zones, classes and equipment, in
// the order a structure broadcast sends them.
inline constexpr std::string_view kBSSectionGroups = "BSGroups";
inline constexpr std::string_view kBSSectionZones = "BSZones";
inline constexpr std::string_view kBSSectionClasses = "BSClass";
inline constexpr std::string_view kBSSectionEquipment = "BSEquips";
inline constexpr std::string_view kBSDefinitionSections[] = {kBSSectionGroups, kBSSectionZones,
                                                             kBSSectionClasses, kBSSectionEquipment};
inline bool BSIsDefinitionSection(std::string_view name) {
  for (std::string_view s : kBSDefinitionSections) {
    if (s == name) return true;
  }
  return false;
}

inline constexpr std::string_view kBSProduct = "brixy-Data-PC";
inline constexpr std::string_view kBSVersion = "10.2.3";
// 14/09/2023, the build date the header names.
inline constexpr int32_t kBSBuildDate = 747964800;

// What a software header says of a station (only the fields present).
struct TBSSoftware {
  std::string Label;
  bool Reference = false;
  uint32_t NextCall = 0;  // 0: none
  // Read back only.
  bool HasLabel = false, HasRole = false, HasNextCall = false;
  std::string Software;  // product, version and date, as the peer table shows them
};

// The header text of this station: role 2 for a reference, the next-call
// time only when not 0.
std::string BSSoftwareHeader(std::string_view label, bool reference, uint32_t next_call);
TBSSoftware BSReadSoftwareHeader(std::string_view text);
// "brixy-Data-PC 10.2.3 14/09/2023": the software text of this station.
std::string BSOwnSoftwareText();

// Appends a section record (ID prefix "IDS" for structures, else "IDD").
bool BSAppendSection(std::string& sections, uint8_t cmd, int counter, std::string_view name,
                     std::string_view text);

struct TBSRequest {
  int32_t Now = 0;
  std::string Domain;
  TBirthRecord Birth{};  // filled by the caller (BirthFill)
  std::string Software;  // header text
};
// The VID record followed by the sections.
std::string BSWriteRequest(TBSRequest& request, std::string_view sections);

struct TBSSection {
  uint8_t Cmd = 0;
  std::string Id;
  std::string Name;
  std::string Text;
};

// A call as the service reads it.
struct TBSCall {
  std::string Domain;      // the second "|" field of ST, made a node name
  uint32_t Account = 0;
  uint32_t Station = 0;    // the caller's hardware serial
  uint32_t BirthTime = 0;
  uint16_t Counter = 0;
  TBSSoftware Software;
  std::vector<TBSSection> Sections;
};
// False (nothing to answer) for a body too large, a first record that is not
// a VID, or a birth text that does not pass its checks.
bool BSReadCall(std::string_view body, TBSCall& call);

// The answer: VID with ST "1|", this station's header, then the records.
std::string BSWriteAnswer(std::string_view software, const std::vector<TBSSection>& records);

struct TBSAnswer {
  uint8_t Status = 0;  // 0: no VID read
  TBSSoftware Software;
  bool HasKeys = false;
  std::string Keys;  // the synchronisation answer's key list
};
TBSAnswer BSReadAnswer(std::string_view body);
