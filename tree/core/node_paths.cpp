// Node names, paths, lookup, adding, renaming and moving.
#include <algorithm>
#include <string>
#include <vector>

#include "kernel/lib/text_ops.h"
#include "tree/core/node.h"
#include "tree/core/root.h"

namespace {

// Upper bound for the path texts built here and for the part of a searched path that is read; the
// tests expect 127 characters. Longer text is cut without notice, so a cut path may not lead back
// to its node.
constexpr size_t kPathMax = kVODPathMax;

void CutTo(std::string& text, size_t max) {
  if (text.size() > max) text.resize(max);
}

// True when the name cleans to nothing.
bool EmptyName(std::string_view name) { return SameNodName(name, {}); }

// The width is a minimum, not a limit: 7 with width 2 gives "07", 123 with width 2 stays "123",
// and width 0 pads nothing. Callers pass counters from 1 up.
std::string ZeroPadded(int64_t n, int width) {
  std::string digits = std::to_string(n);
  if (width > 0 && digits.size() < size_t(width)) digits.insert(0, size_t(width) - digits.size(), '0');
  return digits;
}

// prefix + digits in 19 characters: the prefix gives way, so that every
// counter makes a new name and a search for a free one ends.
std::string NameWithNumber(std::string_view prefix, const std::string& digits) {
  // Digits that fill the whole name leave no room for a prefix, and the subtraction below relies
  // on digits being shorter than the limit.
  if (digits.size() >= kVODNameMax) return digits.substr(0, kVODNameMax);
  // With 19 characters allowed, a 19-letter prefix and "1" keep 18 letters of the prefix; a
  // shorter prefix is taken whole.
  std::string name(prefix.substr(0, kVODNameMax - digits.size()));
  name += digits;
  return name;
}

// The process-wide memory of TNod::UniqueTreeName.
struct TUniqueNameMemory {
  // Kept in its cleaned form, so two spellings that clean alike go on with one count.
  std::string prefix;
  // Compared by address: another class object starts the count again even when the prefix is the
  // same.
  const TNodClass* cls = nullptr;
  // The last number tried, so the next search begins one above it.
  int64_t counter = 0;
};

// One object for the process, made at the first call. Searches in different trees share it, so a
// search with another prefix or class wipes the count of the one before.
TUniqueNameMemory& UniqueNameMemory() {
  static TUniqueNameMemory memory;
  return memory;
}

// The nodes from one up to an ancestor, on the stack for any usual depth
// (pages make paths of many fields each).
class TNodChain {
 public:
  void Add(const TNod* node) {
    if (count_ < kStackDepth) {
      stack_[count_] = node;
    } else {
      // The 33rd node moves the chain over: the 32 stack entries are copied first, so that deep_
      // holds the whole chain from index 0 and At needs only one of the two arrays.
      if (deep_.empty()) deep_.assign(stack_, stack_ + kStackDepth);
      deep_.push_back(node);
    }
    ++count_;
  }
  size_t Count() const { return count_; }
  // Index 0 is the node the walk began at and the last index is the topmost one. There is no
  // bounds check, so i must be below Count().
  const TNod* At(size_t i) const { return count_ <= kStackDepth ? stack_[i] : deep_[i]; }

