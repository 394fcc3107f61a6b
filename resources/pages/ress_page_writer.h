// TRessPageWriter: the resource page of one request (TRessPage): the base
// sections, the posted actions of the base, the row writers, the tab bar
// and the helpers the configuration page and the information page share.
//
// Editors. The configuration page writes editors for sessions of user
// level 3; the information page for users who may command the resource.
// The page buffer's CanEdit follows Editable while the writer lives, so the
// toolkit's value writers agree with it; it is put back at the end.
//
// Main thread only, within one request.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "resources/ress_page.h"

class THTMLBuffer;
class TNod;
class TNodRess;

class TRessPageWriter : public TRessPage {
 public:
  TRessPageWriter(THTMLBuffer& html, TNodRess& resource, bool editable);
  ~TRessPageWriter() override;

  int32_t Section() const override;
  int UserLevel() const override;
  bool Editable() const override { return editable_; }
  void SetEditable(bool on);

  void BaseToolButtons(TNodRess& resource) override;
  void BaseSection(TNodRess& resource) override;
  void BaseItemListSection(TNodRess& resource) override;
  void BaseWitnessSection(TNodRess& resource, bool editable) override;
  void BaseEventSection(TNodRess& resource, bool editable) override;
  bool BaseToggleAction(TNodRess& resource) override;
  bool BaseFormAction(TNodRess& resource, int32_t argument, uint8_t code) override;

  void PropertyRow(uint32_t label_id, TNod* a, bool line_break, bool editable, bool short_list,
                   TNod* b) override;
  void BooleanRow(uint32_t label_id, TNod* node, bool inverted) override;
  void BeginColumns() override;
  void NextColumn() override;
  void EndColumns() override;
  void UnitRow(TNod* property, TNod* custom_unit, uint8_t flags, std::string_view name) override;
  void PTClassSelect(TNodRess& resource) override;
  void PTCommandRow(TNodRess& resource, bool with_label) override;
  void PTSentRow(TNodRess& resource, bool with_label) override;
  void AttributeInfo(TNodRess& resource) override;
  void StatusCell(TNodRess& resource) override;
  void ForcingRowDigital(TNod* forcing, std::string_view false_text,
                         std::string_view true_text) override;
  void ForcingRowAnalog(TNod* forcing, TNod* value, std::string_view unit) override;

  // The configuration page's tab bar (tabs 1 to 8 from user level 2).
  void WriteTabBar(TNodRess& resource);
  // The group matrix of the resource's Group set.
  void GroupMatrix(TNodRess& resource, bool editable);
  // The notes and description text areas (Note editable as given,
  // Descriptor at level 3 only).
  void NotesSection(TNodRess& resource, bool note_editable);
  bool Tokened() override;

 private:
  void IdentitySection(TNodRess& r);
  void InformationSection(TNodRess& r);
  void SpriteSection(TNodRess& r);
  void WitnessSection(TNodRess& r);
  void LogSection(TNodRess& r);
  void ChildrenSection(TNodRess& r);
  void Diagram(TNodRess& r);
  void Connections(TNodRess& r);
  void RecordTableSection(TNodRess& r);

  TNodRess& resource_;
  bool editable_ = false;
  bool saved_can_edit_ = false;
  int tokened_ = -1;  // -1 not yet checked
};

// The section the session remembers (default 1).
int32_t RememberedRessSection(THTMLBuffer& page);
void RememberRessSection(THTMLBuffer& page, int32_t section);
