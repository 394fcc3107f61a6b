/*
 * Lets actors show and operate other nodes of the tree by passing the work on to them. Each event
 * in an actor's life, from creation to drawing, posts and clicks, becomes a phase in a
 * TActCallCtx, which Request completes and AskNode hands to the answering node's ActorControl.
 * Answers come back in the context or are written into the request's page through a host object.
 * The subclasses differ mainly in which node they bind or ask, and in flags that must be set
 * before the base handles kActCreate, because that step already declares properties and asks the
 * node.
 */
#include "synoptics/actors/actor_nod.h"

#include <algorithm>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ops.h"
#include "resources/ress_base.h"
#include "resources/ress_folder.h"
#include "synoptics/actors/actor_ids.h"
#include "tree/groups/zone.h"
#include "tree/journal/jrnl_node.h"
#include "tree/values/links.h"
#include "tree/values/pins.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"

namespace {

// Numbers 14 to 16 are declared from the table, each under its own condition; 17 is declared apart
// because its pointer is kept.
enum : int32_t {
  kNodPropPath = 14,
  kNodPropModify = 15,
  kNodPropReturnAutoLine = 16,
  kNodPropParam = 17,
};

// The events list writes the whole answer of page argument 13.
constexpr uint8_t kActPhaseItemAnswer = 10;

// The request may write the node: its user reaches the node's edit level.
// Without a request nobody does.
bool UserReaches(const THTMLBuffer* page, const TNod* node) {
  // Reaching the level exactly is enough: a user of level 2 may write a node whose edit level is
  // 2.
  return node != nullptr && page != nullptr && page->UserLevel >= node->EditLevel();
}

// The search starts at the node itself, so a resource finds itself and an element below finds the
// nearest resource above it. Null in, or no resource on the way up, gives null.
TNodRess* ResourceAtOrAbove(TNod* node) {
  for (TNod* n = node; n != nullptr; n = n->Parent())
    if (auto* r = NodCast<TNodRess>(n)) return r;
  return nullptr;
}

// The actor as its answering node sees it during one request: what the
// node has the actor write (item buttons and links, the copy to the parent
// document) goes into that request's answer, and nowhere without one.
class TActorCallHost final : public TActorControlHost {
 public:
  TActorCallHost(TNodWebActNOD& actor, THTMLBuffer* page) : actor_(actor), page_(page) {}

  TNod* ActorNode() const override { return &actor_; }
  int32_t Index() const override { return actor_.Index(); }
  std::string Identity() const override { return actor_.Identity(); }
  uint8_t LibAlign() const override { return actor_.LibAlign(); }
  bool ReturnAutoLine() const override { return actor_.ReturnAutoLine(); }
  int32_t Width() const override { return actor_.Width(); }
  int32_t Height() const override { return actor_.Height(); }
  std::string Hint() const override { return actor_.Hint(); }
  std::string IdNameAttr(int kind) const override { return actor_.IdNameAttr(kind); }
  std::string ElementId(int kind) const override { return actor_.ElementId(kind); }
  std::string PageURLPath(int32_t arg) const override {
    // The address is built from the page, so without a request there is none and the node gets an
    // empty text.
    return page_ != nullptr ? actor_.PageURLPath(*page_, arg) : std::string();
  }
  void WriteItemButton(int kind, bool enabled, const TWebStyleRec& style, std::string_view icon,
                       std::string_view text) override {
    if (page_ != nullptr) actor_.WriteButton(*page_, kind, enabled, style, icon, text);
  }
  void EmitCopyToParent() override {
    if (page_ != nullptr) actor_.CopyToParent(*page_);
  }
  void HtmlItemLink(int kind) override {
    if (page_ != nullptr) actor_.OpenItemLink(*page_, kind);
  }
  // This call and the next go through even without a page, since they change the actor and write
  // no output.
  void SetControlWritesModifiable(bool on) override { actor_.SetControlWritesModifiable(on); }
  void ChangeHiddenFeatures(uint32_t set, uint32_t clear) override {
    actor_.ChangeHiddenFeatures(set, clear);
  }

