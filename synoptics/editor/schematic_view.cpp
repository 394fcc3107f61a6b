/*
 * Writes a resource and its function blocks as script calls and pin labels for a schematic page,
 * and applies a posted drawing back to the tree. A view sits under the node it draws: it stores
 * the place in grid cells and asks that node for size, pictures and pins whenever it is written.
 * Paths go out relative to the drawing's resource and are looked up from it again when the drawing
 * returns. Applying a drawing treats the list as complete and deletes the blocks it leaves out, so
 * it must be given only a drawing that was read whole.
 */
#include "synoptics/editor/schematic_view.h"

#include <algorithm>
#include <map>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "logic/blocks/fnct_base.h"
#include "resources/ress_base.h"
#include "synoptics/editor/editor_ids.h"
#include "synoptics/editor/schema_text.h"
#include "tree/core/class_registry.h"
#include "tree/system/system_children.h"
#include "tree/values/links.h"
#include "tree/values/pins.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"

namespace {

// Limit for each side of a block, counted apart for outputs and for all other pins; enabled pins
// beyond it get no record.
constexpr size_t kPinsPerSide = 39;
constexpr uint32_t kPicResourceBlock = 350070;
// Width and height, in grid cells, for a resource whose icon record gives no positive size.
constexpr int16_t kResourceCells = 20;

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (CharLower(a[i]) != CharLower(b[i])) return false;
  return true;
}

// The low four bits of a pin's drawing type tell its side: 136 gives 8, an input, and 258 gives 2,
// an output.
int Side(int32_t type) { return type & 15; }

// A label inside the "|"-separated records: "%" and "|" written as "%25"
// and "%7C" (the schematic script reads them back).
std::string LabelField(std::string_view label) {
  std::string out;
  for (char c : label) {
    // The percent sign must be escaped too, or a typed "%7C" would come back as a bar: "a|b%7C"
    // travels as "a%7Cb%257C".
    if (c == '%')
      out += "%25";
    else if (c == '|')
      out += "%7C";
    else
      out += c;
  }
  return out;
}

// The view is looked up as property 1 of the node; a null node gives null, so callers can pass a
// lookup's result straight in.
TNodView* ViewOf(TNod* node) {
  return node != nullptr ? NodCast<TNodView>(node->PropertyNode(1)) : nullptr;
}

}  // namespace

BRIXY_NOD_CLASS_DEFINE(TNodView, TRessView)
BRIXY_NOD_CLASS_DEFINE(TNodViewRess, TNodView)
BRIXY_NOD_CLASS_DEFINE(TNodViewFnct, TNodView)

void TNodView::Describe(TNodDescriptor& d) { NodDescribe(d, kVtString, kClassIdView); }

void TNodView::Action(int action) {
  TRessView::Action(action);
  if (action != kActCreate) return;
  TViewIconRecord rec;
  IconRecord(rec);
  const int32_t w = TNodViewRess::GridWidth(), h = TNodViewRess::GridHeight();
  // Centres a new view by halving the free cells: a block 4 by 4 in the 70 by 40 grid starts at
  // 33, 18. The outer limit puts an icon larger than the grid at 0 instead of wrapping the
  // unsigned place.
  x_ = uint16_t(std::max(0, std::min<int32_t>(w, w - rec.Width)) / 2);
  y_ = uint16_t(std::max(0, std::min<int32_t>(h, h - rec.Height)) / 2);
}

// A view under neither a resource nor a function block is its own owner. Callers thus never get
// null, and GetCaption can tell this case by comparing with itself.
TNod* TNodView::Owner() const {
  TNod* parent = Parent();
  if (parent != nullptr &&
      (parent->IsA(TNodRess::StaticClass()) || parent->IsA(TNodFnct::StaticClass())))
    return parent;
  return const_cast<TNodView*>(this);
}

uint8_t TNodView::Kind() const {
  TNod* owner = Owner();
  if (owner->IsA(TNodRess::StaticClass())) return 1;
  if (owner->IsA(TNodFnct::StaticClass())) return 2;
  return 0;
}

std::string TNodView::GetCaption() const {
  TNod* owner = Owner();
  if (owner == this) return TRessView::GetCaption();
  return Cut(owner->GetCaption(), kNodCaptionMax);
}

bool TNodView::GetValue(TVODRecord& rec) {
  MakeValueString(rec, IntToText(x_) + "|" + IntToText(y_));
  return true;
}

