// The export and import texts of node sets.
#include <string>
#include <unordered_set>
#include <vector>

#include "kernel/lib/buffer.h"
#include "kernel/lib/mem_hooks.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "tree/core/root.h"
#include "tree/groups/groups_resources.h"
#include "tree/groups/node_set.h"
#include "tree/users/rights_set.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"
#include "tree/values/variables.h"

namespace {

// Long texts count their steps, give the host a turn every 100 and stop
// after 2,000,000,000; the count starts at 99 so that the first step
// already reaches 100.
class TStepCounter {
 public:
  bool Step() {
    ++steps_;
    if (steps_ % 100 == 0) LoopHook();
    return steps_ < kMaxSteps;
  }

 private:
  static constexpr int64_t kMaxSteps = 2000000000;
  int64_t steps_ = 99;
};

bool IsBlobCarrier(const TNod* node) {
  return node->IsA(TNodPropVirtualBLOB::StaticClass()) || node->IsA(TNodVarBLOB::StaticClass());
}

// The text of a column's node: empty for none and for blocks of bytes;
// attribute sets with ',' for ';' so that they stay one field.
std::string ColumnText(TNod* node) {
  if (node == nullptr || IsBlobCarrier(node)) return {};
  std::string text = node->AsText();
  if (node->IsA(TNodPropAttribSet::StaticClass())) {
    for (char& c : text) {
      if (c == ';') c = ',';
    }
  }
  return text;
}

// Whether a node below a member makes a column.
bool IsColumnNode(TNod* member, TNod* node) {
  if (node->IsA(TNodFolder::StaticClass()) || !node->IsSettable()) return false;
  // A password is never exported; an import without its column keeps it.
  if (NodIsSecretTextPin(*node)) return false;
  if (const TNodClass* script = ScriptResourceClass()) {
    if (node->AncestorOfClass(*script) != nullptr) return false;
  }
  TNod* owner = nullptr;
  if (const TNodClass* fnct = FunctionBlockClass()) owner = node->AncestorOfClass(*fnct);
  if (owner == nullptr) {
    if (const TNodClass* ress = ResourceClass()) owner = node->AncestorOfClass(*ress);
  }
  return owner == nullptr || owner == member;
}

bool IsScriptResource(const TNod* node) {
  const TNodClass* script = ScriptResourceClass();
  return script != nullptr && node->IsA(*script);
}

std::vector<std::string> SplitFields(std::string_view line, char sep) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t end = line.find(sep, start);
    fields.emplace_back(line.substr(start, end == std::string_view::npos ? line.npos : end - start));
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

// A node id: decimal digits only, 1..10 of them, within 32 bits.
int32_t NodIdField(const std::string& field) {
  if (!IsDigitText(field) || field.size() > 10) return 0;
  const int64_t id = std::stoll(field);
  return id <= INT32_MAX ? int32_t(id) : 0;
}

// Sets a column's value for a user of the given level: only a settable
// node whose edit level the user reaches.
void SetColumnValue(TNod* target, std::string value, int8_t user_level) {
  if (target == nullptr || IsBlobCarrier(target)) return;
  if (!target->IsSettable() || target->EditLevel() > user_level) return;
  TVODRecord rec;
  if (target->IsA(TNodPropAttribSet::StaticClass())) {
    for (char& c : value) {
      if (c == ',') c = ';';
    }
    // A set's text may pass the 255 characters of a text value.
    TBuffer text;
    text.AppendStr(value);
    MakeValueBLOB(rec, &text);
    target->SetValueIfSettable(rec);
    return;
  }
  MakeValueString(rec, value);
  target->SetValueIfSettable(rec);
}

}  // namespace

bool TNodSet::ExportCsv(TBuffer& buffer) {
  buffer.Clear();
  TStepCounter steps;
  std::vector<TNod*> members;
  for (int32_t n = 1; n <= MemberCount(); ++n) {
    if (TNod* m = Member(n)) members.push_back(m);
  }
  if (members.empty()) return false;
  // Columns: every settable node below a member that belongs to it, once.
  std::vector<std::string> columns;
  std::unordered_set<std::string> seen;
  for (TNod* member : members) {
    if (!steps.Step()) break;
    for (TNod* n = member->NextInTree(member, false); n != nullptr;
         n = n->NextInTree(member, false)) {
      if (!steps.Step()) break;
      if (!IsColumnNode(member, n)) continue;
      std::string path = "." + n->PathBetween(member, false);
      if (seen.insert(StrUpper(path)).second) columns.push_back(std::move(path));
    }
  }
  buffer.AppendStr("NodId;.;");
  for (const std::string& column : columns) {
    buffer.AppendStr(column);
    buffer.AppendByte(';');
  }
  buffer.AppendStr("\r\n");
  for (TNod* member : members) {
    if (!steps.Step()) break;
    if (IsScriptResource(member)) continue;
    buffer.AppendStr(IntToTextPadded(member->NodId(), 10));
    buffer.AppendByte(';');
    buffer.AppendStr(ColumnText(member));
    for (const std::string& column : columns) {
      if (!steps.Step()) break;
      buffer.AppendByte(';');
      buffer.AppendStr(ColumnText(member->FindByPath(column)));
    }
    buffer.AppendStr(";\r\n");
  }
  return true;
}

bool TNodSet::ImportText(const TBuffer& buffer, bool semicolon, int8_t user_level) {
  if (Root()->Loading()) return false;
  const char sep = semicolon ? ';' : '\t';
  const std::string_view text = buffer.View();
  size_t end = text.find('\r');
  if (end == std::string_view::npos) return false;
  const std::vector<std::string> header = SplitFields(text.substr(0, end), sep);
  TStepCounter steps;
  bool any = false;
  size_t start = end + 1;
  while (start < text.size() && steps.Step()) {
    end = text.find('\r', start);
    if (end == std::string_view::npos) end = text.size();
    const std::vector<std::string> fields = SplitFields(text.substr(start, end - start), sep);
    start = end + 1;
    any = true;
    TNod* node = Root()->FindByID(NodIdField(StrRemoveCtrlChars(fields[0])));
    if (node == nullptr) continue;
    AddMember(node);
    for (size_t k = 1; k < fields.size() && k < header.size(); ++k) {
      if (!steps.Step()) break;
      if (header[k].empty()) continue;
      SetColumnValue(node->FindByPath(header[k]), fields[k], user_level);
    }
  }
  return any;
}
