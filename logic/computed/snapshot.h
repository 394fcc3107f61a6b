// The photo recorder (649, "Photo recording"): keeps the last picture
// posted to its property "SnapShot~jpg" (a JPEG of at most 1 MB) and
// records pictures as "Shot_" + reception time children of that property,
// for every received picture while Record is on, or on a rising edge of
// Trigger. At most MaxCount recorded pictures are kept, oldest dropped
// first; each recording gives a two-second witness pulse.
//
// Posting. A sender posts the picture's bytes as the body of a POST to the
// property's web path, with the content type "image/jpeg" (a browser sends
// such a body to another site only after a preflight that the station
// refuses, so it needs no form token) and a user of level 3. A body that is
// not a JPEG, or is larger than the cap, is refused and the last picture
// stays.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "kernel/lib/buffer.h"
#include "resources/ress_base.h"
#include "tree/core/prop_table.h"
#include "tree/values/typed_props.h"

class THTMLBuffer;

// The receiving property and its viewer page.
class TNodSnapShot : public TNodPropVirtualBLOB {
  BRIXY_NOD_CLASS(TNodSnapShot)

 public:
  void Action(int action) override;
  // The picture; nothing while the tree is being saved.
  bool GetValue(TVODRecord& rec) override;
  // Takes over the bytes of a JPEG buffer (exchanged, not copied).
  bool SetValue(const TVODRecord& rec) override;
  int8_t ViewLevel() const override { return 1; }
  int8_t EditLevel() const override { return 3; }
  // A posted picture, or the viewer by section (0 frames, 1 picture, 2
  // list, 3 received picture, 4 recorded picture "ID" back from the newest).
  void HtmlPage(THTMLBuffer& page) override;

  // Receives a picture; false (and nothing kept) when it is no JPEG.
  bool Receive(std::span<const uint8_t> bytes);
  bool HasPicture() const { return picture_ && picture_->Count() > 0; }
  const TBuffer* Picture() const { return picture_.get(); }
  int32_t ReceptionTime() const { return reception_time_; }
  // Recorded pictures, oldest first.
  int32_t RecordedCount() const;
  TNod* Recorded(int32_t n) const;  // 0-based, oldest first
  TNod* Newest() const;

 protected:
  TNodSnapShot() = default;

 private:
  std::unique_ptr<TBuffer> picture_;
  int32_t reception_time_ = 0;

  void WriteFrames(THTMLBuffer& page);
  void WritePicturePage(THTMLBuffer& page);
  void WriteListPage(THTMLBuffer& page);
  void WriteRaw(THTMLBuffer& page, const TBuffer* bytes, int32_t time);
};

// The UTC time a recorded picture's name "Shot_YYYYMMDDhhmmss" gives; 0
// for another name.
int32_t ShotNameTime(std::string_view name);

class TNodRessSnapShot : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessSnapShot)

 public:
  enum : int32_t {
    kPropSnapShot = 35,
    kPropTrigger = 36,
    kPropRecord = 37,
    kPropClear = 38,
    kPropCount = 39,
    kPropMaxCount = 40,
  };

  // Boolean, class id 649, icon 2392077, label "Photo recording".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void ChildRemoved(TNod* child) override;
  void Cycle() override;
  void IconRecord(TRessIconRecord& out) override;
  void DefaultPageSize(int& width, int& height) override;

  void HtmlToolButtons(TRessPage& page) override;
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;

  TNodSnapShot* SnapShot() const { return snapshot_; }
  int32_t Count() const { return count_; }
  int32_t MaxCount() const { return max_count_; }
  // Records the current picture (nothing without one).
  void RecordPicture();

 protected:
  TNodRessSnapShot() = default;

 private:
  int32_t count_ = 0;
  int32_t max_count_ = 10;
  bool last_trigger_ = false;
  uint16_t pulse_timer_ = 0;
  TNodSnapShot* snapshot_ = nullptr;

  void Trim();
  static const TPropTable<TNodRessSnapShot>& Props();
};
