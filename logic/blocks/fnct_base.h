// The function-block base TNodFnct, the blocks with a variable set of pins
// TNodFnctDynIO and the pass-through block TNodFnctNil.
//
// A block lives in the FNCT folder of a resource: the resource computes its
// blocks in child order at the start of every cycle (every 100 ms, not
// before 3 s of uptime), and a block also computes when it starts and
// before its page is drawn. Nothing else computes a block: an input change
// only sets flags or resets state (in Changed) that the next Compute uses,
// so Compute may run at any time.
//
// Pins and parameters are numbered property children declared in the
// create action. Their names are the name column of the class's property
// table (a pin is a row declared by hand), which PropertyName reads.
// Parameters are served from fields through the same table; what is
// settable (parameters, unlinked inputs, settable virtual outputs) is saved
// with the tree, while timers and edge memories live in fields and start
// from zero after a load.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "logic/blocks/fnct_ids.h"
#include "resources/ress_function_block.h"
#include "tree/core/prop_table.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

class THTMLBuffer;


// What the schematic view reads to draw a block and group the palette.
struct TFnctIconRecord {
  uint32_t BoxPicture = 0;
  uint32_t FramePicture = 0;
  uint32_t BackgroundPicture = 0;
  uint32_t Icon = 0;
  uint16_t Width = 0;
  uint16_t Height = 0;
  uint32_t Label = 0;
  int32_t ClassId = 0;
  uint32_t Family = 0;
};

// Descriptor filler of the block classes: value type none, the class id, and
// the icon and label of the catalogue row (fnct_ids.h).
void FnctDescribe(TNodDescriptor& d, int32_t class_id);

// The class of a block's schematic view, the child "View" (property 1)
// every block declares when the synoptic layer has registered one; nil
// (the default) declares none.
void SetFnctViewClass(const TNodClass* cls);
const TNodClass* FnctViewClass();

// Time bases of several families: 0 second, 1 minute, 2 hour (3 day for the
// delays): the root's local clock field of that base; -1 for another base.
int32_t FnctClockField(const TNod& node, int base);

// A double truncated toward zero into 32 bits, saturating.
inline int32_t FnctTruncLong(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return int32_t(-2147483647 - 1);
  return int32_t(v);
}

// Flags of the blocks' parameters: shown, saved, settable.
inline constexpr uint8_t kFnctParamFlags = kPropFlagsStored;
// The bound of the blocks' numeric parameters.
inline constexpr double kFnctValueLimit = 99999999999999.0;

class TNodFnct : public TRessFunctionBlock {
  BRIXY_NOD_CLASS(TNodFnct)

 public:
  // Value type none, class id 63, icon 387698, "Functions"; fixed.
  static void Describe(TNodDescriptor& d);
  // Start computes once.
  void Action(int action) override;
  void Compute() override {}
  // The block's own name (63), not its path.
  std::string GetCaption() const override;
  // Name, "." and the property's name (39).
  std::string PropertyCaption(int32_t index) const override;
  // A block has no editor cell in property grids.
  void HtmlPropertyCell(THTMLBuffer& page, THTMLGridCell* cell) override {
    (void)page, (void)cell;
  }
  // The block page (fnct_page.cpp).
  void HtmlPage(THTMLBuffer& page) override;

  // The catalogue record: box, frame and background pictures, icon, 4 x 3
  // cells, label, class id, family.
  virtual void IconRecord(TFnctIconRecord& rec) const;

  // ---- Page parts (fnct_page.cpp) --------------------------------------------

  // Command 19 returns to the parent's page.
  virtual void HandleFormAction(THTMLBuffer& page, uint8_t code, std::string_view value);
  // The standard title-bar buttons, adjusted by a family (unchanged here);
  // a family may also queue its own title-bar buttons on the page.
  virtual void ExtraText(THTMLBuffer& page, std::array<bool, 32>& buttons) {
    (void)page, (void)buttons;
  }
  virtual void HtmlBlockDiagram(THTMLBuffer& page);
  // side true: the source of an input (its link); false: name and editor.
  virtual void HtmlInputRow(THTMLBuffer& page, TNod* node, bool side);
  virtual void HtmlValueCell(THTMLBuffer& page, TNod* node, bool editable);
  virtual void HtmlOutputRow(THTMLBuffer& page, TNod* node, bool side);
  virtual void HtmlDiagramHeader(THTMLBuffer& page);
  // What the block page calls a pin or parameter: its caption in the
  // current language where the class gives one, else its name.
  std::string PinCaption(const TNod* node) const;
  // The dictionary id of pin N's caption; 0: the pin's name is its caption.
  virtual uint32_t PinCaptionId(int32_t index) const {
    (void)index;
    return 0;
  }

 protected:
  TNodFnct() = default;

