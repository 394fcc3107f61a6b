/*
 * Turns record tables into JSON fragments: schema objects that describe fields, and time/value
 * points read from the records. The schema of a field carries an id built from the table's node id
 * and the field's label; a client sends that id back, and TableOfId resolves it to the table and
 * field for Schemas and Points. Each of the three listing methods passes the page's user level
 * through MaySee, so a hidden table looks the same as an unknown one. Results are comma-separated
 * objects without enclosing brackets, and empty when nothing matches.
 */
#include "services/records/grapher_record_items.h"

#include "kernel/lib/date_text.h"
#include "kernel/lib/encodings.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "resources/ress_base.h"
#include "services/codes/id_code.h"
#include "services/codes/vum_code.h"
#include "services/codes/vum_names.h"
#include "services/records/record_table.h"
#include "services/records/vca_text.h"
#include "tree/core/root.h"
#include "trends/graphs/grapher_items.h"
#include "web/toolkit/html_buffer.h"

namespace {

// Shared by the points and the first and last dates, so a client can compare them as the same kind
// of text.
constexpr int kUtcFormat = 20;

// Kind 7 falls between the two string ranges and gives "-", as do 0 and kinds above 11.
std::string_view GrapherKindName(uint8_t kind) {
  if (kind == 1) return "DIGITAL";
  if (kind >= 2 && kind <= 4) return "ANALOG";
  if ((kind >= 5 && kind <= 6) || (kind >= 8 && kind <= 11)) return "STRING";
  return "-";
}

// The served root wins over the page's own node; the result is null when the page has neither,
// which callers must test.
TNodRoot* RootOf(const THTMLBuffer& page) {
  TNod* n = page.ServedRoot != nullptr ? page.ServedRoot : page.PageNode;
  return n != nullptr ? n->Root() : nullptr;
}

bool MaySee(const THTMLBuffer& page, const TNodVCA& table) {
  return page.UserLevel >= table.ViewLevel();
}

// The table of a "VCI_" id and the field it names (0: none named).
TNodVCA* TableOfId(const THTMLBuffer& page, std::string_view data_id, int& field) {
  // Cleared first, so a null result caused by a bad id, a missing root or a hidden table leaves
  // field at 0.
  field = 0;
  TSourceId id;
  SourceIdFromText(data_id, id);
  TNodRoot* root = RootOf(page);
  if (id.Kind != 2 || id.TableId <= 0 || root == nullptr) return nullptr;
  auto* table = NodCast<TNodVCA>(root->FindByID(id.TableId));
  if (table == nullptr || !MaySee(page, *table)) return nullptr;
  if (id.Field.empty()) return table;
  // The fixed fields are skipped and so cannot be plotted by name. Labels are cleaned before
  // comparison, and of two equal ones the lower field number wins.
  for (int n = kVCAFixedFields + 1; n <= table->FieldTable().Count; ++n) {
    if (SameNodName(CleanNodName(VCAFieldLabel(table->FieldTable(), n)), id.Field)) {
      field = n;
      return table;
    }
  }
  // An unknown field name fails instead of falling back to the whole table.
  return nullptr;
}

std::string TableSchemas(TNodVCA& table) {
  std::string json;
  for (int n = kVCAFixedFields + 1; n <= table.FieldTable().Count; ++n) {
    if (!json.empty()) json += ",";
    json += GrapherFieldSchema(table, n);
  }
  return json;
}

class TRecordItems final : public TGrapherRecordItems {
 public:
  std::string AllSchemas(const THTMLBuffer& page) override {
    std::string json;
    TNodRoot* root = RootOf(page);
    if (root == nullptr) return json;
    for (TNod* n = root->NextInTree(root, false); n != nullptr; n = n->NextInTree(root, false)) {
      auto* table = NodCast<TNodVCA>(n);
      if (table == nullptr || !MaySee(page, *table)) continue;
      const std::string schemas = TableSchemas(*table);
      // A table with no fields beyond the fixed ones is skipped before the comma is added, which
      // would otherwise leave an empty element.
      if (schemas.empty()) continue;
      if (!json.empty()) json += ",";
      json += schemas;
    }
    return json;
  }