 private:
  TNodWebActNOD& actor_;
  // Borrowed from the context and null in phases sent without a request, such as create and start;
  // every method that writes output must test it.
  THTMLBuffer* page_;
};

// Hands the request to the node with the actor as its host for the time of
// the call: the host lives no longer than the request.
void AskNode(TNod& node, TNodWebActNOD& actor, TActCallCtx& ctx) {
  // The host lives on this stack frame while the caller goes on reading answers from the context,
  // so the pointer is cleared before the frame ends.
  TActorCallHost host(actor, ctx.Page);
  ctx.Actor = &host;
  node.ActorControl(ctx);
  ctx.Actor = nullptr;
}

}  // namespace

BRIXY_NOD_CLASS_DEFINE(TNodWebActNOD, TNodWebActeur)
BRIXY_NOD_CLASS_DEFINE(TNodPropActNodParam, TNodPropSmall)
BRIXY_NOD_CLASS_DEFINE(TNodWebActRessourceList, TNodWebActNOD)
BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TNodWebActForRess, TNodWebActNOD)
BRIXY_NOD_CLASS_DEFINE(TNodWebActRessListEtat, TNodWebActForRess)
BRIXY_NOD_CLASS_DEFINE(TNodWebActRessListEtatCount, TNodWebActForRess)
BRIXY_NOD_CLASS_DEFINE(TNodWebActRessOneEtat, TNodWebActRessListEtat)
BRIXY_NOD_CLASS_DEFINE(TNodWebActZoneList, TNodWebActNOD)
BRIXY_NOD_CLASS_DEFINE(TNodWebActEventCount, TNodWebActNOD)
BRIXY_NOD_CLASS_DEFINE(TNodWebActEventList, TNodWebActEventCount)
BRIXY_NOD_CLASS_DEFINE(TNodWebActRess, TNodWebActForRess)

// ---- TNodPropActNodParam ------------------------------------------------------------

void TNodPropActNodParam::Action(int action) {
  TNodPropSmall::Action(action);
  // A new parameter node holds -1, no display kind chosen yet. Request converts the number to an
  // unsigned byte, so the answering node sees 255.
  if (action == kActCreate) Store(int8_t(-1));
}

bool TNodPropActNodParam::SetValue(const TVODRecord& rec) {
  // The value is stored before the actor asks its node, because Request reads the display kind
  // back from this very property.
  const bool ok = TNodPropSmall::SetValue(rec);
  // A new display kind gets its parameters at once.
  if (auto* actor = NodCast<TNodWebActNOD>(Parent())) {
    TActCallCtx ctx;
    actor->Request(kActPhaseCreate, 0, ctx);
  }
  return ok;
}

void TNodPropActNodParam::ChildNamed(TNod* child, std::string_view name) {
  TNodPropSmall::ChildNamed(child, name);
  // A child without a name is not recorded; PropertyName then leaves it to the base.
  if (!name.empty()) names_.emplace_back(child, TNodName(name));
}

void TNodPropActNodParam::ChildRemoved(TNod* child) {
  TNodPropSmall::ChildRemoved(child);
  // The entries hold plain pointers that PropertyName follows, so a removed child must leave the
  // list at once.
  std::erase_if(names_, [child](const auto& entry) { return entry.first == child; });
}

// The names are what the actor declared its parameters under, kept per
// child: they depend on the display kind, so no table row can hold them.
TNodName TNodPropActNodParam::PropertyName(int32_t index) const {
  // Index 0 goes straight to the base, so a recorded child whose index is 0 can never lend it its
  // name.
  if (index != 0)
    for (const auto& [child, name] : names_)
      if (child->PropertyIndex() == index) return name;
  return TNodPropSmall::PropertyName(index);
}

// ---- TNodWebActNOD ------------------------------------------------------------------------

void TNodWebActNOD::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdActNod, kIconActor, kTextActObject);
}

