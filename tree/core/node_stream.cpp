// Structure streams: writing a subtree as node records and reading it back.
#include "tree/core/node_stream.h"

#include <string>
#include <vector>

#include "kernel/lib/vod.h"
#include "kernel/lib/vz4.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"

namespace {

// Lists shorter than this are searched directly.
constexpr int32_t kIndexMinChildren = 8;
// Flag bits a declared node takes from its record.
constexpr uint8_t kLoadedBitsOfDeclared = kNodSaved | kNodRefresh | kNodPublished;
// Class ids a node can keep for its record without a node id (vod.h).
constexpr int32_t kKeptClassIdMax = 65535;

// After a record already read: skips its child list when one follows.
void SkipChildList(TVOD& stream) {
  TVODRecord next;
  if (stream.PeekRecord(next) && (next.Marks & kMarkFirst)) stream.SkipSubtree();
}

// The class to make for a record, and whether its subtree is read by value
// type: an unknown class id (or the root's, which no child can have) gives
// the class of the record's value type.
const TNodClass& ClassForRecord(const TVODRecord& rec, bool by_value_type, bool& made_by_type) {
  const TNodClass* cls = &NodClassByID(rec.ClassId);
  made_by_type = by_value_type || cls == &TNod::StaticClass() ||
                 cls->InheritsFrom(TNodRoot::StaticClass());
  if (made_by_type) cls = &NodClassForValueType(rec.ValueType);
  return *cls;
}

// A node made for a record of another class keeps the record's class id, so
// that it is written back as it was read.
void KeepRecordClassId(TNod* node, const TVODRecord& rec) {
  auto* major = NodCast<TNodMajor>(node);
  if (major == nullptr || rec.ClassId <= 0 || rec.ClassId > kKeptClassIdMax) return;
  major->SetCachedClassId(rec.ClassId);
}

}  // namespace

// ---------------------------------------------------------------------------
// Name index

TNodChildIndex::TNodChildIndex(TNod* parent)
    : parent_(parent), size_hint_(parent->CountChildren()) {}

bool TNodChildIndex::Usable() {
  if (size_hint_ < kIndexMinChildren) return false;
  if (!built_ || epoch_ != parent_->child_epoch_) Build();
  return true;
}

void TNodChildIndex::Build() {
  int32_t count = 0;
  for (TNod* c = parent_->FirstChild(); c != nullptr; c = c->NextSibling()) ++count;
  slots_.clear();
  used_ = full_ = 0;
  Grow(size_t(count));
  for (TNod* c = parent_->FirstChild(); c != nullptr; c = c->NextSibling()) {
    Insert(NodNameHash(c->GetName().View()), c);
  }
  size_hint_ = count;
  epoch_ = parent_->child_epoch_;
  built_ = true;
}

void TNodChildIndex::Grow(size_t entries) {
  size_t capacity = 16;
  while (capacity < entries * 4) capacity *= 2;
  std::vector<TSlot> old = std::move(slots_);
  slots_.assign(capacity, TSlot{});
  used_ = full_ = 0;
  for (const TSlot& slot : old) {
    if (slot.state == 1) Insert(slot.hash, slot.node);
  }
}

void TNodChildIndex::Insert(uint64_t hash, TNod* node) {
  // At most half full, tombstones counted, so that probes stay short.
  if ((used_ + 1) * 2 > slots_.size()) Grow(full_ + 1);
  const size_t mask = slots_.size() - 1;
  size_t i = size_t(hash) & mask;
  while (slots_[i].state != 0) i = (i + 1) & mask;
  slots_[i] = TSlot{hash, node, 1};
  ++used_;
  ++full_;
}

template <class Match>
TNod* TNodChildIndex::Find(uint64_t hash, Match match) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = size_t(hash) & mask; slots_[i].state != 0; i = (i + 1) & mask) {
    const TSlot& slot = slots_[i];
    if (slot.state == 1 && slot.hash == hash && match(slot.node)) return slot.node;
  }
  return nullptr;
}

TNod* TNodChildIndex::FindByNameAndID(std::string_view name, int32_t class_id) {
  if (SameNodName(name, {})) return nullptr;
  if (!Usable()) return parent_->ChildByNameAndID(name, class_id);
  return Find(NodNameHash(name), [&](TNod* c) {
    return c->ClassID() == class_id && SameNodName(c->GetName().View(), name);
  });
}

