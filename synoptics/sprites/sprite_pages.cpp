/*
 * Routes the resource page's sprite requests to the sprite that a resource holds as a child. A
 * request first looks the sprite up through SpriteOf; the tool buttons, settings and form values
 * do nothing when there is none. StatusDrawing goes to the resource itself, which draws its own
 * status.
 */
#include "synoptics/sprites/sprite_pages.h"

#include <string>

#include "kernel/lib/number_text.h"
#include "resources/pages/ress_page_hooks.h"
#include "resources/ress_base.h"
#include "synoptics/sprites/sprite_base.h"
#include "web/toolkit/html_buffer.h"

namespace {

// While a sprite writes its settings the sprite is the page's node: the
// toolkit's property rows then name the sprite's properties.
class TSpriteScope {
 public:
  // The old node is saved in the initializer list, before the body replaces it; the destructor
  // puts it back on every way out.
  TSpriteScope(THTMLBuffer& page, TNod* node) : page_(page), previous_node_(page.PageNode) {
    page.PageNode = node;
  }
  ~TSpriteScope() { page_.PageNode = previous_node_; }
  TSpriteScope(const TSpriteScope&) = delete;
  TSpriteScope& operator=(const TSpriteScope&) = delete;

 private:
  THTMLBuffer& page_;
  TNod* previous_node_;
};

TNodSprite* SpriteOf(TNodRess& resource) { return NodCast<TNodSprite>(resource.SpriteChild()); }

class TSynopticSpritePages final : public TRessSpritePages {
 public:
  void ToolButtons(TNodRess& resource, THTMLBuffer& page) override {
    if (TNodSprite* sprite = SpriteOf(resource)) {
      const TSpriteScope scope(page, sprite);
      sprite->HtmlToolButtons(page);
    }
  }
  void Settings(TNodRess& resource, THTMLBuffer& page) override {
    if (TNodSprite* sprite = SpriteOf(resource)) {
      const TSpriteScope scope(page, sprite);
      sprite->HtmlSettings(page);
    }
  }
  void FormAction(TNodRess& resource, THTMLBuffer& page, std::string_view value) override {
    if (TNodSprite* sprite = SpriteOf(resource)) {
      // Padding both codes to four keeps pairs apart: 1 and 12 would otherwise read the same as 11
      // and 2.
      const std::string key = "C_" + IntToTextPadded(page.FieldCodeA, 4) + IntToTextPadded(page.FieldCodeB, 4);
      sprite->HandleFormValue(key, value);
    }
  }
  void StatusDrawing(TNodRess& resource, THTMLBuffer& page) override {
    resource.UpdateSprite(page);
  }
};

}  // namespace

TRessSpritePages& SpritePages() {
  // Built on the first call; later calls return the same object.
  static TSynopticSpritePages pages;
  return pages;
}