// Each row is declared only when the kind keeps it; a change of Modify or
// ReturnAutoLine asks the answering node again. The parameter node is
// declared by hand (its pointer is kept).
const TPropTable<TNodWebActNOD>& TNodWebActNOD::Props() {
  using P = TProps<TNodWebActNOD>;
  using T = TNodWebActNOD;
  using namespace virtual_prop_classes;
  constexpr uint8_t kF = kActPropFlags;
  // Sent without a page: the node may declare parameters for the new setting but has no answer to
  // write into.
  constexpr auto kAskAgain = [](T& n) { n.Send(nullptr, kActPhaseCreate); };
  static constexpr TPropRow<T> kRows[] = {
      P::Declared({kNodPropPath, &TNodAlias::StaticClass, kF, 0})
          .OnlyIf([](const T& n) { return !n.no_path_; })
          .Named("Path"),
      P::Bool({kNodPropModify, kVBool, kF, 0}, &T::modify_)
          .OnChange(kAskAgain)
          .OnlyIf([](const T& n) { return !n.no_modify_; })
          .Named("Modify"),
      P::Bool({kNodPropReturnAutoLine, kVBool, kF, 0}, &T::return_auto_line_)
          .OnChange(kAskAgain)
          .OnlyIf([](const T& n) { return !n.no_new_line_; })
          .Named("ReturnAutoLine"),
      P::Declared(PropByHand(kNodPropParam)).Named("Param"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

void TNodWebActNOD::Action(int action) {
  TNodWebActeur::Action(action);
  if (action == kActCreate) {
    // The order matters: Send comes last because Request passes on param_, and BoundNode needs the
    // Path property. A kind bound through Path has no target yet at this point and is asked later,
    // when Changed reports the path.
    Props().Declare(*this, kNodPropPath, kNodPropReturnAutoLine);
    param_ = DeclareProperty(kNodPropParam, TNodPropActNodParam::StaticClass(), kActPropFlags, 0);
    Send(nullptr, kActPhaseCreate);
  } else if (action == kActStart) {
    Send(nullptr, kActPhaseStart);
  }
}

TNodName TNodWebActNOD::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodWebActeur::PropertyName(index) : TNodName(name);
}

bool TNodWebActNOD::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodWebActeur::GetProperty(index, rec);
}

bool TNodWebActNOD::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodWebActeur::SetProperty(index, rec);
}

// A new path may mean a different answering node, which must declare its own parameters. Only the
// actor's own Path child counts; other changes go to the base.
void TNodWebActNOD::Changed(TNod* node) {
  if (node != nullptr && node->Parent() == this && node->PropertyIndex() == kNodPropPath) {
    Send(nullptr, kActPhaseCreate);
    return;
  }
  TNodWebActeur::Changed(node);
}

// The label and link come from the answering node, so the actor leads to what it displays.
bool TNodWebActNOD::InfoLink(std::string& label, std::string& link) {
  if (TNod* handler = Handler()) return handler->InfoLink(label, link);
  return TNod::InfoLink(label, link);
}

// Gives null when the Path property is absent or its alias has no target. Kinds that drop Path
// therefore override this method.
TNod* TNodWebActNOD::BoundNode() {
  auto* alias = NodCast<TNodAlias>(PropertyNode(kNodPropPath));
  return alias != nullptr ? alias->Target() : nullptr;
}

// Bound node and answering node are kept apart so that subclasses can ask another node than the
// one Path names; here they are the same.
TNod* TNodWebActNOD::Handler() { return BoundNode(); }

// Binds by writing the node's path into the alias. Null does not clear the binding, and a kind
// without Path ignores the call.
void TNodWebActNOD::SetBoundNode(TNod* node) {
  TNod* alias = PropertyNode(kNodPropPath);
  if (node != nullptr && alias != nullptr) alias->SetText(node->FullPath());
}

