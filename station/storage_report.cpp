#include "station/storage_report.h"

#include "kernel/flash/flash_store.h"
#include "station/system_event.h"

std::string TStorageReport::FailedText(std::string_view error) {
  return "Flash image not saved: " + std::string(error);
}

void TStorageReport::Watch(TNodFlashDisk* store) {
  // A new store (a rebuilt tree) starts its own account.
  failing_ = false;
  if (store == nullptr) return;
  store->SetSaveErrorHook([this, store](const std::string& error) { Failed(*store, error); });
  store->SetSaveRecoveredHook([this, store] { Recovered(*store); });
  // A store whose image file could not even be read fails from the start.
  if (!store->LastSaveError().empty()) Failed(*store, store->LastSaveError());
}

void TStorageReport::Failed(TNodFlashDisk& store, const std::string& error) {
  if (failing_) return;
  failing_ = true;
  if (line_) line_("the flash image could not be saved: " + error + " (tried again every 10 s)");
  JournalSystemEvent(&store, FailedText(error));
}

void TStorageReport::Recovered(TNodFlashDisk& store) {
  if (!failing_) return;
  failing_ = false;
  if (line_) line_("the flash image is saved again");
  JournalSystemEvent(&store, kRecoveredText);
}