TNod* TNodChildIndex::FindByName(std::string_view name) {
  if (SameNodName(name, {})) return nullptr;
  if (!Usable()) return parent_->ChildByName(name);
  return Find(NodNameHash(name), [&](TNod* c) { return SameNodName(c->GetName().View(), name); });
}

void TNodChildIndex::Added(TNod* child) {
  ++size_hint_;
  if (!built_) return;
  if (parent_->child_epoch_ != epoch_ + 1) {
    built_ = false;
    return;
  }
  Insert(NodNameHash(child->GetName().View()), child);
  ++epoch_;
}

void TNodChildIndex::Removing(TNod* child) {
  if (!built_) return;
  if (parent_->child_epoch_ != epoch_) {
    built_ = false;
    return;
  }
  const uint64_t hash = NodNameHash(child->GetName().View());
  const size_t mask = slots_.size() - 1;
  for (size_t i = size_t(hash) & mask; slots_[i].state != 0; i = (i + 1) & mask) {
    if (slots_[i].state == 1 && slots_[i].node == child) {
      slots_[i].state = 2;
      --full_;
      return;
    }
  }
  built_ = false;
}

void TNodChildIndex::Removed() {
  if (size_hint_ > 0) --size_hint_;
  if (!built_) return;
  if (parent_->child_epoch_ == epoch_ + 1) {
    ++epoch_;
  } else {
    built_ = false;
  }
}

// ---------------------------------------------------------------------------
// Writing

void TNod::FillRecord(bool full, uint8_t marks, TVODRecord& rec) {
  if (!GetValueIfReadable(rec)) InitValueRecord(rec, Class().Descriptor().ValueType);
  rec.Marks = marks;
  if (!full) return;
  rec.NodFlags = Flags();
  rec.ClassId = ClassID();
  rec.SetName(GetName().View());
  rec.NodId = nod_id_;
  rec.UnitCode = unit_code_;
  rec.Extra = extra_;
}

void TNod::RecordOf(bool full, bool saved_siblings_only, TVODRecord& rec) {
  TNod* prev = PrevSibling();
  TNod* next = NextSibling();
  if (saved_siblings_only) {
    while (prev != nullptr && !prev->IsSaved()) prev = prev->PrevSibling();
    while (next != nullptr && !next->IsSaved()) next = next->NextSibling();
  }
  uint8_t marks = 0;
  if (prev == nullptr) marks |= kMarkFirst;
  if (next == nullptr) marks |= kMarkLast;
  FillRecord(full, marks, rec);
}

bool TNod::WriteRecords(TVOD& stream, bool saved_only) {
  if (saved_only && !IsSaved()) return true;
  TVODRecord rec;
  RecordOf(saved_only, saved_only, rec);
  if (!stream.AppendRecord(rec, saved_only)) return false;
  // The first written node at or after n.
  auto written = [saved_only](TNod* n) {
    while (n != nullptr && saved_only && !n->IsSaved()) n = n->NextSibling();
    return n;
  };
  // Pre-order without recursion: for each open level, the node to write
  // after the current one's subtree. Each sibling is looked at once.
  std::vector<TNod*> resume;
  TNod* n = written(first_child_);
  bool first = true;
  for (;;) {
    if (n == nullptr) {
      if (resume.empty()) return true;
      n = resume.back();
      resume.pop_back();
      first = false;
      continue;
    }
    TNod* after = written(n->NextSibling());
    n->FillRecord(saved_only,
                  uint8_t((first ? kMarkFirst : 0) | (after == nullptr ? kMarkLast : 0)), rec);
    if (!stream.AppendRecord(rec, saved_only)) return false;
    if (TNod* child = written(n->first_child_)) {
      resume.push_back(after);
      n = child;
      first = true;
    } else {
      n = after;
      first = false;
    }
  }
}

// ---------------------------------------------------------------------------
// Reading

bool TNod::SaveToVZ4(TVZ4& container, bool saved_only) {
  return WriteRecords(container, saved_only) && container.Pack();
}

