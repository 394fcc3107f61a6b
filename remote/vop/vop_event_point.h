// TNodRessIEVOPEvent (class id 371): an event point of a VOP site. It
// mirrors the last state of one object of the remote station's journal:
// its event letter (EventKind 46), its status text (EventStatus 47, 255
// characters) and its date (EventDate 48, read and written as 14 digits),
// and raises its alarm while the letter is "A" or "." (re-applied on every
// cycle, so a point loaded from the structure raises it again without a new
// event). The import (vop_import.h) makes one per remote object in the
// site's folder "Events" when the site's VOPEvtEnable is set, with the
// object's path as its address.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "remote/core/tele_site.h"

enum : int32_t {
  kVOPEventPropKind = 46,
  kVOPEventPropStatus = 47,
  kVOPEventPropDate = 48,
};
// The site's folder of event points.
inline constexpr std::string_view kVOPEventsFolderName = "Events";

class TNodRessIEVOPEvent : public TNodRessIEProcessClass {
  BRIXY_NOD_CLASS(TNodRessIEVOPEvent)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Cycle() override;
  // The status text.
  std::string ValueText() override { return status_; }

  // A received event of the object: status text and date, and the letter
  // when it differs; then the alarm, stamped with the event's date.
  void Update(uint32_t date, char letter, std::string_view status);
  // The first 32 groups := bits (the rest of the set kept).
  void SetFirstGroups(uint32_t bits);
  std::string EventAddress() const;
  void SetEventAddress(std::string_view name);

  char Letter() const { return letter_; }
  const std::string& Status() const { return status_; }
  uint32_t Date() const { return date_; }
  static bool Raises(char letter) { return letter == 'A' || letter == '.'; }

 protected:
  TNodRessIEVOPEvent() = default;

 private:
  static const TPropTable<TNodRessIEVOPEvent>& Props();

  char letter_ = ' ';
  std::string status_;
  uint32_t date_ = 0;
};

void RegisterVOPEventPointClass();