// Fills the shared part of the context afresh for each call; callers set only what is special to
// their phase, such as page, mode, style or posted text. False means there was no node to ask;
// true means only that one was asked.
bool TNodWebActNOD::Request(uint8_t phase, uint16_t key, TActCallCtx& ctx) {
  ctx.Key = key;
  ctx.Editable = modify_;
  ctx.Param = param_;
  ctx.Kind = param_ != nullptr ? uint8_t(param_->AsSmall()) : 0;
  ctx.Bound = nullptr;
  ctx.ResMode = false;
  ctx.Phase = phase;
  TNod* handler = Handler();
  if (handler == nullptr) return false;
  ctx.Bound = handler;
  const bool change = phase == kActPhasePosted || phase == kActPhaseClick;
  // Modify alone decides for drawing. A post or click also needs the user's level, unless the node
  // checks rights itself: with Modify on, a user of level 1 still gets Editable false on a node
  // whose edit level is 2.
  if (change && !HandlerChecksRights()) ctx.Editable = modify_ && UserReaches(ctx.Page, handler);
  // Drawing phases take over the caller's Interactive; a post or click counts as an action only on
  // an enabled actor; all other phases get false.
  ctx.Action = phase == kActPhaseRender || phase == kActPhaseRefresh ? ctx.Interactive
                                                                      : change && Enabled();
  AskNode(*handler, *this, ctx);
  return true;
}

// For phases whose answer is not read back: the context is dropped after the call.
void TNodWebActNOD::Send(THTMLBuffer* page, uint8_t phase, uint16_t key) {
  TActCallCtx ctx;
  ctx.Page = page;
  Request(phase, key, ctx);
}

std::string TNodWebActNOD::PageURLPath(const THTMLBuffer& page, int32_t arg) const {
  // Addresses the actor's parent rather than the actor itself.
  return NodPathURL(page, Parent(), arg);
}

void TNodWebActNOD::ChangeHiddenFeatures(uint32_t set, uint32_t clear) {
  // Only the low eight bits are passed on: a set mask of 0x104 arrives as 0x04.
  ChangeHidden(uint8_t(set & 0xFF), uint8_t(clear & 0xFF));
}

int32_t TNodWebActNOD::BackgroundColor(const TWebStyleRec& style) {
  TActCallCtx ctx;
  ctx.Style = style;
  // Preset so that a node which leaves the colour alone gives the same -1 as having no node.
  ctx.AnswerColor = -1;
  if (!Request(kActPhaseBackColor, 0, ctx)) return -1;
  return ctx.AnswerColor;
}

// A resource supplies its own states: 0 is Witness, 1 is Fault and any other number is Synchro.
// Any other answering node leaves the question to the base.
bool TNodWebActNOD::DefaultState(int i) {
  if (auto* r = NodCast<TNodRess>(Handler())) {
    if (i == 0) return r->Witness();
    if (i == 1) return r->Fault();
    return r->Synchro();
  }
  return TNodWebActeur::DefaultState(i);
}

uint8_t TNodWebActNOD::SizeMode() {
  // 0xFF stands for "not fixed". Kinds that set a mode at creation skip the question to the node;
  // without a node the mode is 1.
  if (fixed_size_mode_ != 0xFF) return fixed_size_mode_;
  TActCallCtx ctx;
  if (!Request(kActPhaseSizeMode, kActElemContent, ctx)) return 1;
  return ctx.AnswerSizeMode;
}

void TNodWebActNOD::RenderContent(THTMLBuffer& page, uint8_t mode, const TWebStyleRec& style) {
  TActCallCtx ctx;
  ctx.Page = &page;
  ctx.Mode = mode;
  ctx.Style = style;
  // Only an enabled actor in the view mode reacts to the operator; Request copies this into Action
  // for the drawing phases.
  ctx.Interactive = mode == kActModeView && Enabled();
  // The editor's layout and design views run no scripts of the content.
  ctx.NoScripts = mode != kActModeView;
  if (!Request(kActPhaseRender, kActElemContent, ctx)) WriteDottedBox(page, GetCaption());
}

// Unlike RenderContent it has no dotted box to fall back on: without a node the refresh writes
// nothing. The node sends the copy to the parent document itself, through the host's
// EmitCopyToParent.
void TNodWebActNOD::RefreshScript(THTMLBuffer& page, const TWebStyleRec& style) {
  TActCallCtx ctx;
  ctx.Page = &page;
  ctx.Mode = kActModeView;
  ctx.Style = style;
  ctx.Interactive = Enabled();
  Request(kActPhaseRefresh, kActElemContent, ctx);
}