bool TNod::LoadFromVZ4(TVZ4* container) {
  if (container == nullptr || !container->Unpack()) return false;
  TNodRoot* root = root_;
  root->SetCurrentContainer(container);
  TVODRecord none;
  ClearVODRecord(none);
  if (root->Loading()) {
    root->SetFileVersion(container->FileVersion().Date, int32_t(container->FileVersionNumber()));
    root->CallLoadHook(this, none, kLoadBeforeContainer);
  }
  const bool ok = LoadFromStream(*container);
  ClearVODRecord(none);
  root->CallLoadHook(this, none, kLoadAfterContainer);
  root->SetCurrentContainer(nullptr);
  return ok;
}

bool TNod::LoadFromStream(TVOD& stream) {
  stream.Seek(0);
  TVODRecord rec;
  if (!stream.PeekRecord(rec)) return false;
  // A stream of another node is not read into this one.
  if (parent_ != nullptr) {
    TNod* same = parent_->ChildByName(rec.Name());
    if (same != nullptr && same != this) return false;
  }
  const bool ok = ReadRecords(stream, rec, false);
  if (ok) {
    stream.Seek(0);
    ReadIDs(stream);
    root_->ApplyAction(kActStart);
  }
  return ok;
}

bool TNod::ReadRecords(TVOD& stream, TVODRecord& rec, bool by_value_type) {
  return ReadRecordsAt(stream, rec, by_value_type, 0, false);
}

bool TNod::ReadIDs(TVOD& stream) {
  TVODRecord rec;
  return ReadIDsAt(stream, rec, 0, false);
}

bool TNod::ReadRecordsAt(TVOD& stream, TVODRecord& rec, bool by_value_type, int depth,
                         bool have_record) {
  if (!have_record && !stream.ReadRecord(rec)) return false;
  root_->CallLoadHook(this, rec, kLoadAfterRecord);
  if (rec.NodFlags != 0) {
    if (flags_ & kNodDeclared) {
      flags_ = uint8_t((flags_ & ~kLoadedBitsOfDeclared) | (rec.NodFlags & kLoadedBitsOfDeclared));
    } else {
      flags_ = rec.NodFlags;
    }
    unit_code_ = rec.UnitCode;
    extra_ = rec.Extra;
  } else {
    rec.NodFlags = kNodSaved;
    flags_ |= kNodSaved;
  }
  // The root is ":" whatever its record says.
  if (this != root_ && rec.NameLength > 0) {
    const std::string name = CleanNodName(rec.Name());
    if (!name.empty()) SetName(name);
  }
  SetValueIfSettable(rec);

  const uint8_t marks = rec.Marks;
  TVODRecord child_rec;
  if (!stream.PeekRecord(child_rec) || !(child_rec.Marks & kMarkFirst)) {
    rec.Marks = marks;
    return true;
  }
  if ((child_rec.NodFlags != 0 && !(child_rec.NodFlags & kNodSaved)) ||
      depth >= kNodLoadMaxDepth) {
    stream.SkipSubtree();
    rec.Marks = marks;
    return true;
  }

  // Matching mode, fixed by the first child record.
  const bool by_name = !by_value_type && child_rec.NameLength > 0 && child_rec.ClassId != 0;
  TNodChildIndex index(this);
  TNod* cursor = nullptr;  // by position: the last child taken
  bool cursor_at_end = false;
  int32_t position = 0;
  bool ok = true;
  for (;;) {
    if (!stream.ReadRecord(child_rec)) {
      ok = false;  // the list ends early
      break;
    }
    const bool last = child_rec.Marks & kMarkLast;
    ++position;
    root_->CallLoadHook(this, child_rec, kLoadBeforeChild);
    TNod* child = nullptr;
    if (by_name || child_rec.NameLength > 0) {
      child = index.FindByNameAndID(child_rec.Name(), child_rec.ClassId);
    } else {
      if (!cursor_at_end) {
        cursor = cursor != nullptr ? cursor->NextSibling() : first_child_;
        cursor_at_end = cursor == nullptr;
      }
      child = cursor;
      if (child == nullptr) child_rec.SetName("OBJ" + std::to_string(position));
    }
    bool made = false;
    bool made_by_type = false;
    if (child == nullptr) {
      const TNodClass& cls = ClassForRecord(child_rec, by_value_type, made_by_type);
      const std::string name = CleanNodName(child_rec.Name());
      // The index has just said that no child bears the name: made at once,
      // as AddChild would after its own search.
      if (!name.empty() && index.FindByName(name) == nullptr) {
        child = TNod::Create(cls, name, this);
        if (child != nullptr) {
          index.Added(child);
          made = true;
          if (made_by_type) KeepRecordClassId(child, child_rec);
        }
      }
    }
    if (child == nullptr) {
      // Held by a child of another class, or nameless: skipped whole.
      SkipChildList(stream);
      if (last) break;
      continue;
    }
    const bool child_ok = child->ReadRecordsAt(stream, child_rec, by_value_type || made_by_type,
                                               depth + 1, true);
    // A made node whose record says "declared" is a property that its class
    // no longer declares. Below a node of an unknown class nothing is known
    // of what is declared: such nodes stay, so the subtree survives.
    const bool declared_gone = made && !by_value_type && (child_rec.NodFlags & kNodDeclared);
    if (declared_gone || !child->IsSaved()) {
      if (child == cursor) cursor = cursor->PrevSibling();
      index.Removing(child);
      DeleteChild(child);
      index.Removed();
    }
    if (!child_ok) {
      ok = false;
      break;
    }
    if (last) break;
  }
  rec.Marks = marks;
  return ok;
}

