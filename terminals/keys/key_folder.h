// TNodEKeyFolder: child "EKey" of the process node, owner of the station's
// key store.
//
// While it exists it is the station's current key folder (CurrentKeyFolder):
// the readers, the key pages, the exchanges and the tree's zones and users
// reach the store through it. The store is saved in the structure file as
// the key list of its KeyExport property: presence, last use and duplicate
// marks are not saved.
//
// KeyExport carries the keys' PINs only while the tree saves its structure;
// read at any other time (the explorer, a property page) the PIN fields are
// empty, and importing an empty PIN field keeps the key's PIN.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/lib/buffer.h"
#include "terminals/keys/key_box.h"
#include "tree/core/prop_table.h"
#include "tree/values/variables.h"

class TNodAttribZone;
class THTMLBuffer;

enum : int32_t {
  kKeyFolderPropExport = 1,
  kKeyFolderPropKeySize = 2,
  kKeyFolderPropCodeAsDec = 3,
  kKeyFolderPropSiteFChar = 4,
  kKeyFolderPropSiteLen = 5,
  kKeyFolderPropCodeFChar = 6,
  kKeyFolderPropCodeLen = 7,
};

inline constexpr int32_t kClassIdEKeyFolder = 14;

class TNodEKeyFolder : public TNodVarBoolean {
  BRIXY_NOD_CLASS(TNodEKeyFolder)

 public:
  // Boolean, class id 14, label "Boite à clés" / "Keys Box".
  static void Describe(TNodDescriptor& d);

  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  // Key managers (level 2) change keys (key_pages.cpp).
  int8_t ViewLevel() const override { return 1; }
  int8_t EditLevel() const override { return 2; }
  void HtmlPage(THTMLBuffer& page) override;

  TEKeyBox& Box() { return *box_; }

  // The zone whose node id is given, when it is a zone; nil otherwise.
  TNodAttribZone* ZoneOfKey(uint32_t zone_id) const;
  int32_t CountInZone();
  // Sets a key's presence and raises the changed flag.
  void SetPresence(TEKeyRecord& key, uint32_t zone_id, uint32_t reader_id, uint8_t mode);
  bool PresenceChanged() const { return changed_; }

  // A code as users see it and as they type it (key_display.h).
  std::string DisplayCode(std::string_view code, bool marker) const;
  std::string ParseDisplayCode(std::string_view text) const;

  // The key list as text; PINs only when asked (a key manager's export).
  std::string ExportKeys(bool semicolon, bool with_pins, bool zone_only);

  // Presence lines relative to a zone root (the node when it is a zone
  // within the zones root, else the zones root): every key, or those whose
  // change bits hold the bit (500 at most); the slots written go to slots.
  std::string ExportAllPresence(const TNod* zone);
  std::string ExportChangedPresence(const TNod* zone, uint16_t bit, std::vector<int32_t>* slots);
  // Received texts, worked through a hundred lines per scheduler pass (one
  // queued text per pass, in order): key lists (never obeying "[CLEAR]")
  // or presence lines. The text is taken over (left empty). With
  // save_after the tree is saved once the text is used up.
  bool QueueImport(const TNod* zone, std::string& text, bool save_after, bool presence);
  size_t QueuedImports() const { return queue_.size(); }
  // Per share domain, one bit each.
  void SetChangeBits(uint16_t bits);
  void ClearChangeBits(uint16_t bits);
  uint16_t TestChangeBits(uint16_t bits);

  // The store's keys of one list (1 enabled, 2 disabled, 3 new, 4 obsolete,
  // 5 present in a zone, 6 enabled duplicates): their links, toggles and
  // deletions lead to this folder's pages. Key readers show them too, in
  // their page's form: a toggle or deletion then posts that form here and
  // comes back to back's page (section back_arg).
  void WriteList(THTMLBuffer& page, int32_t section, const TNod* back = nullptr,
                 int32_t back_arg = 0);

 protected:
  TNodEKeyFolder() = default;

 private:
  static void NoteChange(void* self);
  bool ApplyPost(THTMLBuffer& page);
  void WriteTabs(THTMLBuffer& page, int32_t section, int32_t id);
  void WriteKeyPage(THTMLBuffer& page, TEKeyRecord& key);
  void WriteManagement(THTMLBuffer& page);
  void WriteTree(THTMLBuffer& page, int32_t selected);
  void WriteFrames(THTMLBuffer& page);
  static const TPropTable<TNodEKeyFolder>& Props();

  struct TQueuedImport {
    uint32_t ZoneRoot = 0;
    bool Presence = false;
    bool SaveAfter = false;
    std::string Text;
  };
  const TNod* ZoneRootOf(const TNod* zone) const;
  std::string ZonePath(const TNod* root, uint32_t zone_id) const;
  void AdvanceQueue();

  std::unique_ptr<TEKeyBox> box_;
  std::deque<TQueuedImport> queue_;
  std::unique_ptr<TBuffer> export_;
  bool first_cycle_ = true;
  uint16_t menu_id_ = 0;
  bool changed_ = false;
  int8_t key_size_ = 4;
  bool code_as_dec_ = false;
  int8_t site_first_ = 0;
  int8_t site_len_ = 0;
  int8_t code_first_ = 0;
  int8_t code_len_ = 0;
};

// The station's key folder; nil when it has none.
TNodEKeyFolder* CurrentKeyFolder();
// The current folder's presence setter; nothing without a folder.
void SetKeyPresence(TEKeyRecord& key, uint32_t zone_id, uint32_t reader_id, uint8_t mode);

// Makes the folder class known and registers the key access the tree's
// zones and users call.
void RegisterKeyFolder();
