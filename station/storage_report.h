// TStorageReport: tells whoever watches the station when the flash image
// stops reaching the disk (a full disk, a read-only directory) and when it
// reaches it again: a line for the host (standard error) and a system event
// in the journal. The store tries a failed save again every 10 s; only the
// first failure of a run and the recovery are told, so a disk that stays
// full does not fill the journal. The console's INFO and the System page
// show the store's last error while it lasts.
//
// Main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class TNodFlashDisk;

class TStorageReport {
 public:
  using TLine = std::function<void(std::string_view)>;

  explicit TStorageReport(TLine line) : line_(std::move(line)) {}

  // Hooks itself into the store's saves (nil: nothing); the hooks live in
  // the store and go with it, so the report must outlive every store it
  // watches.
  void Watch(TNodFlashDisk* store);
  // The last save of a watched store failed.
  bool Failing() const { return failing_; }

  // The journal texts.
  static std::string FailedText(std::string_view error);
  static constexpr std::string_view kRecoveredText = "Flash image saved again";

 private:
  void Failed(TNodFlashDisk& store, const std::string& error);
  void Recovered(TNodFlashDisk& store);

  TLine line_;
  bool failing_ = false;
};