bool TNod::ReadIDsAt(TVOD& stream, TVODRecord& rec, int depth, bool have_record) {
  if (!have_record && !stream.ReadRecord(rec)) return false;
  if (root_->Loading()) {
    root_->CallLoadHook(this, rec, kLoadPass2Record);
    if (rec.NodId > 0 && rec.NodId <= kVODNodIdMax && this != root_) {
      nod_id_ = rec.NodId;
      if (rec.NodId >= root_->next_id_) root_->next_id_ = rec.NodId + 1;
    }
    unit_code_ = rec.UnitCode;
    extra_ = rec.Extra;
  }
  // Again, now that every node exists: values naming other nodes resolve.
  SetValueIfSettable(rec);

  TVODRecord child_rec;
  if (!stream.PeekRecord(child_rec) || !(child_rec.Marks & kMarkFirst)) return true;
  if ((child_rec.NodFlags != 0 && !(child_rec.NodFlags & kNodSaved)) ||
      depth >= kNodLoadMaxDepth) {
    stream.SkipSubtree();
    return true;
  }
  TNodChildIndex index(this);
  for (;;) {
    if (!stream.ReadRecord(child_rec)) return false;
    const bool last = child_rec.Marks & kMarkLast;
    TNod* child = index.FindByName(child_rec.Name());
    if (child == nullptr) {
      SkipChildList(stream);
    } else if (!child->ReadIDsAt(stream, child_rec, depth + 1, true)) {
      return false;
    }
    if (last) return true;
  }
}

TNod* TNod::InsertFromStream(TVOD& stream, std::string_view name, int32_t creation_mark,
                             bool replace) {
  stream.Seek(0);
  TVODRecord rec;
  if (!stream.PeekRecord(rec)) return nullptr;
  const std::string given = CleanNodName(name);
  const std::string child_name = given.empty() ? CleanNodName(rec.Name()) : given;
  bool by_type = false;
  const TNodClass& cls = ClassForRecord(rec, false, by_type);
  if (replace) {
    if (TNod* old = ChildByName(child_name)) DeleteChild(old);
  }
  if (ChildByName(child_name) != nullptr) return nullptr;
  TNod* child = creation_mark == 0 ? AddChild(cls, child_name, false)
                                   : AddFixedChild(cls, child_name, false, creation_mark);
  if (child == nullptr) return nullptr;
  if (by_type) KeepRecordClassId(child, rec);
  // Pass 1 only: the copy keeps the fresh ids its nodes got when made.
  child->ReadRecords(stream, rec, by_type);
  if (!given.empty()) child->SetName(given);
  if (!child->GetName().Empty() && child->IsSaved()) {
    child->ApplyAction(kActStart);
    return child;
  }
  DeleteChild(child);
  return nullptr;
}

TNod* TNod::Duplicate(std::string_view name) {
  if (parent_ == nullptr) return nullptr;
  const std::string clean = CleanNodName(name);
  if (clean.empty() || parent_->ChildByName(clean) != nullptr) return nullptr;
  TVOD stream(1024, 1024);
  if (!WriteRecords(stream, true)) return nullptr;
  TNod* copy = parent_->InsertFromStream(stream, clean, 0, false);
  if (copy != nullptr) copy->AfterCopy(this);
  return copy;
}
