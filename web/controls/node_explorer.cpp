// The node explorer page and the structure-container export and import.
#include "web/controls/node_explorer.h"

#include <memory>

#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/vod.h"
#include "kernel/lib/vz4.h"
#include "tree/core/class_registry.h"
#include "tree/core/node.h"
#include "tree/core/root.h"
#include "tree/system/station_texts.h"
#include "tree/values/links.h"
#include "web/controls/node_grid.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

constexpr uint32_t kTextPublic = 105045;
constexpr uint32_t kTextChildren = 3643;
constexpr uint32_t kTextStructureExport = 105240;
constexpr uint32_t kTextValueExport = 105360;
constexpr uint32_t kTextExploration = 105098;

constexpr uint32_t kPicStructureExport = 279904;
constexpr uint32_t kPicValueExport = 20470;

constexpr int kButtonStructure = 1;
constexpr int kButtonValues = 2;
constexpr int kButtonBack = 19;

constexpr std::string_view kDefaultFileName = "brixy-Data-PC";
// Class ids a node made by value type can keep for writing back.
constexpr int32_t kKeptClassIdMax = 65535;

bool InsideServedRoot(const THTMLBuffer& page, const TNod* node) {
  return node != nullptr && page.ServedRoot != nullptr && node->IsWithin(page.ServedRoot);
}

bool ParentInsideServedRoot(const THTMLBuffer& page, const TNod& node) {
  return InsideServedRoot(page, node.Parent());
}

// The user may change node (and, for structure changes, its parent). The
// explorer moves whole subtrees in and out: it works only inside a served
// root, never on a buffer that has none.
bool MayEdit(const THTMLBuffer& page, const TNod* node) {
  return InsideServedRoot(page, node) && page_access::MayChange(page, *node);
}

// Tool on child item of the explored node; true when it was applied.
bool ApplyTool(THTMLBuffer& page, TNod& node, TNod* item, int32_t tool) {
  if (item == nullptr || item->Parent() != &node || !MayEdit(page, item) || !MayEdit(page, &node))
    return false;
  if (tool == kExploreLinkAdd) {
    TNod* link = item->FirstChildOfClass(TNodLinkR::StaticClass());
    if (link != nullptr && SameNodName(link->GetName().View(), kExploreLinkAddName))
      return item->DeleteChild(link);
    if (item->ChildByName(kExploreLinkAddName) != nullptr) return false;
    return item->AddChild(TNodLinkR::StaticClass(), kExploreLinkAddName, true) != nullptr;
  }
  if (!ExplorerChildMovable(item)) return false;
  switch (tool) {
    case kExploreMoveUp:
      return item->MoveAmongSiblings(1);
    case kExploreMoveDown:
      return item->MoveAmongSiblings(2);
    case kExploreDuplicate:
      return item->Duplicate(node.UniqueChildName("Nod_")) != nullptr;
    case kExploreDelete:
      return item->IsIdle() && node.DeleteChild(item);
    default:
      return false;
  }
}

// The value export: the node's value as a binary block, or its text.
void ExportValue(THTMLBuffer& page, TNod& node) {
  page.Clear();
  page.SetDownloadName(2, "Nod_" + node.GetName().Str(), true, "Txt");
  if (TBuffer* blob = node.AsBLOB()) page.AppendBytes(blob->Data(), blob->Count());
}

// Reads the posted commands of the page form; true when the answer is
// finished (a download or a redirect).
bool ApplyPostedCommands(THTMLBuffer& page, TNod& node, bool may_change) {
  if (!may_change) {
    // Without the token only the commands that change nothing are read.
    std::string value;
    if (page.IsPosted(THTMLBuffer::ButtonKey(kButtonStructure), value))
      return ExportNodVZ4(&node, node.FullPath().substr(1), page), true;
    if (page.IsPosted(THTMLBuffer::ButtonKey(kButtonValues), value))
      return ExportValue(page, node), true;
    if (page.IsPosted(THTMLBuffer::ButtonKey(kButtonBack), value) &&
        ParentInsideServedRoot(page, node)) {
      page.Clear();
      page.WriteRedirect(node.Parent(), page.Arg, page.QueryText);
      return true;
    }
    return false;
  }
  std::string value;
  uint8_t code = 0;
  while (page.NextCommand(value, 255, code)) {
    if (code == kButtonStructure) {
      ExportNodVZ4(&node, node.FullPath().substr(1), page);
      return true;
    }
    if (code == kButtonValues) {
      ExportValue(page, node);
      return true;
    }
    if (code == kCmdFieldKey && page.FieldCodeA == 1 && page.FieldCodeB == 1) {
      // A rename is a change of the parent's list as well.
      if (NodCast<TNodMajor>(&node) != nullptr && MayEdit(page, &node) &&
          MayEdit(page, node.Parent()))
        node.Rename(CleanNodName(value).substr(0, kVODNameMax));
    } else if (code == kCmdFieldKey && page.FieldCodeA == 1 && page.FieldCodeB == 2) {
      if (MayEdit(page, &node)) node.SetPublic(TextToBoolLoose(value));
    } else if (code == kButtonBack && ParentInsideServedRoot(page, node)) {
      page.Clear();
      page.WriteRedirect(node.Parent(), page.Arg, page.QueryText);
      return true;
    }
  }
  return false;
}

