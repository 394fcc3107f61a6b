/*
 * Implements a screen node: its properties, its title and the list of panels that have it as their
 * home. Property access goes through one table and falls back to the boolean variable beneath,
 * while setting the Show child to true leads to ShowOnTerminals. That walk climbs from this screen
 * through its ancestor screens and asks the attached panels to switch. The panel operations are
 * empty defaults here, so a derived screen supplies the drawing and the key handling.
 */
#include "terminals/text/dolmec_screen.h"

#include <algorithm>

#include "terminals/text/text_terminal_ids.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodScreen, TNodVarBoolean)

void TNodScreen::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, 0, kIconScreen, 0);
}

const TPropTable<TNodScreen>& TNodScreen::Props() {
  using P = TProps<TNodScreen>;
  using T = TNodScreen;
  using namespace virtual_prop_classes;
  static constexpr P::Row kRows[] = {
      P::Declared({kScreenPropShow, &TNodPropProcedure::StaticClass, kPropFlagsShown, 0}).Named("Show"),
      P::Computed(
           {kScreenPropTitle, kVString, kPropFlagsStored, 0},
           [](T& n, TVODRecord& rec) {
             MakeValueString(rec, n.title_);
             return true;
           },
           [](T& n, int32_t, const TVODRecord& rec) {
             n.SetTitle(ValueAsText(rec));
             return true;
           })
          .Named("Title"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

void TNodScreen::Action(int action) {
  TNodVarBoolean::Action(action);
  if (action == kActCreate) {
    Props().Declare(*this);
    title_ = std::string(GetName().Str()).substr(0, kScreenTitleMax);
    value_ = true;
  } else if (action == kActRelease) {
    // Runs while the object is still whole, so a derived Leave can be reached; from the destructor
    // only the empty one below is left.
    DetachTerminals();
  }
}

TNodScreen::~TNodScreen() {
  // A panel never keeps a screen that is gone (the ancestors' panels left it
  // at the release action).
  const std::vector<TDolmecTerminal*> attached = terminals_;
  // HomeGone calls back into Detach, which erases from terminals_, hence the copy.
  for (TDolmecTerminal* t : attached) {
    t->LeaveScreen(this);
    t->HomeGone(this);
  }
}

TNodName TNodScreen::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  if (!name.empty()) return TNodName(name);
  return TNodVarBoolean::PropertyName(index);
}

bool TNodScreen::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the table does not serve the index and the base is asked; a served false
  // is final.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodVarBoolean::GetProperty(index, rec);
}

bool TNodScreen::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodVarBoolean::SetProperty(index, rec);
}

void TNodScreen::Changed(TNod* node) {
  TNodVarBoolean::Changed(node);
  // The parent test keeps out other nodes with the same property number; setting Show to false
  // switches nothing.
  if (node != nullptr && node->Parent() == this && node->PropertyIndex() == kScreenPropShow &&
      node->AsBoolean())
    ShowOnTerminals();
}

std::string TNodScreen::GetCaption() const { return title_; }

void TNodScreen::SetTitle(std::string_view title) {
  title_ = std::string(title.substr(0, kScreenTitleMax));
}

// With no context made, the session's ShowScreen stops before it drops the panel's current screen.
bool TNodScreen::Enter(TDolmecTerminal&, std::unique_ptr<TDolmecScreenContext>&) { return false; }
void TNodScreen::Render(TDolmecTerminal&, TDolmecScreenContext&, std::string&, bool) {}
void TNodScreen::KeyPressed(TDolmecTerminal&, TDolmecScreenContext&, uint8_t, bool) {}
void TNodScreen::Cycle(TDolmecTerminal&, TDolmecScreenContext&) {}
void TNodScreen::Leave(TDolmecTerminal&, TDolmecScreenContext&) {}

void TNodScreen::Attach(TDolmecTerminal* term) {
  if (term != nullptr && std::find(terminals_.begin(), terminals_.end(), term) == terminals_.end())
    terminals_.push_back(term);
}

void TNodScreen::Detach(TDolmecTerminal* term) {
  terminals_.erase(std::remove(terminals_.begin(), terminals_.end(), term), terminals_.end());
}

TNodScreen* TNodScreen::ParentScreen() const {
  // Nodes of other classes in between are skipped.
  for (TNod* p = Parent(); p != nullptr; p = p->Parent()) {
    if (auto* s = NodCast<TNodScreen>(p)) return s;
  }
  return nullptr;
}

void TNodScreen::ShowOnTerminals() {
  for (TNodScreen* s = this; s != nullptr; s = s->ParentScreen()) {
    // A panel may detach while it switches: walk a copy.
    const std::vector<TDolmecTerminal*> attached = s->terminals_;
    // The argument stays this while s climbs: with Sub under Home, panels attached to Home are
    // told to show Sub.
    for (TDolmecTerminal* t : attached) t->ShowScreen(this);
  }
}

void TNodScreen::DetachTerminals() {
  for (TNodScreen* s = this; s != nullptr; s = s->ParentScreen()) {
    const std::vector<TDolmecTerminal*> attached = s->terminals_;
    // A panel showing another screen ignores this, and its attachment to its home stays.
    for (TDolmecTerminal* t : attached) t->LeaveScreen(this);
  }
}