 private:
  static constexpr size_t kStackDepth = 32;
  // Left uninitialised; only the first count_ entries hold a node.
  const TNod* stack_[kStackDepth];
  std::vector<const TNod*> deep_;
  size_t count_ = 0;
};

// Each node's children are read after its own Moved: what it made there
// (or dropped) in answer is what is walked.
void TellMoved(TNod* node) {
  node->Moved();
  for (TNod* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
    TellMoved(child);
}

}  // namespace

// ---------------------------------------------------------------------------
// Names and paths

std::string TNod::DisplayName() const {
  // Works on a copy, as the node must keep its "~": a "." in a name would be read as a path
  // separator. "Z~W" shows as "Z.W", but looking up ":System.Z.W" seeks a child W under Z and does
  // not find the node.
  std::string name = GetName().Str();
  for (char& c : name) {
    if (c == '~') c = '.';
  }
  return name;
}

// Climbs from this node towards top, collecting nodes, then writes the names in reverse. If top is
// not an ancestor, or is null, the climb ends at the root and the path starts there.
std::string TNod::PathBetween(const TNod* top, bool include_top) const {
  // Without this test, a node asked for the path to itself would break out with an empty chain
  // anyway; the early return saves the work.
  if (this == top && !include_top) return {};
  TNodChain chain;
  for (const TNod* n = this; n != nullptr; n = n->parent_) {
    if (n == top && !include_top) break;
    chain.Add(n);
    if (n == top) break;
  }
  std::string path;
  // Twelve characters a level is only a guess for the reservation; the text may grow past it.
  path.reserve(std::min(chain.Count() * 12, kPathMax));
  // The chain runs from the node upwards, so it is read backwards to put the top name first. The
  // test comes before the decrement, which keeps the unsigned index from wrapping at 0.
  for (size_t i = chain.Count(); i-- > 0;) {
    const TNodName name = chain.At(i)->GetName();
    path += name.View();
    // The root's ":" stands in front without a dot.
    if (i > 0 && name.View() != ":") path += '.';
  }
  CutTo(path, kPathMax);
  return path;
}

// The root is included, and its name ":" opens the text: ":System.X.A".
std::string TNod::FullPath() const { return PathBetween(root_, true); }

// The climb stops before the node without a parent, so the root adds no name of its own. Names go
// through DisplayName, which makes this a text to show or link rather than one for FindByPath.
std::string TNod::WebPath() const {
  TNodChain chain;
  for (const TNod* n = this; n != nullptr && n->parent_ != nullptr; n = n->parent_) {
    chain.Add(n);
  }
  if (chain.Count() == 0) return "/";
  std::string path;
  path.reserve(std::min(chain.Count() * 12, kPathMax));
  for (size_t i = chain.Count(); i-- > 0;) {
    path += '/';
    path += chain.At(i)->DisplayName();
  }
  CutTo(path, kPathMax);
  return path;
}

// The length limit was applied to the web path alone; the station's prefix comes on top of it.
std::string TNod::PrefixedWebPath() const { return root_->StationURL() + WebPath(); }

// Writes what ResolvePathAt reads: the first dot stands for this node and a further dot for a
// parent. Three cases are told apart: target at or above this node, target below it, and target in
// another branch.
std::string TNod::RelativePathTo(const TNod* target) const {
  if (target == nullptr) return {};
  std::string path;
  if (IsWithin(target)) {
    // IsWithin has just confirmed the ancestor, so a result of 0 from LevelsBelow can only mean
    // the node itself, which gives ".". Two levels up gives "...".
    path.assign(size_t(LevelsBelow(target)) + 1, '.');
  } else if (target->IsWithin(this)) {
    path = "." + target->PathBetween(this, false);
  } else {
    // One dot per level climbed to the nearest ancestor holding the target.
    size_t levels = 0;
    // From :System.X.A to :System.Y.B the climb passes A and X and stops at System with levels 2,
    // so three dots and "Y.B" make "...Y.B".
    const TNod* a = this;
    while (a != nullptr && !target->IsWithin(a)) {
      a = a->parent_;
      ++levels;
    }
    // The climb ran out of parents, so the two nodes share no ancestor and no relative path
    // exists.
    if (a == nullptr) return {};
    path.assign(levels + 1, '.');
    path += target->PathBetween(a, false);
  }
  CutTo(path, kPathMax);
  return path;
}

// ---------------------------------------------------------------------------
// Lookup

TNod* TNod::FindByPath(std::string_view path) const {
  return FindByPathOfClass(path, TNod::StaticClass());
}

// Resolves an upper-cased copy of the path, then checks the class of the one node found. It does
// not look on for a namesake of the right class, as ChildByNameOfClass does.
TNod* TNod::FindByPathOfClass(std::string_view path, const TNodClass& cls) const {
  std::string upath;
  bool cut = false;
  for (char c : path) {
    if (upath.size() >= kPathMax) break;
    if (c == ' ') {
      cut = true;
      break;
    }
    upath.push_back(CharUpper(c));
  }
  // An empty path, or one starting with a blank, ends here, before the second try with the whole
  // text.
  if (upath.empty()) return nullptr;
  TNod* node = ResolvePathAt(upath, 0);
  // A path is cut before its first blank, but a property is named by its
  // dictionary text, which may hold blanks, and pages name their fields by
  // the property's full path: when the cut path names nothing, the whole
  // path is tried, so such a field can be posted back.
  if (node == nullptr && cut) {
    upath.clear();
    for (char c : path) {
      if (upath.size() >= kPathMax) break;
      upath.push_back(CharUpper(c));
    }
    node = ResolvePathAt(upath, 0);
  }
  return node != nullptr && node->IsA(cls) ? node : nullptr;
}

// The first character picks the starting point: "." is this node, ":" the root, and anything else
// must be this node's own name. So from X, "X.A" and ".A" both lead to its child A.
TNod* TNod::ResolvePathAt(std::string_view upath, size_t pos) const {
  if (pos >= upath.size()) return nullptr;
  const char c = upath[pos];
  if (c == '.') {
    if (pos + 1 == upath.size()) return const_cast<TNod*>(this);
    if (upath[pos + 1] == '.') {
      // Only one dot is consumed, so the parent reads the second as its own leading dot. From X,
      // "..Y" becomes ".Y" at System, which seeks the child Y; another dot would climb again.
      // Above the root there is nothing to find.
      return parent_ != nullptr ? parent_->ResolvePathAt(upath, pos + 1) : nullptr;
    }
    return SeekChildPath(upath, pos + 1);
  }
  if (c == ':') {
    if (pos + 1 == upath.size()) return root_;
    return root_->SeekChildPath(upath, pos + 1);
  }
  return MatchPathName(upath, pos);
}

// Compares the part up to the next dot with this node's own name and leaves the rest to the
// children.
TNod* TNod::MatchPathName(std::string_view upath, size_t pos) const {
  size_t end = upath.find('.', pos);
  if (end == std::string_view::npos) end = upath.size();
  if (end == pos) return nullptr;
  if (!SameNodName(GetName().View(), upath.substr(pos, end - pos))) return nullptr;
  if (end == upath.size()) return const_cast<TNod*>(this);
  if (end + 1 == upath.size()) return nullptr;  // a lone dot at the end
  return SeekChildPath(upath, end + 1);
}

TNod* TNod::SeekChildPath(std::string_view upath, size_t pos) const {
  // The name sought is cut from the path once for all the children (each
  // child does what MatchPathName would).
  size_t end = upath.find('.', pos);
  if (end == std::string_view::npos) end = upath.size();
  // Two separators in a row, as in ":System..D", leave an empty name, which matches nothing.
  if (end == pos) return nullptr;
  const std::string_view name = upath.substr(pos, end - pos);
  const bool last = end == upath.size();
  if (!last && end + 1 == upath.size()) return nullptr;  // a lone dot at the end
  for (TNod* c = first_child_; c != nullptr; c = c->NextSibling()) {
    if (!SameNodName(c->GetName().View(), name)) continue;
    if (last) return c;
    // Siblings of the same name are tried in turn.
    if (TNod* found = c->SeekChildPath(upath, end + 1)) return found;
  }
  return nullptr;
}

TNod* TNod::ChildByName(std::string_view name) const {
  // Names are compared in cleaned form, so a name that cleans to nothing would equal a child's
  // name that also does; it is refused before the search.
  if (EmptyName(name)) return nullptr;
  for (TNod* c = first_child_; c != nullptr; c = c->NextSibling()) {
    if (SameNodName(c->GetName().View(), name)) return c;
  }
  return nullptr;
}

TNod* TNod::ChildByNameOfClass(std::string_view name, const TNodClass& cls) const {
  if (EmptyName(name)) return nullptr;
  for (TNod* c = first_child_; c != nullptr; c = c->NextSibling()) {
    // The class is part of the search: a namesake of another class is passed over and a later
    // sibling can still match.
    if (c->IsA(cls) && SameNodName(c->GetName().View(), name)) return c;
  }
  return nullptr;
}

TNod* TNod::ChildByNameAndID(std::string_view name, int32_t class_id) const {
  if (EmptyName(name)) return nullptr;
  for (TNod* c = first_child_; c != nullptr; c = c->NextSibling()) {
    // The class ID must be equal; no IsA test is made, so belonging to a derived class is not
    // enough.
    if (c->ClassID() == class_id && SameNodName(c->GetName().View(), name)) return c;
  }
  return nullptr;
}

// Counts children from 1, with 0 standing for the node itself. For 2 the walk takes one step, from
// the first child to the second; past the end it gives null.
TNod* TNod::ChildAt(int32_t n) const {
  if (n == 0) return const_cast<TNod*>(this);
  if (n < 0) return nullptr;
  TNod* c = first_child_;
  while (c != nullptr && --n > 0) c = c->NextSibling();
  return c;
}

TNod* TNod::NthChildOfClass(int32_t n, const TNodClass& cls) const {
  if (n <= 0) return nullptr;
  for (TNod* c = first_child_; c != nullptr; c = c->NextSibling()) {
    // The count falls only for children that pass the class test, because the right side of the &&
    // is skipped for the others.
    if (c->IsA(cls) && --n == 0) return c;
  }
  return nullptr;
}

TNod* TNod::FirstChildOfClass(const TNodClass& cls) const {
  for (TNod* c = first_child_; c != nullptr; c = c->NextSibling()) {
    if (c->IsA(cls)) return c;
  }
  return nullptr;
}

TNod* TNod::LastChildOfClass(const TNodClass& cls) const {
  for (TNod* c = last_child_; c != nullptr; c = c->PrevSibling()) {
    if (c->IsA(cls)) return c;
  }
  return nullptr;
}

// Walks the list on every call, as no count is kept.
int32_t TNod::CountChildren() const {
  int32_t n = 0;
  for (TNod* c = first_child_; c != nullptr; c = c->NextSibling()) ++n;
  return n;
}

int32_t TNod::CountChildrenOfClass(const TNodClass& cls) const {
  int32_t n = 0;
  for (TNod* c = first_child_; c != nullptr; c = c->NextSibling()) {
    if (c->IsA(cls)) ++n;
  }
  return n;
}

// Start with a null cursor. At the end the cursor is null again, so a further call would start
// over; stop at the first false. The cursor's node must still be a child when the next call reads
// its sibling.
bool TNod::NextChild(TNod*& cursor) const {
  cursor = cursor != nullptr ? cursor->NextSibling() : first_child_;
  return cursor != nullptr;
}

bool TNod::NextChildOfClass(TNod*& cursor, const TNodClass& cls) const {
  // Steps before testing, so that the child returned last is not returned again.
  do {
    cursor = cursor != nullptr ? cursor->NextSibling() : first_child_;
  } while (cursor != nullptr && !cursor->IsA(cls));
  return cursor != nullptr;
}

bool TNod::PrevChildOfClass(TNod*& cursor, const TNodClass& cls) const {
  do {
    // A null cursor starts at the last child, and the walk goes backwards.
    cursor = cursor != nullptr ? cursor->PrevSibling() : last_child_;
  } while (cursor != nullptr && !cursor->IsA(cls));
  return cursor != nullptr;
}

// The search starts at the head of the list, so this node itself can be the answer. Without a
// parent the walk begins at the node, the only starting point there is.
TNod* TNod::FirstSiblingOfClass(const TNodClass& cls) const {
  const TNod* first = parent_ != nullptr ? parent_->first_child_ : this;
  for (const TNod* s = first; s != nullptr; s = s->NextSibling()) {
    if (s->IsA(cls)) return const_cast<TNod*>(s);
  }
  return nullptr;
}

// Starts beside this node, which is therefore not a candidate, unlike in FirstSiblingOfClass and
// LastSiblingOfClass.
TNod* TNod::PrevSiblingOfClass(const TNodClass& cls) const {
  for (TNod* s = PrevSibling(); s != nullptr; s = s->PrevSibling()) {
    if (s->IsA(cls)) return s;
  }
  return nullptr;
}

TNod* TNod::NextSiblingOfClass(const TNodClass& cls) const {
  for (TNod* s = NextSibling(); s != nullptr; s = s->NextSibling()) {
    if (s->IsA(cls)) return s;
  }
  return nullptr;
}

TNod* TNod::LastSiblingOfClass(const TNodClass& cls) const {
  const TNod* last = parent_ != nullptr ? parent_->last_child_ : this;
  for (const TNod* s = last; s != nullptr; s = s->PrevSibling()) {
    if (s->IsA(cls)) return const_cast<TNod*>(s);
  }
  return nullptr;
}

// Pre-order step: first child, else the next sibling of the nearest node on the way up that has
// one. With skip_children the whole branch below this node is passed over.
TNod* TNod::NextInTree(const TNod* top, bool skip_children) const {
  if (!skip_children && first_child_ != nullptr) return first_child_;
  // Reaching top ends the walk before top's own siblings are looked at, which keeps it inside the
  // branch. A null top lets it run to the end of the tree.
  for (const TNod* n = this; n != nullptr && n != top; n = n->parent_) {
    if (TNod* next = n->NextSibling()) return next;
  }
  return nullptr;
}

TNod* TNod::NextInTreeOfClass(const TNod* top, const TNodClass& cls) const {
  TNod* n = NextInTree(top, false);
  while (n != nullptr && !n->IsA(cls)) n = n->NextInTree(top, false);
  return n;
}

int32_t TNod::CountInTreeOfClass(const TNodClass& cls) const {
  int32_t count = 0;
  // Begins with the step after this node, so the node itself is not counted; this node also serves
  // as the top that bounds the walk.
  for (TNod* n = NextInTreeOfClass(this, cls); n != nullptr; n = n->NextInTreeOfClass(this, cls)) {
    ++count;
  }
  return count;
}

TNod* TNod::NthInTreeOfClass(const TNodClass& cls, int32_t n) const {
  if (n <= 0) return nullptr;
  for (TNod* c = NextInTreeOfClass(this, cls); c != nullptr; c = c->NextInTreeOfClass(this, cls)) {
    if (--n == 0) return c;
  }
  return nullptr;
}

// A node counts as within itself. MoveToParent relies on that to refuse a node as its own parent.
bool TNod::IsWithin(const TNod* other) const {
  if (other == nullptr) return false;
  for (const TNod* n = this; n != nullptr; n = n->parent_) {
    if (n == other) return true;
  }
  return false;
}

TNod* TNod::AncestorOfClass(const TNodClass& cls) const {
  for (TNod* n = parent_; n != nullptr; n = n->parent_) {
    if (n->IsA(cls)) return n;
  }
  return nullptr;
}

// Gives 0 both for the node itself and for a node that is not above it; use IsWithin first where
// the difference matters.
int32_t TNod::LevelsBelow(const TNod* ancestor) const {
  int32_t levels = 0;
  for (const TNod* n = this; n != nullptr; n = n->parent_, ++levels) {
    if (n == ancestor) return levels;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Adding and naming

TNod* TNod::AddChild(const TNodClass& cls, std::string_view name, bool start) {
  const std::string clean = CleanNodName(name);
  if (clean.empty()) {
    root_->pending_mark_ = 0;
    return nullptr;
  }
  TNod* child = ChildByName(clean);
  if (child != nullptr) {
    // A child of another class is left as it is.
    if (child->IsA(cls)) child->creation_mark_ = root_->pending_mark_;
  } else {
    child = TNod::Create(cls, clean, this);
  }
  // Cleared only after Create, so that the mark still stands while the child is being made.
  root_->pending_mark_ = 0;
  if (child == nullptr || !child->IsA(cls)) return nullptr;
  // An existing child gets the start action as well, not just a new one.
  if (start) child->ApplyAction(kActStart);
  return child;
}

// Sets the mark that AddChild uses up, and withholds the start from it, since here the start also
// depends on this node's state: children of a node still in kNodBuilt are not started.
TNod* TNod::AddFixedChild(const TNodClass& cls, std::string_view name, bool start, int32_t mark) {
  root_->pending_mark_ = mark;
  TNod* child = AddChild(cls, name, false);
  if (child != nullptr && start && state_ != kNodBuilt) child->ApplyAction(kActStart);
  return child;
}

// Walks down the path and makes a folder for each missing level, then gives the last name to
// AddChild. Unlike FindByPath, a bare first name means a child of this node, and leading double
// dots do not climb: they leave an empty name, which fails.
TNod* TNod::ForcePath(std::string_view path, const TNodClass& cls) {
  TNod* node = this;
  if (!path.empty() && path[0] == ':') {
    node = root_;
    path.remove_prefix(1);
  } else if (!path.empty() && path[0] == '.') {
    path.remove_prefix(1);
  }
  for (;;) {
    const size_t dot = path.find('.');
    const bool last = dot == std::string_view::npos;
    const std::string name = CleanNodName(path.substr(0, last ? path.size() : dot));
    // Folders made for earlier parts of the path stay when a later part is refused.
    if (name.empty()) return nullptr;
    if (last) return node->AddChild(cls, name, true);
    // An existing child on the way is used whatever its class; only the last name is held to cls.
    TNod* next = node->ChildByName(name);
    if (next == nullptr) next = node->AddChild(TNodFolder::StaticClass(), name, true);
    if (next == nullptr) return nullptr;
    node = next;
    path.remove_prefix(dot + 1);
  }
}

bool TNod::Rename(std::string_view name) {
  const std::string clean = CleanNodName(name);
  if (clean.empty()) return false;
  const TNodName old = GetName();
  // The node's own name is taken away during the search, so it cannot clash with itself: "A" may
  // become "a". Both ways out of the search must set a name again.
  SetName({});
  if (parent_ != nullptr) {
    for (TNod* s = parent_->first_child_; s != nullptr; s = s->NextSibling()) {
      if (SameNodName(s->GetName().View(), clean)) {
        SetName(old.View());
        return false;
      }
    }
  }
  SetName(clean);
  return true;
}

// Tries 1, 2, 3 and so on and returns the first free name. It only finds the name; nothing is
// reserved, so a second call before the name is used gives the same one.
std::string TNod::UniqueChildName(std::string_view prefix) const {
  for (int64_t i = 1;; ++i) {
    std::string name = NameWithNumber(prefix, std::to_string(i));
    if (ChildByName(name) == nullptr) return name;
  }
}

// The counter is both input and output: the search starts one above it and leaves it at the number
// last tried. With 5 and one digit, "N6" comes back if free and the counter is 6.
std::string TNod::NumberedChildName(std::string_view prefix, int digits, int32_t& counter) const {
  // The limit is the largest number of that many digits; any digits value other than 1, 2 or 3
  // gets 9999.
  const int32_t max = digits == 1 ? 9 : digits == 2 ? 99 : digits == 3 ? 999 : 9999;
  while (counter < max) {
    ++counter;
    std::string name = NameWithNumber(prefix, ZeroPadded(counter, digits));
    if (ChildByName(name) == nullptr) return name;
  }
  // The numbers up to the limit are used up; the caller must take an empty text as failure.
  return {};
}

std::string TNod::NumberedChildName(std::string_view prefix, int digits) const {
  int32_t counter = 0;
  return NumberedChildName(prefix, digits, counter);
}

std::string TNod::UniqueTreeName(std::string_view prefix, int width, bool reset,
                                 const TNodClass& cls) const {
  const std::string clean = CleanNodName(prefix);
  TUniqueNameMemory& memory = UniqueNameMemory();
  if (clean != memory.prefix || &cls != memory.cls) {
    memory.counter = 0;
    memory.prefix = clean;
    memory.cls = &cls;
  }
  // A reset starts from 1 again even when prefix and class are those of the last search.
  if (reset) memory.counter = 0;
  for (;;) {
    // The count is raised before the name is checked and stays raised, so two calls in a row give
    // "B1" and "B2" though no node took the first.
    ++memory.counter;
    std::string name = NameWithNumber(clean, ZeroPadded(memory.counter, width));
    bool taken = false;
    // The whole branch below this node is searched for each number; this node's own name is not
    // compared.
    for (TNod* n = NextInTreeOfClass(this, cls); n != nullptr && !taken;
         n = n->NextInTreeOfClass(this, cls)) {
      taken = SameNodName(n->GetName().View(), name);
    }
    if (!taken) return name;
  }
}

// ---------------------------------------------------------------------------
// Moving

bool TNod::MoveAmongSiblings(int how) {
  if (IsDeclared() || parent_ == nullptr) return false;
  TNod* target = nullptr;
  switch (how) {
    case 0:
      // Goes back while the siblings are not declared; the last one passed marks the front place.
      // In A, D, B, C with A declared, C goes to D's place: A, C, D, B.
      for (TNod* s = PrevSibling(); s != nullptr && !s->IsDeclared(); s = s->PrevSibling()) {
        target = s;
      }
      break;
    case 1: {
      TNod* prev = PrevSibling();
      if (prev != nullptr && !prev->IsDeclared()) target = prev;
      break;
    }
    case 2:
      target = NextSibling();
      break;
    case 3:
      target = parent_->last_child_;
      break;
    default:
      break;
  }
  // Nothing to do: already at that end, blocked by a declared sibling, or an unknown value of how.
  if (target == nullptr || target == this) return false;
  // The move can change which sibling stands first, so the head that MoveTo returns is stored in
  // the parent again.
  parent_->SetChildHead(MoveTo(parent_->first_child_, target->Index()));
  return true;
}

// Stops at the first step that is refused and still reports true if an earlier one succeeded.
bool TNod::MoveAmongSiblingsTimes(int how, int count) {
  bool moved = false;
  for (int i = 0; i < count && MoveAmongSiblings(how); ++i) moved = true;
  return moved;
}

// Both nodes must share a parent and neither may be declared, so a declared node is not pushed
// from its place.
bool TNod::MoveToPositionOf(TNod* other) {
  if (other == nullptr || other == this || parent_ == nullptr || other->parent_ != parent_ ||
      IsDeclared() || other->IsDeclared()) {
    return false;
  }
  parent_->SetChildHead(MoveTo(parent_->first_child_, other->Index()));
  return true;
}

bool TNod::MoveAfter(TNod* other) {
  if (other == nullptr || other == this || parent_ == nullptr || other->parent_ != parent_ ||
      IsDeclared()) {
    return false;
  }
  // Right after the other from either side: from ahead of it, the other
  // moves up one place when the node leaves.
  const int32_t mine = Index();
  const int32_t theirs = other->Index();
  // In A, D, B, C, moving A after B uses B's own index, as B slides up: D, B, A, C. Moving C after
  // D from there uses the index past D: D, C, B, A.
  parent_->SetChildHead(MoveTo(parent_->first_child_, mine < theirs ? theirs : theirs + 1));
  return true;
}

// Refuses a declared node, the root, a target in another tree or inside the moved branch, and a
// target marked kInFreeing; these tests come before any change. After that the order is: tell the
// old parent, unlink, settle the name, link, tell the new parent, then tell the branch.
bool TNod::MoveToParent(TNod* new_parent, bool keep_place, std::string_view prefix) {
  if (IsDeclared() || parent_ == nullptr || new_parent == nullptr ||
      new_parent->root_ != root_ || new_parent->IsWithin(this) ||
      (new_parent->internal_ & kInFreeing)) {
    return false;
  }
  TNod* old = parent_;
  {
    TNodBusyScope busy(old);
    // The hook runs while the node is still linked; the subscribers below hear of it once it is
    // out of the list.
    old->ChildRemoved(this);
  }
  UnlinkFromParent();
  old->CallSubscribers(kNoticeChildRemoved, old);
  const TNodName name = GetName();
  // Checked after unlinking, so a node moved within its own parent does not clash with itself.
  if (new_parent->ChildByName(name.View()) != nullptr) {
    // By default the new name keeps the first character and the old length: "T07" gives the prefix
    // "T" with width 2, so a number like "01". "B" has width 0 and can become "B1".
    const std::string_view pre = prefix.empty() ? name.View().substr(0, 1) : prefix;
    const int width = name.Size() > 0 ? int(name.Size()) - 1 : 0;
    SetName(new_parent->UniqueTreeName(pre, width, false, TNod::StaticClass()));
  }
  parent_ = new_parent;
  LinkAsLastChild(new_parent);
  {
    TNodBusyScope busy(new_parent);
    new_parent->ChildAdded(this);
  }
  new_parent->CallSubscribers(kNoticeChildAdded, new_parent);
  // The node was linked last; unless it is to stay there, it goes to the front, behind any
  // declared siblings.
  if (!keep_place) MoveAmongSiblings(0);
  // Told last, so that a Moved handler already sees the final parent, name and place.
  TellMoved(this);
  return true;
}

bool TNod::MoveByPath(std::string_view path, std::string_view new_parent_path, bool keep_place) {
  // Both paths are resolved from this node before anything moves, so the move cannot change what
  // the second one means. MoveToParent refuses a null parent.
  TNod* node = FindByPath(path);
  TNod* new_parent = FindByPath(new_parent_path);
  return node != nullptr && node->MoveToParent(new_parent, keep_place, {});
}