void WritePropertyTable(THTMLBuffer& page, TNod& node) {
  page.BeginTable(0, 0, 0, {});
  const std::string kind(GetLangText(node.LabelID()));
  if (!kind.empty()) {
    page.BeginLabelRow(GetLangText(kTextKind), 0);
    page.WriteText(kind);
    page.EndLabelRow();
  }
  const std::string caption = node.GetCaption();
  if (!caption.empty() && !StrSameText(caption, node.FullPath())) {
    page.BeginLabelRow(GetLangText(kTextLegend), 0);
    page.WriteText("\"" + caption + "\"");
    page.EndLabelRow();
  }
  // Rows whose value cell is written by a cell writer.
  auto label_cell = [&page](uint32_t id) {
    page.WriteMarkup("<tr><td align=left width=\"1%\">");
    page.WriteLabel(GetLangText(id), true, false);
    page.WriteMarkup("</td>");
  };
  label_cell(kTextLabel);
  if (NodCast<TNodMajor>(&node) != nullptr && node.Parent() != nullptr)
    HtmlInputTd(page, 1, 1, node.GetName().View(), 0, 19);
  else
    HtmlTextTd(page, node.GetName().View());
  page.WriteMarkup("</tr>");
  const uint8_t type = node.Class().Descriptor().ValueType;
  if (type >= 1 && type <= 8) {
    page.BeginLabelRow(GetLangText(kTextValue), 0);
    page.WriteNodValue(&node, true, 0);
    page.EndLabelRow();
    if ((node.RawFlags() & kNodRefresh) == 0) {
      label_cell(kTextPublic);
      HtmlCheckBoxTd(page, 1, 2, (node.RawFlags() & kNodPublished) != 0);
      page.WriteMarkup("</tr>");
    }
  }
  page.EndTable();
}

}  // namespace

void ExploreNod(TNod& node, THTMLBuffer& page) {
  if (page.UserLevel < 4) return;
  // Changes come only from a POST with the session's token.
  const bool may_change = page_access::IsGenuinePost(page);
  bool import_error = false;

  std::string file_name;
  std::unique_ptr<TBuffer> file = page.Method == kHttpPost ? page.ExtractUpload(file_name)
                                                            : nullptr;
  if (file != nullptr) {
    if (may_change && MayEdit(page, &node)) {
      uint32_t at = 0;
      // The multipart part of button 2 ("Replace").
      const bool replace = page.FindStr("\"BP_2\"", 0, true, at);
      import_error = ImportNodVZ4(node, file.get(), replace) != 0;
    } else {
      import_error = true;
    }
    file.reset();
    page.Clear();
  } else {
    TNod* item = page.ItemNod(TNod::StaticClass());
    if (item != nullptr) {
      if (may_change) ApplyTool(page, node, item, page.Arg);
      page.Clear();
    }
    page.Arg = 0;
    if (page.HasPostedValues() && ApplyPostedCommands(page, node, may_change)) return;
  }

  page.Clear();
  page.DeleteQueryParam("ITEM");
  const bool back = ParentInsideServedRoot(page, node);
  uint64_t actions = (uint64_t(1) << 8) | (uint64_t(1) << 10) | (uint64_t(1) << 12);
  if (back) actions |= uint64_t(1) << kButtonBack;
  page.AddTitleSubmitButton(kPicStructureExport, GetLangText(kTextStructureExport),
                            kButtonStructure);
  page.AddTitleSubmitButton(kPicValueExport, GetLangText(kTextValueExport), kButtonValues);
  page.BeginForm(std::string(GetLangText(kTextExploration)) + " \"" + node.FullPath() + "\"",
                 node.IconID(), false, true, actions, 0, &node);
  WritePropertyTable(page, node);

  if (node.FirstChild() != nullptr) {
    THTMLGridNod grid(&page, &node, import_error, -1, nullptr);
    page.WriteMarkup(
        "<Font style=\"font-size:20px;font-style:italic;color:#606060;\">");
    page.WriteText(std::string(GetLangText(kTextChildren)) + " (" +
                   IntToText(node.CountChildren()) + ")");
    HtmlFontClose(page);
    grid.ShowHeader = true;
    grid.ShowPager = true;
    grid.Prepare();
    grid.Render();
  } else if (back) {
    WriteExplorerUploadForm(page, import_error, true);
  }
}

bool ExportNodVZ4(TNod* node, std::string_view suffix, THTMLBuffer& page) {
  if (node == nullptr) return true;
  ShrinkAllBuffers();
  std::unique_ptr<TVZ4> container = CreateVZ4From(nullptr);
  // Saved nodes only, as in the structure file: what the file would not
  // hold does not leave the station either.
  if (container == nullptr || !node->SaveToVZ4(*container, true)) {
    WriteLowResourcesPage(page);
    ShrinkAllBuffers();
    return false;
  }
  std::string name = StationTexts().Identity();
  if (name.empty()) name = std::string(kDefaultFileName);
  if (!suffix.empty()) name += "-" + std::string(suffix);
  page.Clear();
  page.SetDownloadName(1, name, true, "VZ4");
  page.AppendBytes(container->Data(), container->Count());
  container.reset();
  ShrinkAllBuffers();
  return true;
}

