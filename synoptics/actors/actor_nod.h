// Node-bound actors: an actor that shows a node of the tree without knowing
// how. Every rendering, refresh, click, posted value and property row
// becomes a request (TActCallCtx, web/controls/actor_controls.h) handed to
// the answering node's TNod::ActorControl, whose class decides what to draw.
//
// TNodWebActNOD (538) binds to the node named by its "Path" alias; its
// "Param" child's value selects the display kind and the parameter's
// children hold the kind's settings. The kinds fix the bound node (the
// resource folder, the zones folder, the journal) or bind to a resource and
// one of its variables (TNodWebActRess, 541).
//
// Writes. A posted value or a click reaches the answering node only as
// "editable" when the actor's Modify is set and the request's user reaches
// the bound node's edit level.
//
// The answer. A request carries the answer of the page phase it belongs to
// (TActCallCtx::Page): render, refresh, posted value, click, property rows
// and their post, the item answer. The phases that run outside a page (a
// new display kind, the start, the background colour and size questions)
// carry none, so what the answering node writes there goes nowhere. What
// the node asks of the actor during the call (item buttons and links, the
// copy to the parent document) goes into the same answer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "synoptics/actors/actor_base.h"
#include "tree/values/typed_props.h"
#include "web/controls/actor_controls.h"

class TNodWebActNOD : public TNodWebActeur {
  BRIXY_NOD_CLASS(TNodWebActNOD)

 public:
  // Boolean, class id 538, "Object".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  bool InfoLink(std::string& label, std::string& link) override;

  int32_t BackgroundColor(const TWebStyleRec& style) override;
  bool DefaultState(int i) override;
  uint8_t SizeMode() override;
  void RefreshScript(THTMLBuffer& page, const TWebStyleRec& style) override;
  void EditRows(THTMLBuffer& page) override;
  void HandlePosted(THTMLBuffer& page) override;
  void RenderContent(THTMLBuffer& page, uint8_t mode, const TWebStyleRec& style) override;
  void ApplyPostedValue(THTMLBuffer& page, uint16_t kind, std::string_view text) override;
  std::string Clicked(THTMLBuffer& page, uint16_t kind) override;

  // Fills the record's header and hands it to the answering node; false
  // when there is none. The answer (ctx.Page) is the caller's.
  virtual bool Request(uint8_t phase, uint16_t key, TActCallCtx& ctx);
  virtual TNod* Handler();
  virtual TNod* BoundNode();
  void SetBoundNode(TNod* node);
  TNod* ParamNode() const { return param_; }
  bool Modify() const { return modify_; }

  // ---- what the answering node asks of the actor (TActorControlHost) ----
  bool ReturnAutoLine() const { return return_auto_line_; }
  std::string PageURLPath(const THTMLBuffer& page, int32_t arg) const;
  void SetControlWritesModifiable(bool on) { control_writes_modifiable_ = on; }
  void ChangeHiddenFeatures(uint32_t set, uint32_t clear);

 protected:
  TNodWebActNOD() = default;

  // Set by a kind before the create action.
  bool no_path_ = false;
  bool no_path_row_ = false;
  bool no_modify_ = false;
  bool no_new_line_ = false;
  // The size a kind forces (phase 5 is not asked); 0xFF none.
  uint8_t fixed_size_mode_ = 0xFF;

  // Sends a request that carries nothing back, with the answer of the page
  // phase it belongs to (nil outside a page).
  void Send(THTMLBuffer* page, uint8_t phase, uint16_t key = 0);
  // The answering node checks the user's right for each change itself: a
  // click or posted value then carries the Modify setting as the edit flag
  // without the node's edit level.
  virtual bool HandlerChecksRights() const { return false; }
  void WriteOwnRows(THTMLBuffer& page);
  void WriteParamRows(THTMLBuffer& page);

 private:
  static const TPropTable<TNodWebActNOD>& Props();

  TNod* param_ = nullptr;
  bool modify_ = false;
  bool return_auto_line_ = false;
  bool control_writes_modifiable_ = false;
};