// Reads the "x|y" form that GetValue writes, each part clamped to 16 bits: "99999|-3" becomes
// 65535 and 0. A record that isn't a string is read as empty text, and the call still returns
// true.
bool TNodView::SetValue(const TVODRecord& rec) {
  const std::string text = rec.ValueType == kVtString ? std::string(rec.Text()) : std::string();
  x_ = TextToWordClamp(StrField(text, 1, '|'));
  y_ = TextToWordClamp(StrField(text, 2, '|'));
  return true;
}

std::string TNodView::RelativePath(const TNod* node) const {
  return Cut(Owner()->RelativePathTo(node), 127);
}

// Builds the records from the owner's enabled pins in child order; r only sets the node that link
// sources are named from. The result may be in another order, because AssignPinPositions moves
// each pin it places to the end.
std::vector<TPinRecord> TNodView::PinRecords(const TNodView& r) const {
  std::vector<TPinRecord> out;
  TNod* owner = Owner();
  size_t inputs = 0, outputs = 0;
  for (TNod* c = owner->FirstChild(); c != nullptr; c = c->NextSibling()) {
    auto* pin = NodCast<TNodPropIO>(c);
    if (pin == nullptr || !pin->Enabled()) continue;
    TPinRecord rec;
    rec.Type = NodPinDrawKind(pin);
    size_t& count = Side(rec.Type) == 2 ? outputs : inputs;
    if (count >= kPinsPerSide) continue;
    ++count;
    rec.Id = "." + std::string(pin->GetName().View());
    rec.Position = pin->Position();
    if (auto* in = NodCast<TNodPropIOIn>(pin)) {
      TNodLinkRCplDyn* link = in->Link();
      TNod* source = link != nullptr ? link->Target() : nullptr;
      // The source is split in two: its parent's path from the drawing's resource, and the pin's
      // path from that parent. ApplySchema joins the two halves again.
      if (source != nullptr && source->Parent() != nullptr) {
        rec.DestObject = r.RelativePath(source->Parent());
        rec.DestPin = source->Parent()->RelativePathTo(source);
      }
    }
    rec.Public = NodIsPublic(pin);
    rec.Label = NodPinLabelText(pin);
    out.push_back(std::move(rec));
  }
  AssignPinPositions(out);
  return out;
}

// Joins the records into one flat list with seven fields for each pin, so an empty field must
// still keep its bar. The texts are escaped here, and callers put the result into a script string
// as it is.
std::string TNodView::IOText(const TNodView& r) const {
  std::string out;
  for (const TPinRecord& p : PinRecords(r)) {
    if (!out.empty()) out += '|';
    // Paths and labels are node texts inside a script string.
    out += JSEscape(p.Id, false) + "|" + IntToText(p.Position) + "|" + IntToText(p.Type) + "|" +
           JSEscape(p.DestObject, false) + "|" + JSEscape(p.DestPin, false) + "|" +
           (p.Public ? "1" : "0") + "|" + JSEscape(LabelField(p.Label), false);
  }
  return out;
}

// Position -1 means unplaced. Such a pin takes the first free position of its side in steps of
// two, keeping the odd or even start of the side's first placed pin. Inputs at 1 and 3 send a new
// one to 5; with an output at 0, two new ones get 2 and 4.
void AssignPinPositions(std::vector<TPinRecord>& records) {
  int32_t running = 0;
  bool side_known[16] = {};
  size_t todo = 0;
  for (const TPinRecord& r : records)
    if (r.Position == -1) ++todo;
  size_t i = 0;
  while (todo > 0 && i < records.size()) {
    if (records[i].Position != -1) {
      ++i;
      continue;
    }
    const int s = Side(records[i].Type);
    if (!side_known[s]) {
      for (const TPinRecord& r : records) {
        if (r.Position != -1 && Side(r.Type) == s) {
          side_known[s] = (r.Position & 1) != 0;
          running = r.Position & 1;
          break;
        }
      }
    }
    // The records aren't sorted by position, so after each step the search starts over: a record
    // already passed may hold the new position.
    for (bool again = true; again;) {
      again = false;
      for (const TPinRecord& r : records) {
        if (r.Position == running && Side(r.Type) == s) {
          running += 2;
          again = true;
          break;
        }
      }
    }
    // The placed pin goes to the end and the next record slides into index i, which is why i
    // doesn't advance here. Pins placed later see this position as taken.
    TPinRecord moved = std::move(records[i]);
    records.erase(records.begin() + ptrdiff_t(i));
    moved.Position = running;
    records.push_back(std::move(moved));
    --todo;
  }
}

