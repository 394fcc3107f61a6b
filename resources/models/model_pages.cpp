/*
 * Answers the web requests for one model and for the models folder: forms, label changes, the
 * making of models, imports and downloads. The page argument picks the branch, and a null or
 * foreign node gets no answer from here. An accepted submit ends in a small page that refreshes
 * the opener and closes the sub-window; a refused one shows its form again with the argument set
 * back. Nothing is kept between requests, so the source of a new model is resolved from the query
 * each time.
 */
#include "resources/models/model_pages.h"

#include <memory>
#include <string>
#include <string_view>

#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/id_texts.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/product_names.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/vz4.h"
#include "resources/models/model_import.h"
#include "resources/models/ress_model.h"
#include "resources/ress_base.h"
#include "resources/ress_folder.h"
#include "tree/system/station_texts.h"
#include "web/pages/page_registry.h"
#include "web/pages/set_pages_common.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/node_page.h"
#include "web/toolkit/page_access.h"

namespace {

using set_pages::MayChange;

// Page arguments of a model.
constexpr int32_t kArgModelForm = 0;
constexpr int32_t kArgModelSubmit = 1;
constexpr int32_t kArgModelExport = 2;
// Page arguments of the models folder.
constexpr int32_t kArgCreateForm = 1;
// The numbers overlap with those of a model: 2 is the export there and the create submit here. An
// argument has a meaning only together with the class of the node.
constexpr int32_t kArgCreateSubmit = 2;
constexpr int32_t kArgImportForm = 3;
constexpr int32_t kArgImport = 4;
constexpr int32_t kArgFolderExport = 5;

// Field keys of the forms: (0, 0) the label, (0, 1) .. (0, 3) the options.
constexpr uint16_t kFieldLabel = 0;
// The create form writes these keys and its submit reads them back, so both sides must keep using
// the same numbers.
constexpr uint16_t kFieldDescent = 1;
constexpr uint16_t kFieldAllLinks = 2;
constexpr uint16_t kFieldAbsolute = 3;

constexpr int32_t kLabelInputSize = 63;
constexpr int32_t kUploadWidth = 220;
constexpr std::string_view kUploadStyle = "position:absolute; top:45px;";
// The form's own title buttons: submit and reset.
constexpr uint64_t kFormActions = ActionBit(kActionEnable) | ActionBit(kActionCancel);

// The sub-window closes itself once the opener's choice frame shows the
// change; a page opened alone has no opener and stays.
constexpr std::string_view kCloseSubWindow =
    "if (parent.Opener) parent.Opener.WGUICloseSubWindow();";

// The resource or resource folder named by "NOD", a path below the resource
// folder (relative to it, or absolute inside it) that the viewer may see.
TNod* ModelSource(THTMLBuffer& page) {
  std::string path;
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (folder == nullptr || !page.GetQueryParam("NOD", path) || path.empty()) return nullptr;
  // "A.R1" and ".A.R1" both search below the resource folder as ".A.R1"; a text such as ":X.Y" is
  // passed on unchanged as an absolute path.
  TNod* node = path[0] == ':' ? folder->FindByPath(path)
                              : folder->FindByPath(path[0] == '.' ? path : "." + path);
  // An absolute path can name a node anywhere in the tree, so the place is checked after the
  // search. The resource folder itself is no source either.
  if (node == nullptr || node == folder || !node->IsWithin(folder)) return nullptr;
  if (!node->IsA(TNodRess::StaticClass()) && !node->IsA(TNodRessFolder::StaticClass()))
    return nullptr;
  return page_access::MayView(page, *node) ? node : nullptr;
}

// The flag tells a field that was posted empty from one that was not posted at all; the text alone
// is empty in both cases.
std::string PostedField(THTMLBuffer& page, uint16_t b, bool& posted) {
  std::string value;
  posted = page.IsFieldKeyPosted(0, b, value);
  return value;
}

// Browsers send nothing for an unticked box, so a missing field has to read as false.
bool PostedBool(THTMLBuffer& page, uint16_t b) {
  bool posted = false;
  const std::string value = PostedField(page, b, posted);
  return posted && TextToBoolLoose(value);
}

// The answer that reloads the opener's choice frame on the node and closes
// the sub-window.
void WriteDonePage(THTMLBuffer& page, const TNod* shown) {
  page.Clear();
  page.BeginPage({}, 0, false, 0);
  // Without a node to show, the choice frame is left alone and only the closing line is added.
  if (shown != nullptr) page.ReloadChoiceFrame(shown->GetCaption(), shown->WebPath(), false, {});
  page.AddOnLoadLine(kCloseSubWindow);
}

void DownloadNodeVZ4(TNod& node, THTMLBuffer& page) {
  // A container made from no file starts empty and is filled by the node. The page is cleared and
  // named as a download only after the saving worked, so a failure can still be answered with an
  // ordinary page.
  std::unique_ptr<TVZ4> container = CreateVZ4From(nullptr);
  // Saved nodes only, as in the structure file.
  if (container == nullptr || !node.SaveToVZ4(*container, true)) {
    WriteLowResourcesPage(page);
    return;
  }
  page.Clear();
  page.SetDownloadName(1, RessModelExportName(node), false, FileKindExt(1));
  page.AppendBytes(container->Data(), container->Count());
}

void WriteModelForm(THTMLBuffer& page, TNodRessModel& model) {
  page.Clear();
  // This check only decides how the form looks: without the right, the label is read-only and the
  // title has no buttons. The submit is checked again on its own request.
  const bool edit = page.CanEdit && page_access::MayChange(page, model);
  page.BeginForm("Modification of the model", kIconRessModel, false, false,
                 edit ? kFormActions : 0, kArgModelSubmit, &model);
  page.BeginFormTable(100, 0);
  page.WriteFieldInputRowId(kTextLegend, 0, kFieldLabel, model.Value(), edit, kLabelInputSize);
  page.EndTable();
}

void WriteCreateForm(THTMLBuffer& page, TNodFolderRessModel& folder, TNod* source) {
  page.Clear();
  // A missing source still gets a form, but with an empty label, locked fields and no buttons.
  const bool edit = page.CanEdit && page_access::MayChange(page, folder) && source != nullptr;
  page.BeginForm("Registrer the ressource as a model", kIconRessModel, false, false,
                 edit ? kFormActions : 0, kArgCreateSubmit, &folder);
  page.BeginFormTable(200, 0);
  page.WriteFieldInputRowId(kTextLegend, 0, kFieldLabel,
                            source != nullptr ? source->GetCaption() : std::string(), edit,
                            kLabelInputSize);
  // With these defaults the sub-resources are copied too, and each link that still leads out of
  // the copy is emptied. The ticks are fixed here, so a form shown again after a refused submit
  // starts from them and not from what was posted.
  const struct {
    std::string_view Label;
    uint16_t Field;
    bool Ticked;
  } kOptions[] = {
      {"Include the Descent", kFieldDescent, true},
      {"Keep all the External Links", kFieldAllLinks, false},
      {"Keep the External address in Absolute", kFieldAbsolute, false},
  };
  for (const auto& option : kOptions) {
    page.BeginLabelRow(option.Label, 0);
    page.WriteCheckBox(FieldKey(0, option.Field), {}, edit, option.Ticked);
    page.EndLabelRow();
  }
  page.EndTable();
}

// A page of its own rather than a form page: browsers drop a form nested
// in the form page's own, and the file must go in a multipart post.
void WriteImportForm(THTMLBuffer& page, TNodFolderRessModel& folder, bool refused) {
  page.Clear();
  const std::string title(GetLangText(kTextImport));
  page.BeginPage(title, 0, false, 3);
  page.WriteMarkup(
      "<div style=\"height:40px;font-size:14px;font-weight:bold;margin:0 8px;line-height:40px;\">");
  page.WriteLibImage(kIconRessModel, "vertical-align:middle;");
  page.WriteMarkup("&nbsp;");
  page.WriteText(title);
  if (refused) {
    page.WriteMarkup("&nbsp;&nbsp;<span id=\"ModelImportError\" style=\"color:#C00000;\">");
    page.WriteText(GetLangText(kTextDataError));
    page.WriteMarkup("</span>");
  }
  page.WriteMarkup("</div>");
  // A viewer without the right to change the folder sees the title line alone, with no upload
  // form.
  if (page.CanEdit && page_access::MayChange(page, folder)) {
    page.WriteUploadForm(kTextFile, &folder, kArgImport, kUploadStyle, kUploadWidth, false, 0, 0,
                         0, 0);
    // WriteUploadForm leaves its form open, so the end tag is written here.
    page.WriteMarkup("</form>");
  }
}

}  // namespace