namespace {

// The whole record stream reads record by record to its end.
bool StreamReadsWhole(TVOD& stream) {
  stream.Seek(0);
  TVODRecord rec;
  while (stream.Position() < stream.Count())
    if (!stream.ReadRecord(rec)) return false;
  stream.Seek(0);
  return true;
}

// Builds the stream's subtree as a new child of parent named name, not yet
// started. Nil, with nothing left behind, unless the whole subtree reads: a
// child list that ends early (a damaged container that still decodes record
// by record) leaves no half-built subtree in the tree.
TNod* StageFromStream(TNod& parent, TVOD& stream, const std::string& name) {
  stream.Seek(0);
  TVODRecord rec;
  if (!stream.PeekRecord(rec)) return nullptr;
  // An unknown class id (or a root's) is read by value type, as the tree's
  // own loader does, and keeps the record's class id.
  const TNodClass* cls = &NodClassByID(rec.ClassId);
  const bool by_type = cls == &TNod::StaticClass() || cls->InheritsFrom(TNodRoot::StaticClass());
  if (by_type) cls = &NodClassForValueType(rec.ValueType);
  TNod* stage = parent.AddChild(*cls, name, false);
  if (stage == nullptr) return nullptr;
  if (auto* major = NodCast<TNodMajor>(stage);
      by_type && major != nullptr && rec.ClassId > 0 && rec.ClassId <= kKeptClassIdMax)
    major->SetCachedClassId(rec.ClassId);
  bool whole = stage->ReadRecords(stream, rec, by_type);
  if (whole) {
    // Again, now that every node exists: values naming other nodes resolve.
    stream.Seek(0);
    whole = stage->ReadIDs(stream);
  }
  // Pass 1 named it after its record.
  stage->SetName(name);
  if (!whole || stage->GetName().Empty() || !stage->IsSaved()) {
    parent.DeleteChild(stage);
    return nullptr;
  }
  // The subtree may come from a declared property; here it is a plain
  // child that the explorer can move and delete.
  stage->SetFlags(uint8_t(stage->RawFlags() & ~kNodDeclared));
  return stage;
}

// Replaces existing (a child of parent) by the stream's subtree, all or
// nothing: the subtree is built whole beside it first and takes its name
// and place only then. A child that cannot be swapped (declared, fixed or
// busy) is rebuilt in place, once a stage has shown that the stream reads
// whole.
bool ReplaceFromStream(TNod& parent, TNod& existing, TVOD& stream) {
  const std::string name = existing.GetName().Str();
  TNod* stage = StageFromStream(parent, stream, parent.UniqueChildName("Nod_"));
  if (stage == nullptr) return false;
  if (!ExplorerChildMovable(&existing) || !existing.IsIdle()) {
    parent.DeleteChild(stage);
    return existing.LoadFromStream(stream);
  }
  stage->MoveToPositionOf(&existing);
  parent.DeleteChild(&existing);
  stage->SetName(name);
  stage->ApplyAction(kActStart);
  return true;
}

}  // namespace

uint8_t ImportNodVZ4(TNod& node, const TBuffer* file, bool replace) {
  if (file == nullptr || file->Count() == 0) return kVZ4StatusOk;
  uint8_t status = kVZ4StatusUnreadable;
  std::unique_ptr<TVZ4> container = CreateVZ4From(file);
  TVODRecord first;
  if (container == nullptr) {
    status = kVZ4StatusUnreadable;
  } else if (!container->Unpack()) {
    status = container->Status() != kVZ4StatusOk ? container->Status() : kVZ4StatusUnreadable;
  } else if (container->Status() == kVZ4StatusOtherProduct) {
    // A container of another product is not taken into this tree.
    status = kVZ4StatusOtherProduct;
  } else if (container->Count() == 0 || !StreamReadsWhole(*container) ||
             !container->PeekRecord(first) || CleanNodName(first.Name()).empty()) {
    status = kVZ4StatusUnreadable;
  } else {
    status = container->Status();
    const std::string name = CleanNodName(first.Name());
    TNod* existing = node.ChildByName(name);
    bool done = false;
    if (replace && existing != nullptr) {
      done = ReplaceFromStream(node, *existing, *container);
    } else {
      TNod* child = StageFromStream(
          node, *container, existing != nullptr ? node.UniqueChildName("Nod_") : name);
      if (child != nullptr) child->ApplyAction(kActStart);
      done = child != nullptr;
    }
    // A refused insertion is not reported as success.
    if (!done && status == kVZ4StatusOk) status = kVZ4StatusUnreadable;
  }
  container.reset();
  ShrinkAllBuffers();
  return status;
}
