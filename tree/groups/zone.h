// Zones: the areas of a site for intrusion and alarm supervision.
//
// A zone (TNodAttribZone) is a Boolean alias variable whose own value is its
// in-service state ("armed"); its property 1 "Link" may feed that value from
// another node, for a sub-zone typically from its parent zone. Zones nest
// below the zone folder (TNodFolderAttribZone, child "Zone" of the attribute
// folder). A resource names its zone through its "Zone" alias, which is
// thereby a subscriber of the zone.
//
// Once a second (the attribute folder's refresh) each zone gathers the
// alarms of its resources (those whose WZone is set) and of its sub-zones
// into four flags and a state 0..5 (ZoneRefresh):
//   Alarm     an alarm was seen while in service (held until out of service)
//   AlarmTop  a new alarm appeared since the previous refresh (in service)
//   AlarmIS   an alarm is present while in service
//   AlarmOS   an alarm is present while out of service
// StatusID: in service 1 (AlarmIS), else 3 (Alarm), else 0; out of service
// 5 (AlarmOS), else 4.
//
// Zones are also exchanged as text with the data-sharing service
// (ZonesToText, ZonesFromText).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tree/core/node.h"
#include "tree/core/prop_table.h"
#include "tree/values/links.h"

class TBuffer;

// Zone properties.
enum : int32_t {
  kZonePropLink = 1,
  kZonePropTitle = 2,
  kZonePropAlarm = 3,
  kZonePropAlarmTop = 4,
  kZonePropAlarmIS = 5,
  kZonePropAlarmOS = 6,
  kZonePropStatusID = 7,
  kZonePropCancelKey = 8,
};

// Zone states.
enum : uint8_t {
  kZoneStandby = 0,
  kZoneAlarm = 1,
  kZoneAlarmAck = 2,
  kZoneStandbyNotAck = 3,
  kZoneDisabled = 4,
  kZoneDisabledFault = 5,
};

inline constexpr size_t kZoneTitleMax = 31;

class TNodFolderAttribZone : public TNodFolder {
  BRIXY_NOD_CLASS(TNodFolderAttribZone)

 public:
  // Long (the zone count), class id 0, the zone icon, no label.
  static void Describe(TNodDescriptor& d);
  // The station's zone folder; nil when none.
  static TNodFolderAttribZone* Instance();
  // Forgets the station's zone folder (the attribute folder's release).
  static void Forget();

  void Action(int action) override;
  // "Zones".
  std::string GetCaption() const override;
  bool GetValue(TVODRecord& rec) override;

  int32_t ZoneCount() const { return zone_count_; }
  // One zone more (or less, not below 0); reports the change.
  void CountZone(bool added);

 protected:
  TNodFolderAttribZone() = default;

 private:
  int32_t zone_count_ = 0;
};

class TNodAttribZone : public TNodAliasBoolean {
  BRIXY_NOD_CLASS(TNodAttribZone)

 public:
  // Boolean, class id 551, the zone icon, label "Zone" / "Area".
  static void Describe(TNodDescriptor& d);

  void Action(int action) override;
  // Those of the state.
  uint32_t IconID() const override;
  uint32_t LabelID() const override;
  // The Title, else the full path; below a zone, the parent's caption,
  // " > " and that; 63 characters.
  std::string GetCaption() const override;
  TNod* CaptionNode() const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  void Changed(TNod* node) override;

  bool InService() const { return Value(); }
  bool Alarm() const { return alarm_; }
  bool AlarmTop() const { return alarm_top_; }
  bool AlarmIS() const { return alarm_is_; }
  bool AlarmOS() const { return alarm_os_; }
  uint8_t StatusID() const { return status_; }
  std::string Title() const;

  // Stores the flags and the state for the alarm and appearance gathered
  // (steps 4 and 5 of ZoneRefresh), reporting each change.
  void ApplyRefresh(bool alarm, bool appeared);

  // For every read link below the zone whose parent is a zone (the zone's
  // own Link included): removing empties its target; adding, when that
  // zone's parent is a zone, makes it follow that parent ("...").
  static void SetServiceLinks(TNodAttribZone* zone, bool remove);

 protected:
  TNodAttribZone() = default;

 private:
  friend bool ZonesFromText(TNodFolderAttribZone* folder, TNod* node, const TBuffer* buffer);

  bool alarm_ = false;
  bool alarm_top_ = false;
  bool alarm_is_ = false;
  bool alarm_os_ = false;
  uint8_t status_ = kZoneStandby;
  bool import_mark_ = false;

  // Its own properties (tree/core/prop_table.h).
  static const TPropTable<TNodAttribZone>& Props();
};

// The state of one zone and, first, of its sub-zones; gives the zone's
// alarm and appearance to the caller. Nil gives false, false.
void ZoneRefresh(TNodAttribZone* zone, bool& alarm, bool& appeared);

// The zone at a '.'-separated path of zone names below root, missing zones
// made and started. Each part is cleaned into a node name; an empty part, or
// a part naming an existing child that is no zone, gives nil.
TNodAttribZone* ZoneByPath(TNod* root, std::string_view path);

// One line per zone below the root (node when it is a zone inside the
// folder, else the folder), depth first: value ("True"/"False"), Title, path
// below the root, each followed by TAB, then CR. The buffer is emptied
// first; true when a line was written.
bool ZonesToText(TNodFolderAttribZone* folder, TNod* node, TBuffer* buffer);
// Reads such lines: each names a zone by its path (made when missing) and
// gives its value and title; reading ends at a line without path or whose
// path gives no zone. When a line applied, the zones below the root that no
// line named are freed. True when a line applied.
bool ZonesFromText(TNodFolderAttribZone* folder, TNod* node, const TBuffer* buffer);

// Enters TNodAttribZone under its class id.
void RegisterZoneClasses();
