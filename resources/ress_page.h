// TRessPage: the configuration page of a resource while it is being
// written, as the resource's own page operations see it.
//
// Contract. The resource pages (resources/pages) make one per request and
// hand it to the resource's page operations (TNodRess::HtmlPageTabs,
// HtmlPageSection, HandleFormAction and their kin). What TNodRess itself
// does in those operations (the base sections, the witness rows, the
// posted actions of the page) is the page's Base* part, so a class that
// overrides one calls the inherited operation and gets the base's part.
// The row writers are those the resource classes reuse on their sections.
// Everything is written into Html, the request's page buffer.
//
// Main thread only, within one request.
#pragma once

#include <cstdint>
#include <string_view>

#include "tree/users/user_levels.h"

class THTMLBuffer;
class TNod;
class TNodRess;

class TRessPage {
 public:
  explicit TRessPage(THTMLBuffer& html) : Html(html) {}
  virtual ~TRessPage() = default;
  TRessPage(const TRessPage&) = delete;
  TRessPage& operator=(const TRessPage&) = delete;

  // The section being written (the request's numeric argument).
  virtual int32_t Section() const = 0;
  // The session's user level (0 without session).
  virtual int UserLevel() const = 0;
  // The installer's work (parameter tabs, adding resources) shows from the
  // installer's level up.
  bool Installer() const { return UserLevel() >= kInstallerLevel; }
  // Editors are written (user level 3 on the configuration page).
  virtual bool Editable() const = 0;
  // The request is a POST carrying the session's token (decided before
  // the page is written over the request's body).
  virtual bool Tokened() = 0;

  // ---- commands a resource takes from its page ---------------------------
  // A resource takes its own commands (a button, a dialog's OK, a viewer's
  // choice of what is shown) in HandleFormAction and HandleFieldKey, where
  // the page's edit flag is already down, so page_access::MayPostChange
  // answers no there. These are the one check for such commands: a genuine
  // post (Tokened), the resource inside the served root and visible to the
  // user, and the right the command needs. A handler that asks more adds
  // its condition beside the call.
  //  - MayPostView: the user is shown the resource's page (a viewer's own
  //    choice).
  //  - MayPostCommand: the user may command it (TNodRess::MayCommand).
  //  - MayPostSetting: the level reaches min_level and the resource's
  //    EditLevel (an installer's command on the parameters).
  bool MayPostView(TNodRess& resource);
  bool MayPostCommand(TNodRess& resource);
  bool MayPostSetting(TNodRess& resource, int min_level);

  // ---- the base's part ----------------------------------------------------
  virtual void BaseToolButtons(TNodRess& resource) = 0;
  virtual void BaseSection(TNodRess& resource) = 0;
  virtual void BaseItemListSection(TNodRess& resource) = 0;
  virtual void BaseWitnessSection(TNodRess& resource, bool editable) = 0;
  virtual void BaseEventSection(TNodRess& resource, bool editable) = 0;
  // True when the request was answered.
  virtual bool BaseToggleAction(TNodRess& resource) = 0;
  virtual bool BaseFormAction(TNodRess& resource, int32_t argument, uint8_t code) = 0;

  // ---- row writers ----------------------------------------------------------
  // A labelled journal-mode row for a (short list: 3 choices, else 6) and,
  // when a is not 0 and b exists, the zone condition of b after an
  // optional line break; the current texts when not editable.
  virtual void PropertyRow(uint32_t label_id, TNod* a, bool line_break, bool editable,
                           bool short_list, TNod* b) = 0;
  // A select "0"/"1" reading "Close"/"Open" (inverted: "Open"/"Close").
  virtual void BooleanRow(uint32_t label_id, TNod* node, bool inverted) = 0;
  virtual void BeginColumns() = 0;
  virtual void NextColumn() = 0;
  virtual void EndColumns() = 0;
  // The tag row of a property's measurement unit (flags: bits 0..3, the
  // parts of the tag that may be edited).
  virtual void UnitRow(TNod* property, TNod* custom_unit, uint8_t flags,
                       std::string_view name) = 0;
  virtual void PTClassSelect(TNodRess& resource) = 0;
  virtual void PTCommandRow(TNodRess& resource, bool with_label) = 0;
  virtual void PTSentRow(TNodRess& resource, bool with_label) = 0;
  virtual void AttributeInfo(TNodRess& resource) = 0;
  virtual void StatusCell(TNodRess& resource) = 0;
  // The forcing rows of the points: digital (automatic, forced to the true
  // text, forced to the false text), analog or text (automatic, forced, and
  // the forced value with its unit).
  virtual void ForcingRowDigital(TNod* forcing, std::string_view false_text,
                                 std::string_view true_text) = 0;
  virtual void ForcingRowAnalog(TNod* forcing, TNod* value, std::string_view unit) = 0;
  // The resource's status row: the label ("Status:" unless label_id names
  // another), the cell StatusCell writes, and a rule under it when rule is
  // set.
  void StatusRow(TNodRess& resource, bool rule = true, uint32_t label_id = 0);

  static constexpr int kInstallerLevel = kUserLevelInstaller;

  THTMLBuffer& Html;
};