void TNodWebActNOD::ApplyPostedValue(THTMLBuffer& page, uint16_t kind, std::string_view text) {
  TActCallCtx ctx;
  ctx.Page = &page;
  // At most 255 characters of the post reach the node; kind travels as the context's key.
  ctx.Posted = Cut(text, 255);
  Request(kActPhasePosted, kind, ctx);
}

std::string TNodWebActNOD::Clicked(THTMLBuffer& page, uint16_t kind) {
  Send(&page, kActPhaseClick, kind);
  return {};
}

void TNodWebActNOD::HandlePosted(THTMLBuffer& page) {
  Send(&page, kActPhaseEditPosted);
}

void TNodWebActNOD::WriteParamRows(THTMLBuffer& page) {
  if (param_ == nullptr) return;
  TNod* saved = page.PageNode;
  // While the node writes its rows the page points at the parameter node, since the parameters are
  // its children and not the actor's. The old node is put back afterwards so that later rows
  // belong to the actor again.
  page.PageNode = param_;
  // With no parameters declared yet, the node is first asked to create them, so that the next call
  // has something to show.
  if (param_->FirstChild() == nullptr) Send(nullptr, kActPhaseCreate);
  Send(&page, kActPhaseEditRows);
  page.PageNode = saved;
}

// A property the kind does not declare gets no row. no_path_row_ is weaker than no_path_: it hides
// the row but keeps the property.
void TNodWebActNOD::WriteOwnRows(THTMLBuffer& page) {
  if (!no_path_ && !no_path_row_) page.WritePathPropRowId(kTextObjectAddress, kNodPropPath, 35);
  if (!no_modify_ && !control_writes_modifiable_)
    page.WritePropRowId(kTextActModifiable, kNodPropModify);
  if (!no_new_line_) page.WritePropRowId(kTextAutoNewLine, kNodPropReturnAutoLine);
}

void TNodWebActNOD::EditRows(THTMLBuffer& page) {
  TNodWebActeur::EditRows(page);
  WriteOwnRows(page);
  WriteParamRows(page);
}

// ---- the kinds with a fixed node ----------------------------------------------------------------

void TNodWebActRessourceList::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdActRessourceList, kIconActor, kTextActRessList);
}

void TNodWebActRessourceList::Action(int action) {
  // no_path_ comes before the base call because the rows are declared there. The display kind and
  // the size come after it, when the parameter node exists and the base has set its own size.
  if (action == kActCreate) {
    no_path_ = true;
    SetHidden(kActHideLibAlign);
  }
  TNodWebActNOD::Action(action);
  if (action != kActCreate) return;
  if (ParamNode() != nullptr) ParamNode()->SetSmall(0);
  SetSize(400, 300);
}

// Always the resource folder; as Handler is not overridden, the folder also answers the requests.
TNod* TNodWebActRessourceList::BoundNode() { return TNodFolderRessource::Instance(); }

// The folder answers whatever Path names, and Request then puts the folder into ctx.Bound as well.
TNod* TNodWebActForRess::Handler() { return TNodFolderRessource::Instance(); }

void TNodWebActRessListEtat::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdActRessListEtat, kIconActor, kTextActRessStates);
}

void TNodWebActRessListEtat::Action(int action) {
  if (action == kActCreate) {
    SetHidden(kActHideLibAlign | kActHideLegendRow | kActHideHint | kActHideStates |
              kActHideStateLinks);
    // Path stays declared and only its row is hidden, while Modify and ReturnAutoLine are not
    // declared at all. All three flags must be set before the base call below.
    no_path_row_ = no_modify_ = no_new_line_ = true;
    fixed_size_mode_ = 2;
  }
  TNodWebActForRess::Action(action);
  if (action == kActCreate) SetSize(400, 300);
}

void TNodWebActRessListEtatCount::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdActRessListEtatCount, kIconActor, kTextActRessStateCount);
}

