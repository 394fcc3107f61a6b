// TJrnlLinks: what the journal asks of the rest of the station.
//
// The journal sits in the tree layer, below the resources, the remote
// sites, the users and the attribute groups it names, and below the file
// store it writes to. Those layers fill this interface in and install it
// at start (SetJrnlLinks); every operation has a harmless default, so a
// station without a layer still records events.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tree/journal/jrnl_event.h"

class TBuffer;
class TNod;

class TJrnlLinks {
 public:
  virtual ~TJrnlLinks() = default;

  // ---- File store ("Jrnl.BIN") ------------------------------------------
  // By default the hardware object's files (THard); false without one.

  // Fills out with the whole stored file; false when there is none.
  virtual bool FileRead(std::string_view name, TBuffer& out);
  // Stores data whole under name; false when refused.
  virtual bool FileWrite(std::string_view name, const TBuffer& data);
  virtual bool FileDelete(std::string_view name);
  // True while the store is writing and should not be given more.
  virtual bool StorageBusy();
  // Called once per record during long loops (a watchdog may be fed).
  virtual void LoopHook() {}

  // ---- Station ------------------------------------------------------------

  // The station's identity (the System node's Identity text).
  virtual std::string StationIdentity() { return {}; }

  // ---- Resources ----------------------------------------------------------

  // True for a resource; id gets its last appearance id.
  virtual bool LastAppearanceId(TNod* node, int32_t& id) {
    (void)node;
    id = 0;
    return false;
  }
  // Sets a resource's last appearance id; nothing for other nodes.
  virtual void SetLastAppearanceId(TNod* node, int32_t id) { (void)node, (void)id; }
  // True when the resources folder holds remote import/export sites.
  virtual bool HasRemoteSites() { return false; }

  // ---- Remote sites -------------------------------------------------------

  // The node itself when it is a remote site, else its nearest remote-site
  // ancestor; nil when there is none.
  virtual TNod* RemoteSiteOf(TNod* node) {
    (void)node;
    return nullptr;
  }
  // The label of a remote site.
  virtual std::string SiteLabel(TNod* site) {
    (void)site;
    return {};
  }
  // True when the export folder exists and is enabled; then the journal
  // hands each new event to PostExportLine.
  virtual bool ExportEnabled() { return false; }
  virtual void PostExportLine(std::string_view line, const TJrnlMemberSet& groups) {
    (void)line, (void)groups;
  }

  // ---- Users, attributes and sets -------------------------------------------

  // Every user's event cursors set to the id (clearing the journal).
  virtual void ResetUserCursors(int32_t last_id) { (void)last_id; }
  // For a user node: its login and its journal-visibility groups; false for
  // any other node.
  virtual bool UserJournalRights(TNod* user, std::string& login, TJrnlMemberSet& groups) {
    (void)user, (void)login, (void)groups;
    return false;
  }
  // Groups defined in the attribute groups folder (members 0..count-1).
  virtual int32_t GroupCount() { return 0; }
  // Caption of an equipment (kind 0) or class (kind 1) member; false when
  // the folder is missing.
  virtual bool MemberCaption(int kind, int32_t member, std::string& caption) {
    (void)kind, (void)member, (void)caption;
    return false;
  }
  // True for a node set; holds tells whether its member list holds node (a
  // set without a list holds nothing).
  virtual bool IsNodeSet(TNod* node) {
    (void)node;
    return false;
  }
  virtual bool SetHolds(TNod* set, TNod* node) {
    (void)set, (void)node;
    return false;
  }
};

// The installed links; until some are set, a default object whose files are
// the hardware object's and whose other operations do nothing.
TJrnlLinks& JrnlLinks();
// Installs links (not owned); nil goes back to the default.
void SetJrnlLinks(TJrnlLinks* links);