  std::string Schemas(const THTMLBuffer& page, std::string_view data_id) override {
    int field = 0;
    TNodVCA* table = TableOfId(page, data_id, field);
    if (table == nullptr) return {};
    return field != 0 ? GrapherFieldSchema(*table, field) : TableSchemas(*table);
  }

  std::string Points(const THTMLBuffer& page, std::string_view data_id, int32_t from, int32_t to,
                     size_t max) override {
    int field = 0;
    TNodVCA* table = TableOfId(page, data_id, field);
    std::string json;
    // Points need a single field, so an id that names just the table yields none.
    if (table == nullptr || field == 0) return json;
    from = std::max(from, table->OldestTime());
    TVCASample s = table->SampleNear(std::max(from, int32_t(1)), true, field, true);
    // A sample exactly at to is included. Slot 0 or a time of 0 or less ends the series, and max
    // bounds the length of the reply.
    for (size_t n = 0; n < max && s.Slot != 0 && s.Time > 0 && s.Time <= to; ++n) {
      if (n > 0) json += ",";
      json += "{\"T\":\"" + FormatSecs(s.Time, kUtcFormat) +
              "\",\"V\":" + FloatToTextTrimDot(s.Value) + "}";
      s = table->SampleNext(s.Slot, field);
    }
    return json;
  }
};

}  // namespace

std::string GrapherFieldSchema(TNodVCA& table, int n) {
  const TVCAFieldTable& fields = table.FieldTable();
  const TVCAField& f = fields.Field(n);
  const std::string label = StrLeft(VCAFieldLabel(fields, n), 19);
  TSourceId id;
  id.Kind = 2;
  id.TableId = table.NodId();
  id.Field = label;
  const VumFields unit = VumDecode(int32_t(f.Unit));
  // A table whose parent is no resource has no caption to show, so the field's name stands in as
  // the flux name.
  auto* owner = NodCast<TNodRess>(table.Parent());
  const std::string flux = owner != nullptr ? owner->GetCaption() : f.Name;
  std::string json = "{\"id\":\"" + StrEscapeJson(SourceIdToText(id)) + "\",\"name\":\"" +
                     StrEscapeJson(f.Name) + "\",\"label\":\"" + StrEscapeJson(label) +
                     "\",\"Kind\":\"" + std::string(GrapherKindName(f.Kind)) + "\"";
  // Without records both date keys are left out, as is a date of 0, so clients must treat them as
  // optional.
  if (table.RecordsInMemory() > 0) {
    if (const int32_t first = table.OldestTime(); first != 0)
      json += ",\"firstDataDate\":\"" + FormatSecs(first, kUtcFormat) + "\"";
    if (const int32_t last = table.LastRecordTime(); last != 0)
      json += ",\"lastDataDate\":\"" + FormatSecs(last, kUtcFormat) + "\"";
  }
  json += ",\"VUMTypeModel\":{\"ID\":" + IntToText(unit.kind) + "},\"VUMUnitModel\":{\"ID\":" +
          IntToText(unit.unit) + ",\"Name\":\"-\",\"Unit\":\"" +
          StrEscapeJson(VumUnitText(unit.unit, false)) + "\"},\"Flux\":{\"Name\":\"" +
          StrEscapeJson(flux) + "\",\"VCI\":\"" + StrEscapeJson(IntToVciCode(table.Identity())) +
          "\"},\"description\":\"\"}";
  return json;
}

void InstallGrapherRecordItems() {
  // Static because the grapher is handed its address; calling again installs the same object.
  static TRecordItems items;
  SetGrapherRecordItems(&items);
}