// Set up like the state list, except that no size mode is fixed here, which leaves the question to
// SizeMode's request to the node.
void TNodWebActRessListEtatCount::Action(int action) {
  if (action == kActCreate) {
    SetHidden(kActHideLibAlign | kActHideLegendRow | kActHideHint | kActHideStates |
              kActHideStateLinks);
    no_path_row_ = no_modify_ = no_new_line_ = true;
  }
  TNodWebActForRess::Action(action);
  if (action == kActCreate) SetSize(400, 300);
}

void TNodWebActRessOneEtat::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdActRessOneEtat, kIconActor, kTextActRessOneState);
}

void TNodWebActRessOneEtat::Action(int action) {
  TNodWebActRessListEtat::Action(action);
  // The parent class has just set 400 by 300; one state needs a single line, so the height is
  // reduced afterwards.
  if (action == kActCreate) SetSize(400, 30);
}

void TNodWebActZoneList::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdActZoneList, kIconActor, kTextActZoneList);
}

// Fixes size mode 2, so SizeMode never has to ask the node; the actor keeps the base's default
// size.
void TNodWebActZoneList::Action(int action) {
  if (action == kActCreate) {
    no_path_ = true;
    SetHidden(kActHideLibAlign);
    fixed_size_mode_ = 2;
  }
  TNodWebActNOD::Action(action);
}

TNod* TNodWebActZoneList::BoundNode() { return TNodFolderAttribZone::Instance(); }

void TNodWebActEventCount::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdActEventCount, kIconActor, kTextActEventCount);
}

void TNodWebActEventCount::Action(int action) {
  if (action == kActCreate) {
    no_path_ = true;
    // With the flag set, Modify is never declared and has no row: a count offers nothing to
    // change.
    no_modify_ = true;
  }
  TNodWebActNOD::Action(action);
}

TNod* TNodWebActEventCount::BoundNode() { return TNodJrnl::Instance(); }

void TNodWebActEventList::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdActEventList, kIconActor, kTextActEventList);
}

// Calls TNodWebActNOD directly and passes over the parent class TNodWebActEventCount, whose Action
// would set no_modify_. The journal as bound node is still inherited from it.
void TNodWebActEventList::Action(int action) {
  if (action == kActCreate) {
    no_path_ = true;
    SetHidden(kActHideLibAlign);
    fixed_size_mode_ = 2;
  }
  // The list keeps Modify: its events may be acknowledged.
  TNodWebActNOD::Action(action);
}

void TNodWebActEventList::ItemAnswer(THTMLBuffer& page) {
  Send(&page, kActPhaseItemAnswer);
}

// ---- TNodWebActRess --------------------------------------------------------------------------------

void TNodWebActRess::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdActRess, kIconActor, kTextActRessVar);
}

// Path may name a resource or an element inside one; in both cases the resource answers.
TNod* TNodWebActRess::Handler() { return ResourceAtOrAbove(BoundNode()); }

// Replaces the base's version so that ctx.Bound stays the element Path names while its resource is
// asked; ResMode tells the resource that it is itself the element. Rights are checked against the
// element's edit level, not the resource's. The result is true for any bound element, even when no
// resource stands above it and nobody was asked.
bool TNodWebActRess::Request(uint8_t phase, uint16_t key, TActCallCtx& ctx) {
  ctx.Key = key;
  ctx.Editable = Modify();
  ctx.Param = ParamNode();
  ctx.Kind = ParamNode() != nullptr ? uint8_t(ParamNode()->AsSmall()) : 0;
  ctx.Phase = phase;
  TNod* bound = BoundNode();
  ctx.Bound = bound;
  ctx.ResMode = bound != nullptr && NodCast<TNodRess>(bound) != nullptr;
  if (bound == nullptr) return false;
  if (phase == kActPhasePosted || phase == kActPhaseClick)
    ctx.Editable = Modify() && UserReaches(ctx.Page, bound);
  if (TNodRess* resource = ResourceAtOrAbove(bound)) AskNode(*resource, *this, ctx);
  return true;
}

void TNodWebActRess::RenderContent(THTMLBuffer& page, uint8_t mode, const TWebStyleRec& style) {
  // Tested here because Request returns true for an element without a resource, in which case the
  // base would draw nothing, not even the box.
  if (Handler() == nullptr) {
    WriteDottedBox(page, GetCaption());
    return;
  }
  TNodWebActNOD::RenderContent(page, mode, style);
}

