/*
 * Connects the node pickers and the variable tree to the rest of the program. Other modules keep a
 * writer function for each kind of editor; Register installs thin adapters there that reorder or
 * fill in arguments and pass the call on.
 */
#include "trends/explorer/trends_explorer_subsystem.h"

#include "remote/vop/vop_links_page.h"
#include "synoptics/sprites/sprite_base.h"
#include "trends/explorer/explorer_folder.h"
#include "trends/explorer/node_pickers.h"
#include "trends/explorer/public_var_tree.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/picture_path.h"

namespace {

constexpr std::string_view kNeeds[] = {"resources_grid", "synoptics", "synoptics_sprites"};

// The toolkit's path and link editors are the pickers.
void PathEditor(THTMLBuffer& page, TNod* node, int32_t width) {
  // Picture 0 selects the explorer icon, and the empty prompt leaves the icon without a tooltip.
  HtmlNodePicker(page, node, 0, {}, width, kPVTVariablesTraces, {});
}

// Width and prompt change places on the way to HtmlNodePicker.
void Picker(THTMLBuffer& page, TNod* node, uint32_t picture, uint32_t flags, int32_t width,
            std::string_view prompt) {
  HtmlNodePicker(page, node, picture, prompt, width, flags, {});
}

void PicturePath(THTMLBuffer& page, TNod* node, int32_t width) {
  HtmlPicturePathPicker(page, node, width);
}

void PicturePicker(THTMLBuffer& page, TNod* property, int32_t width) {
  HtmlPictureLibraryPicker(page, property, width);
}

void LinkEditor(THTMLBuffer& page, TNod* node, bool link_mode) {
  HtmlLinkSourceEditor(page, node, link_mode);
}

// The VOP links page's slide: the variables and trace blocks to drag onto
// a publication's drop row.
void VOPVarTree(THTMLBuffer& page, TNod* node) { HtmlPublicVarTreePanel(page, node, kPVTVariablesTraces); }

// The explorer classes belong here as well, since the installed writers produce nothing until an
// explorer folder exists.
void Register() {
  RegisterExplorerClasses();
  SetHtmlNodPathEditorWriter(&PathEditor);
  SetHtmlNodPickerWriter(&Picker);
  SetHtmlPicturePathWriter(&PicturePath);
  SetHtmlLinkEditorWriter(&LinkEditor);
  SetSpritePicturePickerWriter(&PicturePicker);
  SetVOPVarTreeWriter(&VOPVarTree);
}

}  // namespace

// Initialised at compile time, so it can be read during static initialisation in any order.
constinit const TSubsystem kTrendsExplorerSubsystem{"trends_explorer", kNeeds, &Register};