std::string RessModelExportName(const TNod& node) {
  std::string name = StationTexts().Identity();
  if (name.empty()) name = std::string(kProductName);
  std::string path = node.FullPath();
  if (!path.empty() && path[0] == ':') path.erase(0, 1);
  return name + "-" + path;
}

void WriteRessModelPage(TNod& node, THTMLBuffer& page) {
  auto* model = NodCast<TNodRessModel>(&node);
  if (model == nullptr) return;
  // The download comes before the check for changes, as it changes nothing in the model.
  if (page.Arg == kArgModelExport) {
    DownloadNodeVZ4(*model, page);
    return;
  }
  if (page.Arg == kArgModelSubmit && MayChange(page, *model)) {
    bool posted = false;
    const std::string label = PostedField(page, kFieldLabel, posted);
    // An empty label that was posted is stored as such; a post without the field leaves the old
    // label in place.
    if (posted) model->SetLabel(label);
    WriteDonePage(page, model);
    return;
  }
  // A refused submit and an unknown argument both arrive here and are answered like a plain
  // request for the form.
  page.Arg = kArgModelForm;
  WriteModelForm(page, *model);
}

void WriteRessModelFolderPage(TNod& node, THTMLBuffer& page) {
  auto* folder = NodCast<TNodFolderRessModel>(&node);
  if (folder == nullptr) return;
  TNod* source = ModelSource(page);
  switch (page.Arg) {
    case kArgCreateForm:
      WriteCreateForm(page, *folder, source);
      return;
    case kArgCreateSubmit:
      // The source may be null in this branch, which the form accepts. Past it, the source is
      // known to exist and to be visible to the user.
      if (source == nullptr || !MayChange(page, *folder)) {
        page.Arg = kArgCreateForm;
        WriteCreateForm(page, *folder, source);
        return;
      }
      {
        bool posted = false;
        // A label that is empty or was not posted is passed on empty, and CreateModel then takes
        // the caption of the source.
        const std::string label = PostedField(page, kFieldLabel, posted);
        folder->CreateModel(source, label, PostedBool(page, kFieldAbsolute),
                            PostedBool(page, kFieldAllLinks), PostedBool(page, kFieldDescent));
      }
      // The opener goes back to the resource that was copied, not to the new model.
      WriteDonePage(page, source);
      return;
    case kArgImportForm:
      WriteImportForm(page, *folder, false);
      return;
    case kArgImport: {
      // Nothing has been read from the upload yet, so the form returns without the error text.
      if (!MayChange(page, *folder)) {
        page.Arg = kArgImportForm;
        WriteImportForm(page, *folder, false);
        return;
      }
      std::string file_name;
      // The result may hold no file; ImportRessModels answers a null or empty one with the status
      // for "not a container", which leads to the error text below.
      std::unique_ptr<TBuffer> file = page.ExtractUpload(file_name);
      const TRessModelImport result = ImportRessModels(*folder, file.get());
      // Ok also needs at least one added model, so a readable container without models is reported
      // as an error too.
      if (!result.Ok()) {
        page.Arg = kArgImportForm;
        WriteImportForm(page, *folder, true);
        return;
      }
      WriteDonePage(page, folder);
      return;
    }
    case kArgFolderExport:
      DownloadNodeVZ4(*folder, page);
      return;
    default:
      // Argument 0 and any number without a case of its own end here.
      WriteGenericNodePage(*folder, page);
      return;
  }
}

void RegisterRessModelPages() {
  RegisterNodePage(TNodRessModel::StaticClass(), &WriteRessModelPage);
  RegisterNodePage(TNodFolderRessModel::StaticClass(), &WriteRessModelFolderPage);
}