void TNodView::WriteAddObjScript(THTMLBuffer& page, const TNodView& r) {
  WriteAddObjScriptAt(page, r, x_, y_, "WAddNewObj");
}

// Takes the place as arguments so that a resource feeding the drawing can be shown elsewhere
// without changing its stored place. A class number of 0 in the icon record means there is nothing
// to draw.
void TNodView::WriteAddObjScriptAt(THTMLBuffer& page, const TNodView& r, uint16_t x, uint16_t y,
                                   std::string_view call) {
  TViewIconRecord rec;
  IconRecord(rec);
  if (rec.ClassId == 0) return;
  TNod* owner = Owner();
  std::string pictures;
  if (auto* ress = NodCast<TNodRess>(owner)) {
    pictures = ress->ExtraInfoText();
    if (pictures.empty()) pictures = IntToText(ress->IconId());
  } else {
    pictures = IntToText(rec.Picture);
  }
  pictures += "|" + IntToText(rec.Picture2) + "|" + IntToText(rec.Picture3) + "|" +
              IntToText(owner->IconID()) + "|";
  std::string label;
  if (rec.LabelId > 0) label = "|t>" + std::string(GetLangText(rec.LabelId));
  page.AddOnLoadLine(std::string(call) + "(\"" + JSEscape(r.RelativePath(owner), false) + "\",\"" +
                     JSEscape(pictures, false) + "\"," + IntToText(x) + "," + IntToText(y) + "," +
                     IntToText(rec.Width) + "," + IntToText(rec.Height) + ",\"" + IOText(r) +
                     "\"," + IntToText(owner->ClassID()) + ",\"" +
                     JSEscapeUrl(NodPathURL(page, owner, 0)) + "\",\"" + JSEscape(label, false) +
                     "\",\"" + JSEscape(owner->GetCaption(), false) + "\",\"" +
                     JSEscape(GetLangText(kTextRemovePicture), false) + "\");");
}

void TNodView::WritePinLabels(THTMLBuffer& page, const TNodView& r) {
  page.NeedScripts(kFeatureTools);
  TViewIconRecord rec;
  IconRecord(rec);
  if (rec.ClassId == 0) return;
  TNod* owner = Owner();
  for (const TPinRecord& p : PinRecords(r)) {
    TNod* pin = owner->FindByPath(p.Id);
    if (pin == nullptr) continue;
    // The page shows at most 10 characters and then "..."; the pop-up text gets up to 63.
    const std::string value = Cut(pin->AsText(), 63);
    const bool cut = value.size() > 10;
    const std::string shown = cut ? value.substr(0, 10) + "..." : value;
    // A cell is 10 pixels, and a pin's position counts rows down from the block's top: a block at
    // y 4 with a pin at 3 gives row 7 and a top of 63 pixels.
    const int32_t row = int32_t(y_) + p.Position;
    const int32_t top = row * 10 - 7;
    int32_t left;
    // Inputs stand left of the block, so their text is moved back by an estimated 5 pixels a
    // character plus 20. With x at 20, "abc" starts at 200 - 35 = 165. Other pins start 10 pixels
    // past the right edge.
    if (Side(p.Type) == 8)
      left = int32_t(x_) * 10 - (5 * int32_t(shown.size()) + 20) + (cut ? 10 : 0);
    else
      left = (int32_t(x_) + rec.Width) * 10 + 10;
    std::string info = "t>" + HtmlEscapeText(std::string(pin->GetName().View())) + ":" +
                       HtmlEscapeText(value);
    if (!p.DestObject.empty() || !p.DestPin.empty())
      info += "|t>" + JSEscape(p.DestObject, false) + JSEscape(p.DestPin, false) + " ->";
    // The pop-up text sits in a script string inside an HTML attribute. The browser undoes the
    // attribute layer first, so that escaping is applied last.
    page.WriteMarkup("\r<DIV style=\"cursor:none;font-size:10px;position:absolute;top:" +
                     IntToText(top) + "px;left:" + IntToText(left) +
                     "px;\" onMouseOver=\"var ifFrameSchema = WAbsMainFrame().WMain.IFViewSchema; "
                     "ifFrameSchema.WDivInfo(ifFrameSchema.gDivTab,_GetPosX(this)+_GetWidth(this),"
                     "_GetPosY(this)+_GetHeight(this),'" +
                     HtmlAttrEscapeRaw(JSEscape(info, false)) +
                     "');\"\r onMouseOut=\"WAbsMainFrame().WMain.IFViewSchema.WDivInfoClose();\">\r");
    page.WriteText(shown);
    page.WriteMarkup("</DIV>");
  }
  page.WriteMarkup("\r");
}

