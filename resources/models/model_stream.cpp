#include "resources/models/model_stream.h"

#include <string>

#include "kernel/lib/text_ops.h"
#include "kernel/lib/vod.h"
#include "resources/ress_base.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"
#include "tree/values/links.h"

namespace {

// Class ids a node made for an unknown class keeps (see vod.h).
constexpr int32_t kKeptClassIdMax = 65535;

bool IsResourceRecord(const TVODRecord& rec) {
  return rec.ClassId != 0 && NodClassByID(rec.ClassId).InheritsFrom(TNodRess::StaticClass());
}

// The stream's first record and its subtree as a new child of parent, read
// by the first pass only and never started: the copy must not register with
// the resource folder, claim numbers or write journal events.
TNod* LoadUnstarted(TNod& parent, TVOD& stream) {
  stream.Seek(0);
  TVODRecord rec;
  if (!stream.PeekRecord(rec)) return nullptr;
  // An unknown class id (or a root's) is read by value type, as the tree's
  // own loader does, and keeps the record's class id.
  const TNodClass* cls = &NodClassByID(rec.ClassId);
  const bool by_type = cls == &TNod::StaticClass() || cls->InheritsFrom(TNodRoot::StaticClass());
  if (by_type) cls = &NodClassForValueType(rec.ValueType);
  std::string name = CleanNodName(rec.Name());
  if (name.empty()) name = "OBJ";
  TNod* copy = parent.AddChild(*cls, name, false);
  if (copy == nullptr) return nullptr;
  if (auto* major = NodCast<TNodMajor>(copy);
      by_type && major != nullptr && rec.ClassId > 0 && rec.ClassId <= kKeptClassIdMax)
    major->SetCachedClassId(rec.ClassId);
  copy->ReadRecords(stream, rec, by_type);
  return copy;
}

std::string AliasText(TNodAlias& alias) {
  TVODRecord rec;
  alias.GetValue(rec);
  return ValueAsText(rec);
}

void SetAliasText(TNodAlias& alias, std::string_view text) {
  TVODRecord rec;
  MakeValueString(rec, text);
  alias.SetValue(rec);
}

// The node of the copy that a braced absolute text names inside the source;
// nil when it names something outside.
TNod* InsideTarget(TNod& copy, std::string_view text, std::string_view source_path) {
  if (text.size() < 2 || text[0] != '{' || text[1] != ':' || text.back() != '}') return nullptr;
  const std::string_view path = text.substr(1, text.size() - 2);
  if (path.size() < source_path.size() ||
      StrUpper(path.substr(0, source_path.size())) != StrUpper(source_path))
    return nullptr;
  const std::string_view rest = path.substr(source_path.size());
  // The source itself, or a path below it: ":A.R1" never matches ":A.R12".
  if (rest.empty()) return &copy;
  if (rest[0] != '.') return nullptr;
  return copy.FindByPath(rest);
}

bool Emptied(std::string_view text, bool keep_absolute) {
  if (text.empty() || text[0] != '{') return false;
  if (!keep_absolute) return true;
  return text[0] == '.' || (text.size() > 1 && text[1] == '.');
}

}  // namespace

bool ModelStreamReadsWhole(TVOD& stream) {
  stream.Seek(0);
  TVODRecord rec;
  while (stream.Position() < stream.Count()) {
    if (!stream.ReadRecord(rec)) {
      stream.Seek(0);
      return false;
    }
  }
  stream.Seek(0);
  return true;
}

bool CutModelStreamAtSubResource(TVOD& stream) {
  stream.Seek(0);
  TVODRecord rec;
  if (!stream.ReadRecord(rec)) return false;
  for (;;) {
    const uint32_t at = stream.Position();
    if (at >= stream.Count() || !stream.ReadRecord(rec)) return false;
    if (IsResourceRecord(rec)) {
      stream.SetLength(at, false);
      stream.Seek(0);
      return true;
    }
  }
}

bool RewriteModelLinks(TVOD& stream, std::string_view source_path, bool keep_absolute,
                       bool keep_all_links) {
  // A root of its own: absolute paths of the station name nothing here, so
  // links that leave the copy stay unresolved (braced). Made directly, not
  // by CreateRoot, which would replace the process's scratch container.
  TNodRootPtr temp(static_cast<TNodRoot*>(TNod::Create(TNodRoot::StaticClass(), ":", nullptr)));
  if (!temp) return false;
  TNod* copy = LoadUnstarted(*temp, stream);
  if (copy == nullptr) return false;
  const TNodClass& alias_class = TNodAlias::StaticClass();
  for (TNod* n = copy->IsA(alias_class) ? copy : copy->NextInTreeOfClass(copy, alias_class);
       n != nullptr; n = n->NextInTreeOfClass(copy, alias_class)) {
    auto* alias = static_cast<TNodAlias*>(n);
    if (TNod* target = InsideTarget(*copy, AliasText(*alias), source_path)) {
      std::string relative = alias->RelativePathTo(target);
      SetAliasText(*alias, relative);
    }
    if (!keep_all_links && Emptied(AliasText(*alias), keep_absolute)) SetAliasText(*alias, "");
  }
  TVOD rewritten(4096, 4096);
  if (!copy->WriteRecords(rewritten, true) || rewritten.Count() == 0) return false;
  stream.Clear();
  stream.AppendBuffer(&rewritten);
  return true;
}
