/*
 * Mirrors one dial-out agent into a resource's status pin and alarm input. Create declares the
 * alias and the pin; after that, start, a change of the alias and each cycle go through Follow,
 * which resolves the agent with BindAgent, caches its run state and sets the alarm input. Reads of
 * the status property get the cached value, while ValueText resolves the agent anew. The page code
 * writes a status section, and an agent choice for installers only.
 */
#include "alarms/core/tele_resource.h"

#include "alarms/core/alarms_texts.h"
#include "alarms/core/tele_agent.h"
#include "alarms/core/tele_folder.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ids.h"
#include "tree/values/links.h"
#include "tree/values/pins.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int32_t kResourceLabelWidth = 300;
constexpr int16_t kStatusPinRow = 2;

}  // namespace

BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TNodRessTelegestion, TNodRessSystem)

const TPropTable<TNodRessTelegestion>& TNodRessTelegestion::Props() {
  using P = TProps<TNodRessTelegestion>;
  using T = TNodRessTelegestion;
  static constexpr P::Row kRows[] = {
      P::Declared(
          {kTeleRessPropAgent, &TNodAlias::StaticClass, kPropFlagsStored, kTextTeleColumnAgent}),
      P::Computed(PropByHand(kTeleRessPropStatus),
                  [](T& r, TVODRecord& rec) {
                    MakeValueLong(rec, r.run_state_);
                    return true;
                  }),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

void TNodRessTelegestion::Action(int action) {
  if (action == kActCreate) {
    // A class already set by a subclass is kept. Otherwise agents of any class are accepted, and
    // the later dereferences of wanted_class_ have a target.
    if (wanted_class_ == nullptr) wanted_class_ = &TNodAgentTelegestion::StaticClass();
    SetActivationTextId(kTextTeleAgentInError);
  }
  TNodRessSystem::Action(action);
  switch (action) {
    case kActCreate:
      if (auto* alias = NodCast<TNodAlias>(Props().Declare(*this, kTeleRessPropAgent)))
        alias->SetTargetClass(*wanted_class_);
      NodDeclarePin(this, kTeleRessPropStatus, TNodPropIOOutVirtualInteger::StaticClass(),
                    kTextPropStatus, true, true, kStatusPinRow);
      break;
    case kActStart:
      Follow();
      break;
    default:
      break;
  }
}

bool TNodRessTelegestion::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the table does not serve this index. A served false is returned as it is
  // and does not go on to the base class.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRessSystem::GetProperty(index, rec);
}

bool TNodRessTelegestion::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRessSystem::SetProperty(index, rec);
}

void TNodRessTelegestion::Changed(TNod* node) {
  TNodRessSystem::Changed(node);
  if (node != nullptr && node->Parent() == this && node->PropertyIndex() == kTeleRessPropAgent)
    Follow();
}

TNodAgentTelegestion* TNodRessTelegestion::BindAgent() const {
  TNod* alias = PropertyNode(kTeleRessPropAgent);
  TNod* target = alias != nullptr ? NodResolveAlias(alias) : nullptr;
  if (target == nullptr || target == alias || wanted_class_ == nullptr) return nullptr;
  // The cast below would accept every agent class, so the narrower wanted class is tested first;
  // an agent of another class counts as unbound.
  if (!target->Class().InheritsFrom(*wanted_class_)) return nullptr;
  return NodCast<TNodAgentTelegestion>(target);
}

void TNodRessTelegestion::Follow() {
  TNodAgentTelegestion* agent = BindAgent();
  const uint8_t state = agent != nullptr ? agent->RunState() : uint8_t(kAgentStopped);
  if (state != run_state_) {
    // Stored before the notification, so a reader that reacts to it gets the new state.
    run_state_ = state;
    NotifyChildChange(kTeleRessPropStatus);
  }
  // Set on each pass, outside the test above, because the error can come or go while the run state
  // stays the same.
  SetWitnessInput(agent != nullptr && agent->InError());
}

// Polling brings the agent's own changes here, since Changed reacts only to the alias.
void TNodRessTelegestion::Cycle() {
  Follow();
}

std::string TNodRessTelegestion::ValueText() {
  TNodAgentTelegestion* agent = BindAgent();
  return agent != nullptr ? agent->StateCaption() : std::string(kRessNoValueText);
}

void TNodRessTelegestion::HtmlPageTabs(TRessPage& page) {
  TNodRessSystem::HtmlPageTabs(page);
  if (page.Installer()) page.Html.WriteTabId(kTextParameters, this, kTeleRessSecParameters, 0, {});
}

void TNodRessTelegestion::HtmlPageSection(TRessPage& page) {
  TNodRessSystem::HtmlPageSection(page);
  THTMLBuffer& html = page.Html;
  html.PageNode = this;
  if (page.Section() == kTeleRessSecStatus) {
    html.BeginFormTable(kResourceLabelWidth, 0);
    page.StatusRow(*this);
    html.EndTable();
    return;
  }
  // The section can be requested by number without its tab, so the installer test is repeated
  // here.
  if (page.Section() != kTeleRessSecParameters || !page.Installer()) return;
  html.BeginFormTable(kResourceLabelWidth, 0);
  html.WriteSectionRowId(kTextLink);
  TNod* alias = PropertyNode(kTeleRessPropAgent);
  TNodFolderTelegestion* folder = TelegestionFolder();
  if (alias != nullptr && folder != nullptr) {
    html.BeginLabelRow(Lang(kTextTeleColumnAgent), 0);
    folder->HtmlAgentSelect(html, *alias, *wanted_class_, 0, page.Editable());
    html.EndLabelRow();
  }
  html.EndTable();
}