// ---- icon records ------------------------------------------------------------------------

void TNodViewRess::IconRecord(TViewIconRecord& out) const {
  // Cleared first, so that without a resource as owner ClassId stays 0 and the writers above skip
  // the view.
  out = {};
  auto* ress = NodCast<TNodRess>(Owner());
  if (ress == nullptr) return;
  TRessIconRecord r;
  ress->IconRecord(r);
  out.Picture = r.Picture != 0 ? r.Picture : kPicResourceBlock;
  out.Picture2 = r.Word1;
  out.Picture3 = r.Word2;
  out.ClassIcon = r.ClassIcon;
  out.Width = r.Width > 0 ? r.Width : kResourceCells;
  out.Height = r.Height > 0 ? r.Height : kResourceCells;
  out.LabelId = r.LabelId;
  out.ClassId = r.ClassId != 0 ? r.ClassId : ress->ClassID();
  out.GroupId = r.KindTextId;
}

void TNodViewFnct::IconRecord(TViewIconRecord& out) const {
  out = {};
  auto* fnct = NodCast<TNodFnct>(Owner());
  if (fnct == nullptr) return;
  TFnctIconRecord r;
  fnct->IconRecord(r);
  out.Picture = r.BoxPicture;
  out.Picture2 = r.FramePicture;
  out.Picture3 = r.BackgroundPicture;
  out.ClassIcon = r.Icon;
  out.Width = int16_t(r.Width);
  out.Height = int16_t(r.Height);
  out.LabelId = r.Label;
  out.ClassId = r.ClassId;
  out.GroupId = r.Family;
}

// Work area settings 1 and 3 select the large grid of 100 by 60 cells; any other value gives 70 by
// 40. GridHeight must test the same values.
int16_t TNodViewRess::GridWidth() {
  const int16_t s = WebPreferences().WorkAreaSize;
  return s == 1 || s == 3 ? 100 : 70;
}

int16_t TNodViewRess::GridHeight() {
  const int16_t s = WebPreferences().WorkAreaSize;
  return s == 1 || s == 3 ? 60 : 40;
}

// Writes the resource, then its blocks, then the other resources whose pins feed those blocks.
// Each feeding resource is listed once, however many inputs it serves.
void TNodViewRess::WriteAllObjects(THTMLBuffer& page) {
  WriteAddObjScript(page, *this);
  auto* ress = NodCast<TNodRess>(Owner());
  TNod* fnct = ress != nullptr ? ress->FnctFolder() : nullptr;
  if (fnct == nullptr) return;
  std::vector<TNodRess*> sources;
  for (TNod* c = fnct->FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (TNodView* v = ViewOf(c)) v->WriteAddObjScript(page, *this);
    for (TNod* pin = c->FirstChild(); pin != nullptr; pin = pin->NextSibling()) {
      auto* in = NodCast<TNodPropIOIn>(pin);
      TNodLinkRCplDyn* link = in != nullptr ? in->Link() : nullptr;
      TNod* source = link != nullptr ? link->Target() : nullptr;
      auto* other = source != nullptr ? NodCast<TNodRess>(source->Parent()) : nullptr;
      if (other != nullptr && other != ress &&
          std::find(sources.begin(), sources.end(), other) == sources.end())
        sources.push_back(other);
    }
  }
  // Another resource keeps its place for its own drawing: here it stands in
  // a column on the right, one under the other.
  int32_t top = 0;
  for (TNodRess* other : sources) {
    TNodView* v = ViewOf(other);
    if (v == nullptr) continue;
    TViewIconRecord rec;
    v->IconRecord(rec);
    // Leaves two cells free at the right edge: a width of 20 in a 70-cell grid gives x 48. With a
    // height of 20, the next resource starts at row 22.
    const int32_t x = std::max<int32_t>(0, GridWidth() - rec.Width - 2);
    v->WriteAddObjScriptAt(page, *this, uint16_t(x), uint16_t(top), "WAddNewObj");
    top += rec.Height + 2;
  }
}

// ---- applying a drawing --------------------------------------------------------------------