void TNodWebActRess::RefreshScript(THTMLBuffer& page, const TWebStyleRec& style) {
  if (Handler() == nullptr) {
    WriteDottedBox(page, GetCaption());
    return;
  }
  TNodWebActNOD::RefreshScript(page, style);
}

void TNodWebActRess::WriteElementChooser(THTMLBuffer& page, TNod* resource) {
  TNod* path = PropertyNode(kNodPropPath);
  if (path == nullptr) return;
  page.WriteSectionRowId(kTextRessElements);
  page.BeginLabelRow(GetLangText(kTextElementList), 0);
  // The list carries the name of the Path property's own field, so a chosen option posts as a new
  // path and rebinds the actor.
  page.WriteMarkup("<select size=1 name=\"" + HtmlAttrEscapeRaw(path->FullPath()) + "\">");
  auto option = [&](const std::string& value, std::string_view caption) {
    page.WriteMarkup("<option value=\"" + HtmlAttrEscapeRaw(value) + "\">");
    page.WriteText(caption);
    page.WriteMarkup("</option>");
  };
  // "---" posts nothing: saving the page without choosing an element keeps
  // the binding (the drop-down comes after the path's own field).
  page.WriteMarkup("<option value=\"\" selected disabled>---</option>");
  // The resource itself is offered first, under the caption for its status; choosing it makes
  // Request set ResMode.
  option(resource->FullPath(), GetLangText(kTextActStatus));
  // Walks the tree below top and stays inside it. Only enabled and published pins become options,
  // each with its full path as value.
  auto pins = [&](TNod* top) {
    for (TNod* n = top->NextInTreeOfClass(top, TNodPropIO::StaticClass()); n != nullptr;
         n = n->NextInTreeOfClass(top, TNodPropIO::StaticClass())) {
      auto* pin = NodCast<TNodPropIO>(n);
      if (pin != nullptr && pin->Enabled() && n->IsPublished()) option(n->FullPath(), n->GetCaption());
    }
  };
  pins(resource);
  page.WriteMarkup("</select>");
  page.EndLabelRow();
  TNod* bound = BoundNode();
  page.WriteTextRow(GetLangText(kTextDisplayedElement),
                    bound == resource  ? std::string(GetLangText(kTextActStatus))
                    : bound != nullptr ? bound->GetCaption()
                                       : std::string());
}

// Starts from TNodWebActeur's rows, not TNodWebActNOD's, to give the path its own label and leave
// out the Modify row. Until Path leads to a resource there are no elements or parameters to show,
// so the page ends there.
void TNodWebActRess::EditRows(THTMLBuffer& page) {
  TNodWebActeur::EditRows(page);
  page.WritePathPropRowId(kTextRessource, kNodPropPath, 35);
  page.WritePropRowId(kTextAutoNewLine, kNodPropReturnAutoLine);
  TNod* resource = Handler();
  if (ParamNode() == nullptr || resource == nullptr) return;
  WriteElementChooser(page, resource);
  WriteParamRows(page);
}

// ---- shared ---------------------------------------------------------------------------------------------

void ActorParamDeclare(TNodWebActNOD& actor, int32_t n, const TNodClass& cls,
                       std::string_view default_text, uint32_t text_id) {
  TNod* param = actor.ParamNode();
  if (param == nullptr) return;
  // Looked up before the declaration, which would make the property exist in any case. The create
  // phase runs again after each change of path or display kind; the default text goes only into a
  // property that was missing, so a value already set survives.
  const bool missing = param->FindDeclaredProperty(n, cls, text_id) == nullptr;
  TNod* p = param->DeclareProperty(n, cls, kActPropFlags, text_id);
  if (missing && p != nullptr) param->SetChildText(n, default_text);
}

bool WebActParamMissing(const TActCallCtx& ctx, int32_t n) {
  // Also true when the actor has no parameter node at all, so a caller that gets false may use
  // parameter n without further tests.
  return ctx.Param == nullptr || ctx.Param->PropertyNode(n) == nullptr;
}
