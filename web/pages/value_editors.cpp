/*
 * Chooses and writes the HTML input for a typed property according to its class.
 * RegisterValueEditors fills a table shared by the whole process and sets the hook; from then on a
 * node reaches WriteRegisteredValueEditor, which finds the procedure for its class and runs it. An
 * editor that returns true has dealt with the value, even if it wrote nothing, while false leaves
 * the node to the generic editor. Editable inputs are named by the node's full path, which is how
 * a posted field finds its property again.
 */
#include "web/pages/value_editors.h"

#include <string>
#include <unordered_map>

#include "kernel/lib/date_text.h"
#include "kernel/lib/number_text.h"
#include "tree/system/system_node.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"
#include "tree/values/variables.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr int8_t kIntegerCountMax = 14;
constexpr std::string_view kUnsetCaption = "---";

// The table is a local static, so it is built on first use and a registration made during static
// initialisation already finds it. Nothing here locks it.
std::unordered_map<const TNodClass*, TValueEditorProc>& EditorTable() {
  static std::unordered_map<const TNodClass*, TValueEditorProc> table;
  return table;
}

// Only the text is folded, and only a to z, so the part must be given in capitals: "MailPassword"
// becomes "MAILPASSWORD" and matches "PASSWORD".
bool ContainsNoCase(std::string_view text, std::string_view part) {
  std::string upper(text);
  for (char& c : upper) c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
  return upper.find(part) != std::string::npos;
}

void WriteNumberOptions(THTMLBuffer& page, int from, int to, int selected) {
  for (int n = from; n <= to; ++n) {
    const std::string text = IntToText(n);
    page.WriteOption(text, text, {}, n == selected);
  }
}

}  // namespace

void RegisterValueEditor(const TNodClass& cls, TValueEditorProc proc) {
  if (proc == nullptr)
    EditorTable().erase(&cls);
  else
    EditorTable()[&cls] = proc;
}

// The nearest class wins, so an entry for a derived class hides its parent's, and erasing that
// entry brings the parent's back into effect.
TValueEditorProc FindValueEditor(const TNodClass& cls) {
  const auto& table = EditorTable();
  for (const TNodClass* c = &cls; c != nullptr; c = c->Parent()) {
    auto it = table.find(c);
    if (it != table.end()) return it->second;
  }
  return nullptr;
}

bool WriteRegisteredValueEditor(TNod& node, THTMLBuffer& page, bool editable) {
  TValueEditorProc proc = FindValueEditor(node.Class());
  // When the editor found declines, the search does not go on to the parent classes.
  return proc != nullptr && proc(node, page, editable);
}

bool IsSecretValueNode(const TNod& node) {
  // This class is secret whatever the node is called; the text classes below are judged by name.
  if (node.IsA(TNodPropSecretString::StaticClass())) return true;
  if (!node.IsA(TNodPropVirtualString::StaticClass()) &&
      !node.IsA(TNodPropIOInString::StaticClass()))
    return false;
  const std::string name = node.GetName().Str();
  return ContainsNoCase(name, "PSW") || ContainsNoCase(name, "PASSWORD");
}

bool WriteIntegerCountEditor(TNod& node, THTMLBuffer& page, bool editable) {
  const int value = node.AsLong();
  if (!editable) {
    page.WriteLabel(value == 0 ? std::string(kUnsetCaption) : IntToText(value), false, false);
    return true;
  }
  page.BeginSelect(1, 0, false, {}, false, node.FullPath());
  page.WriteOption("0", kUnsetCaption, {}, value == 0);
  WriteNumberOptions(page, 1, kIntegerCountMax, value);
  page.EndSelect();
  return true;
}

bool WriteDecimalCountEditor(TNod& node, THTMLBuffer& page, bool editable) {
  auto* prop = NodCast<TNodPropDecimalCount>(&node);
  if (prop == nullptr) return false;
  const int value = node.AsLong();
  const int max = prop->Maximum();
  if (!editable) {
    page.WriteLabel(value > max ? std::string(kUnsetCaption) : IntToText(value), false, false);
    return true;
  }
  page.BeginSelect(1, 0, false, {}, false, node.FullPath());
  // The unset choice posts one above the maximum: with a maximum of 4 it posts 5. Any stored value
  // above the maximum selects it, so 9 shows as "---" too.
  if (!prop->NoUnset()) page.WriteOption(IntToText(max + 1), kUnsetCaption, {}, value > max);
  WriteNumberOptions(page, 0, max, value);
  page.EndSelect();
  return true;
}

bool WriteSecretTextEditor(TNod& node, THTMLBuffer& page, bool editable) {
  // Ordinary texts share the registered classes, so they are declined here and keep the generic
  // editor.
  if (!IsSecretValueNode(node)) return false;
  if (!editable) return true;  // nothing of a secret is shown
  // Named only once typed into: an untouched field posts nothing.
  const std::string name = JSQuoteEscape(node.FullPath());
  // The path sits in a script string inside an HTML attribute. The browser decodes the attribute
  // first and the script second, so the escapes are applied in the opposite order: script quotes,
  // then HTML. Emptying the field removes the name again.
  page.WriteMarkup("<input type=\"password\" value=\"\" size=\"20\" autocomplete=\"new-password\"" +
                   std::string(" oninput=\"if(this.value){this.name='") + HtmlAttrEscapeRaw(name) +
                   "';}else{this.removeAttribute('name');}\">");
  return true;
}

bool WriteDateEditor(TNod& node, THTMLBuffer& page, bool editable) {
  // Date and time: the form the calendar writes back and the variable reads.
  constexpr int kDateTimeFormat = 2;
  const int32_t time = node.AsLong();
  if (!editable) {
    page.WriteLabel(FormatSecsOrEmpty(time, kDateTimeFormat), false, true);
    return true;
  }
  page.WriteDateInput(node.FullPath(), time, true, true);
  return true;
}

void RegisterValueEditors() {
  RegisterValueEditor(TNodPropIntegerCount::StaticClass(), &WriteIntegerCountEditor);
  RegisterValueEditor(TNodPropDecimalCount::StaticClass(), &WriteDecimalCountEditor);
  RegisterValueEditor(TNodPropVirtualString::StaticClass(), &WriteSecretTextEditor);
  RegisterValueEditor(TNodPropIOInString::StaticClass(), &WriteSecretTextEditor);
  RegisterValueEditor(TNodVarDate::StaticClass(), &WriteDateEditor);
  // Until this is set, the table has no effect on pages written through the hook. Calling the
  // function again just stores the same entries.
  ValueEditorHook() = &WriteRegisteredValueEditor;
}