void TNodViewRess::ApplySchema(const std::vector<TSchemaObject>& posted, std::string& selected) {
  auto* ress = NodCast<TNodRess>(Owner());
  TNod* fnct = ress != nullptr ? ress->FnctFolder() : nullptr;
  if (ress == nullptr || fnct == nullptr) return;
  // Works on a copy because link names are rewritten below. The kept list points into this vector,
  // so it must not grow or shrink after the loop starts.
  std::vector<TSchemaObject> objects = posted;
  std::vector<std::pair<TSchemaObject*, TNod*>> kept;
  int32_t counter = 0;
  for (TSchemaObject& obj : objects) {
    TNod* node = ress->FindByPath(obj.Id);
    // A drawing places the resource and the blocks of its own folder, and
    // nothing else of the tree.
    if (node != nullptr && node != ress &&
        !(node->Parent() == fnct && node->IsA(TNodFnct::StaticClass())))
      continue;
    // An id that finds no node asks for a new block of the posted class. Blocks are made before
    // any is deleted, so a name being dropped is still taken: with F0001 and F0002 present, the
    // first new block is F0003 even if F0002 is about to go.
    if (node == nullptr) {
      const TNodClass& cls = NodClassByID(obj.ClassId);
      // Only function blocks are made in the folder of blocks.
      if (&cls == &TNod::StaticClass() || !cls.InheritsFrom(TNodFnct::StaticClass()) ||
          &cls == &TNodFnct::StaticClass())
        continue;
      const std::string name = fnct->NumberedChildName("F", 4, counter);
      if (name.empty()) continue;
      node = fnct->AddChild(cls, name, true);
      if (node == nullptr) continue;
      selected = RelativePath(node);
    }
    if (TNodView* view = ViewOf(node))
      view->SetPlace(uint16_t(std::max<int16_t>(0, obj.X)), uint16_t(std::max<int16_t>(0, obj.Y)));
    kept.emplace_back(&obj, node);
  }
  // Blocks the drawing no longer holds were removed by the user.
  for (TNod* c = fnct->FirstChild(); c != nullptr;) {
    // The next sibling is read first, because c may be deleted below.
    TNod* next = c->NextSibling();
    if (c->IsA(TNodFnct::StaticClass())) {
      bool named = false;
      for (const auto& k : kept) named = named || k.second == c;
      if (!named) fnct->DeleteChild(c);
    }
    c = next;
  }
  // Blocks made here got their real names: their links follow.
  std::map<std::string, std::string> renamed;
  // Maps the posted id to the path the node really has, such as "#7" to ".FNCT.F0003". A
  // difference in letter case alone is no rename.
  for (const auto& [obj, node] : kept) {
    const std::string real = RelativePath(node);
    if (!SameNoCase(real, obj->Id)) renamed[obj->Id] = real;
  }
  for (const auto& [obj, node] : kept) {
    for (TSchemaPin& pin : obj->Pins) {
      if (auto it = renamed.find(pin.DestObject); it != renamed.end()) pin.DestObject = it->second;
    }
  }
  // Links are set only after all blocks are made, deleted and renamed, so an input can name a
  // block posted later in the list. Pins the drawing doesn't mention keep their mark, label and
  // link.
  for (const auto& [obj, node] : kept) {
    for (const TSchemaPin& p : obj->Pins) {
      auto* pin = NodCast<TNodPropIO>(node->FindByPath(p.Id));
      // A path could lead to a deeper node; only the block's or resource's own direct pins are
      // changed.
      if (pin == nullptr || pin->Parent() != node) continue;
      pin->SetPublic(p.Public);
      NodSetPinLabel(pin, p.Public, p.Label);
      auto* in = NodCast<TNodPropIOIn>(pin);
      TNodLinkRCplDyn* link = in != nullptr ? in->Link() : nullptr;
      if (link == nullptr) continue;
      std::string dest = p.DestObject;
      // The pin part brings its own dot, so a path made only of dots gives one up: "." and ".Out"
      // join as ".Out", not "..Out".
      if (!dest.empty() && dest.find_first_not_of('.') == std::string::npos) dest.pop_back();
      TNod* source = p.DestPin.empty() ? nullptr : ress->FindByPath(dest + p.DestPin);
      // An input takes a pin of another block or of the resource.
      if (source != nullptr && !source->IsA(TNodPropIO::StaticClass())) source = nullptr;
      // An unchanged link isn't written again. Otherwise a source that is missing or isn't a pin
      // clears the link with an empty path.
      if (source == link->Target()) continue;
      link->SetTargetPath(source != nullptr ? link->RelativePathTo(source) : std::string());
    }
  }
}