  // Declares pin N of the class, named by PropertyName, enabled, not public.
  TNodPropIO* DeclarePin(int32_t index, const TNodClass& cls, int16_t row);
  // A select of the three time bases ("Second", "Minute", "Hour", or "per
  // second"... with per) named by the node's full path.
  static void HtmlTimeBaseSelect(THTMLBuffer& page, TNod* node, bool per);
  // A select of captions with values 0..n-1, named by the node's path.
  static void HtmlCaptionSelect(THTMLBuffer& page, TNod* node,
                                std::span<const std::string_view> captions);
};

// A block with 2 (or 1) to 8 dynamic pins of one class.
class TNodFnctDynIO : public TNodFnct {
  BRIXY_NOD_CLASS(TNodFnctDynIO)

 public:
  static constexpr int kDynMax = 8;
  static constexpr int32_t kPropInCount = 2;

  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  TNodName PropertyName(int32_t index) const override;
  void HandleFormAction(THTMLBuffer& page, uint8_t code, std::string_view value) override;
  void HtmlDiagramHeader(THTMLBuffer& page) override;

  // Makes or frees pins so that n (within DynMin..8) exist; nothing before
  // the family has chosen its pin class.
  void SetInputCount(int n);
  // Pin i (1-based) while i <= DynCount; nil otherwise.
  TNodPropIO* InputByIndex(int i) const;
  int DynCount() const { return dyn_count_; }
  int DynMin() const { return dyn_min_; }
  // The name of pin i: the name text followed by the decimal i (19).
  virtual std::string InputName(int i) const;

 protected:
  TNodFnctDynIO() = default;
  // The family's choices, made in its create action before SetInputCount.
  void SetDynPins(const TNodClass& cls, int32_t first_index, int8_t min, uint8_t row_base) {
    dyn_class_ = &cls;
    dyn_first_index_ = first_index;
    dyn_min_ = min;
    dyn_row_base_ = row_base;
  }
  void SetDynTexts(uint32_t name_id, uint32_t add_hint, uint32_t remove_hint) {
    dyn_name_id_ = name_id;
    add_hint_id_ = add_hint;
    remove_hint_id_ = remove_hint;
  }
  void SetDynName(std::string_view name) { dyn_name_ = name; }
  void ShowCountButtons(bool on) { show_count_buttons_ = on ? 1 : 0; }
  int32_t DynFirstIndex() const { return dyn_first_index_; }
  // The pin's place among the dynamic ones (1-based); 0 for another node.
  int DynPinNumber(const TNod* node) const;
  void ChildRemoved(TNod* child) override;

 private:
  static const TPropTable<TNodFnctDynIO>& Props();
  uint8_t show_count_buttons_ = 1;
  std::array<TNodPropIO*, kDynMax> dyn_pins_{};
  int8_t dyn_count_ = 0;
  int8_t dyn_min_ = 2;
  uint8_t dyn_row_base_ = 2;
  int32_t dyn_first_index_ = 0;
  const TNodClass* dyn_class_ = nullptr;
  uint32_t dyn_name_id_ = kTextFnctIn;
  std::string_view dyn_name_;  // a fixed name in place of the text (B, G)
  uint32_t add_hint_id_ = kTextFnctAddInput;
  uint32_t remove_hint_id_ = kTextFnctRemoveInput;
};

// Passes a text through and announces each change of it on "Out".
class TNodFnctNil : public TNodFnct {
  BRIXY_NOD_CLASS(TNodFnctNil)

 public:
  static constexpr int32_t kPropIn = 2;
  static constexpr int32_t kPropOut = 3;

  static void Describe(TNodDescriptor& d);
  TNodName PropertyName(int32_t index) const override;
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void IconRecord(TFnctIconRecord& rec) const override;
  void Compute() override;

 protected:
  TNodFnctNil() = default;

 private:
  static const TPropTable<TNodFnctNil>& Props();
  std::string last_text_;
};

// PropertyName of a block class: the name column of its property table,
// else the parent's answer.
#define BRIXY_FNCT_NAMES(Class, Base)                                  \
  TNodName Class::PropertyName(int32_t index) const {                  \
    const std::string_view name = Props().Name(index);                 \
    return name.empty() ? Base::PropertyName(index) : TNodName(name);  \
  }

// Declares a block class that only adds its descriptor: the family base
// computes by the class id.
#define BRIXY_FNCT_SUBCLASS(Name, Base)       \
  class Name : public Base {                 \
    BRIXY_NOD_CLASS(Name)                    \
                                             \
   public:                                   \
    static void Describe(TNodDescriptor& d); \
                                             \
   protected:                                \
    Name() = default;                        \
  };

#define BRIXY_FNCT_SUBCLASS_DEFINE(Name, Base, Id) \
  BRIXY_NOD_CLASS_DEFINE(Name, Base)               \
  void Name::Describe(TNodDescriptor& d) { FnctDescribe(d, Id); }
