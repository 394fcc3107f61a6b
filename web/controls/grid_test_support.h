// A small grid over plain rows for the grid tests and the benchmark, and an
// in-memory session store (one session, id 1) for pages that keep state in
// session variables.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "web/controls/grid.h"
#include "web/toolkit/html_session_store.h"

namespace grid_test {

// Rows are kept by the test in a plain vector, and the grid hands pointers to them through its
// untyped row list. Filling, sorting, cell text and output each cast those pointers back to this
// type, so nothing else may be added as a row. The session store further down is independent of
// the grid and keeps its variables in a map.
struct TRow {
  std::string Name;
  int32_t Value = 0;
  std::string Group;  // levels separated by '.'
};

enum : int32_t { kFieldName = 1, kFieldValue = 2, kFieldGroup = 3 };

// Columns Name (sortable), Value (sortable, right), Group (sortable,
// filterable); the search matches the name.
class TRowGrid : public THTMLGrid {
 public:
  // Keeps only the pointer to rows, so the vector must outlive the grid.
  TRowGrid(THTMLBuffer* page, TNod* node, const std::vector<TRow>* rows, int32_t page_size,
           int32_t default_order = 0, int32_t filter_field = 0,
           TGridActorContext* context = nullptr)
      : THTMLGrid(page, node, context, page_size, false, default_order, filter_field),
        rows_in_(rows) {
    // The last argument is the field id that CompareRows and GetCellText switch on; a new column
    // needs a case in both.
    AddColumn(-40, 1, "Name", true, false, kFieldName);
    AddColumn(80, 3, "Value", true, false, kFieldValue);
    AddColumn(0, 0, "Group", true, true, kFieldGroup);
    SearchCols = "Name";
  }

  void Fill() override {
    // With ShowSearch off the text stays empty, and an empty search lets every row through.
    const std::string search = ShowSearch ? SearchText() : std::string();
    NeedRowList(int32_t(rows_in_->size()));
    // Iterates by reference because AddRow gets the address of the vector's own element; resizing
    // the vector afterwards would leave the listed rows dangling.
    for (const TRow& r : *rows_in_)
      if (search.empty() || StrContainsText(search, r.Name)) AddRow(const_cast<TRow*>(&r));
  }
  int CompareRows(void* a, void* b, int32_t field) override {
    const TRow& x = *static_cast<TRow*>(a);
    const TRow& y = *static_cast<TRow*>(b);
    switch (field) {
      case kFieldName: return CompareTextLocale(x.Name, y.Name);
      case kFieldValue: return CompareInt(x.Value, y.Value);
      case kFieldGroup: return CompareTextLocale(x.Group, y.Group);
      // An unknown field makes all rows compare equal.
      default: return 0;
    }
  }
  std::string GetCellText(void* row, int32_t field) override {
    const TRow& r = *static_cast<TRow*>(row);
    switch (field) {
      case kFieldName: return r.Name;
      case kFieldValue: return IntToText(r.Value);
      case kFieldGroup: return r.Group;
      default: return {};
    }
  }
  void WriteRow(void* row, int32_t pos, int flag) override {
    (void)flag;
    const TRow& r = *static_cast<TRow*>(row);
    WriteRowStart();
    Buffer()->WriteMarkup("<td>");
    Buffer()->WriteText(r.Name);
    Buffer()->WriteMarkup("</td><td>" + IntToText(r.Value) + "</td><td>");
    Buffer()->WriteText(r.Group);
    Buffer()->WriteMarkup("</td></tr>");
    // Logs name and position together, so written[i] and positions[i] describe the same row.
    written.push_back(r.Name);
    positions.push_back(pos);
  }
  void AddPrefColumn(int n) override { pref_columns.push_back(n); }

  // Names of the rows in list order.
  std::vector<std::string> RowNames() const {
    std::vector<std::string> names;
    // The row list counts from 1, and empty entries are skipped.
    for (int32_t i = 1; i <= RowCount(); ++i)
      if (auto* r = static_cast<TRow*>(Rows()->Item(i))) names.push_back(r->Name);
    return names;
  }

  // Nothing here clears these logs, so a second rendering of the same grid appends to them.
  std::vector<std::string> written;
  std::vector<int32_t> positions;
  std::vector<int> pref_columns;

 private:
  const std::vector<TRow>* rows_in_;
};

// One session, id 1, owned by nobody; enough for the session variables.
class TMemorySessionStore : public TWebSessionStore {
 public:
  uint32_t OpenSession(TNodUser*) override { return 1; }
  // Reports success for id 1 but leaves vars filled, so the values survive into the next
  // OpenSession.
  bool EndSession(uint32_t id) override { return id == 1; }
  TNod* SessionOwner(uint32_t) const override { return nullptr; }
  int32_t SessionCreatedAt(uint32_t) const override { return 0; }
  bool HasSessionVar(uint32_t id, std::string_view name) const override {
    return id == 1 && vars.count(Key(name)) != 0;
  }
  bool SetSessionVar(uint32_t id, std::string_view name, std::string_view value) override {
    if (id != 1) return false;
    // A value of 300 characters is stored as its first 255.
    vars[Key(name)] = std::string(value.substr(0, 255));
    return true;
  }
  bool GetSessionVar(uint32_t id, std::string_view name, std::string& value) const override {
    // A foreign id takes the same path as a missing name: false, with value left untouched.
    auto it = id == 1 ? vars.find(Key(name)) : vars.end();
    if (it == vars.end()) return false;
    value = it->second;
    return true;
  }
  bool DeleteSessionVar(uint32_t id, std::string_view name) override {
    return id == 1 && vars.erase(Key(name)) != 0;
  }
  std::string SessionToken(uint32_t) const override { return {}; }

  // Names are cut to 19 characters and compared without case.
  static std::string Key(std::string_view name) { return StrUpper(name.substr(0, 19)); }
  // Indexed by the result of Key, so names that differ only after character 19 share one entry.
  std::map<std::string, std::string> vars;
};

}  // namespace grid_test