// The parameter node: an 8-bit value (255 when made) that selects the
// display kind; a new value asks the actor for that kind's parameters.
class TNodPropActNodParam : public TNodPropSmall {
  BRIXY_NOD_CLASS(TNodPropActNodParam)

 public:
  void Action(int action) override;
  bool SetValue(const TVODRecord& rec) override;
  // The parameters are minor properties: each is named by what it was
  // declared (or read back) under, so that its path, and the fields of the
  // parameter page named by it, tell them apart.
  void ChildNamed(TNod* child, std::string_view name) override;
  void ChildRemoved(TNod* child) override;
  TNodName PropertyName(int32_t index) const override;

 protected:
  TNodPropActNodParam() = default;

 private:
  std::vector<std::pair<TNod*, TNodName>> names_;
};

// Bound to the resource folder; display kind 0; 400 x 300.
class TNodWebActRessourceList : public TNodWebActNOD {
  BRIXY_NOD_CLASS(TNodWebActRessourceList)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNod* BoundNode() override;

 protected:
  TNodWebActRessourceList() = default;
};

// Bound to its Path, answered by the resource folder.
class TNodWebActForRess : public TNodWebActNOD {
  BRIXY_NOD_CLASS(TNodWebActForRess)

 public:
  TNod* Handler() override;

 protected:
  TNodWebActForRess() = default;
};

class TNodWebActRessListEtat : public TNodWebActForRess {
  BRIXY_NOD_CLASS(TNodWebActRessListEtat)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;

 protected:
  TNodWebActRessListEtat() = default;
};

class TNodWebActRessListEtatCount : public TNodWebActForRess {
  BRIXY_NOD_CLASS(TNodWebActRessListEtatCount)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;

 protected:
  TNodWebActRessListEtatCount() = default;
};

class TNodWebActRessOneEtat : public TNodWebActRessListEtat {
  BRIXY_NOD_CLASS(TNodWebActRessOneEtat)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;

 protected:
  TNodWebActRessOneEtat() = default;
};

// Bound to the zones folder.
class TNodWebActZoneList : public TNodWebActNOD {
  BRIXY_NOD_CLASS(TNodWebActZoneList)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNod* BoundNode() override;

 protected:
  TNodWebActZoneList() = default;
};

// Bound to the journal, which checks each acknowledgement and deletion
// against the user's level and journal groups.
class TNodWebActEventCount : public TNodWebActNOD {
  BRIXY_NOD_CLASS(TNodWebActEventCount)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNod* BoundNode() override;

 protected:
  TNodWebActEventCount() = default;
  bool HandlerChecksRights() const override { return true; }
};

class TNodWebActEventList : public TNodWebActEventCount {
  BRIXY_NOD_CLASS(TNodWebActEventList)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  void ItemAnswer(THTMLBuffer& page) override;

 protected:
  TNodWebActEventList() = default;
};

// A resource or one of its variables; answered by the resource.
class TNodWebActRess : public TNodWebActForRess {
  BRIXY_NOD_CLASS(TNodWebActRess)

 public:
  static void Describe(TNodDescriptor& d);
  bool Request(uint8_t phase, uint16_t key, TActCallCtx& ctx) override;
  TNod* Handler() override;
  void RenderContent(THTMLBuffer& page, uint8_t mode, const TWebStyleRec& style) override;
  void RefreshScript(THTMLBuffer& page, const TWebStyleRec& style) override;
  void EditRows(THTMLBuffer& page) override;

 protected:
  TNodWebActRess() = default;

 private:
  void WriteElementChooser(THTMLBuffer& page, TNod* resource);
};

// Declares parameter n of the actor's parameter node (flags kPropFlagsStored) and sets
// a new one to the default text.
void ActorParamDeclare(TNodWebActNOD& actor, int32_t n, const TNodClass& cls,
                       std::string_view default_text, uint32_t text_id);
// Whether the request's parameter node lacks child property n.
bool WebActParamMissing(const TActCallCtx& ctx, int32_t n);
