// Schematic views: places, pin records, the posted drawing read whole and
// applied to a resource's blocks and links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logic/blocks/blocks_test_fixture.h"
#include "resources/ress_plugin_classes.h"
#include "synoptics/editor/schema_text.h"
#include "synoptics/editor/schematic_view.h"
#include "tree/core/class_registry.h"
#include "tree/system/system_children.h"
#include "web/toolkit/html_buffer.h"

namespace {

// A drawing of the resource "." and blocks, as the browser posts it.
std::string Object(std::string_view id, int x, int y, int cls, std::string_view pins) {
  return "<OBJ>\n<!OHD " + std::string(id) + "," + std::to_string(x) + "px," + std::to_string(y) +
         "px," + std::to_string(cls) + ">\n<IO>" + std::string(pins) +
         "</IO>\n<PARAMS>/brix/RESS/R-0</PARAMS>\n</OBJ>\n";
}

TEST(SchemaText, AWholeDrawingIsRead) {
  const std::string text = "Blob=<SCV>" + Object(".", 10, 12, 62, "") +
                           Object(".FNCT.F0001", 3, 4, 321,
                                  ".In,1,136,.,.Out,1,Label,.Out,1,258,,,0,") +
                           "</SCV>&BP_12=";
  std::vector<TSchemaObject> objects;
  std::string why;
  ASSERT_TRUE(ParseSchemaText(text, objects, why)) << why;
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0].Id, ".");
  EXPECT_EQ(objects[0].X, 10);
  EXPECT_EQ(objects[0].Y, 12);
  ASSERT_EQ(objects[1].Pins.size(), 2u);
  EXPECT_EQ(objects[1].Pins[0].DestObject, ".");
  EXPECT_EQ(objects[1].Pins[0].DestPin, ".Out");
  EXPECT_TRUE(objects[1].Pins[0].Public);
  EXPECT_EQ(objects[1].Pins[0].Label, "Label");
  EXPECT_EQ(objects[1].Pins[1].Type, 258);
  // An empty drawing is a drawing.
  ASSERT_TRUE(ParseSchemaText("<SCV></SCV>", objects, why));
  EXPECT_TRUE(objects.empty());
}

TEST(SchemaText, ACutOrDamagedDrawingIsRefusedWhole) {
  const std::string whole = "<SCV>" + Object(".", 1, 1, 62, "") +
                            Object(".FNCT.F0001", 3, 4, 321, ".In,1,136,,,0,,.Out,1,258,,,0,") +
                            "</SCV>";
  std::vector<TSchemaObject> objects;
  std::string why;
  // Every cut of the text before its end tag is refused.
  for (size_t n = 0; n + 1 < whole.size(); ++n) {
    EXPECT_FALSE(ParseSchemaText(whole.substr(0, n), objects, why)) << n;
    EXPECT_TRUE(objects.empty());
  }
  const char* damaged[] = {
      "<SCV><OBJ>\n<!OHD .,1px,1px>\n<IO></IO>\n<PARAMS></PARAMS>\n</OBJ>\n</SCV>",
      "<SCV><OBJ>\n<!OHD .,1px,1px,62>\n<IO>.In,1,136</IO>\n<PARAMS></PARAMS>\n</OBJ>\n</SCV>",
      "<SCV><OBJ>\n<!OHD .,1px,1px,62>\n<IO></IO>\n</OBJ>\n</SCV>",
      "<SCV>junk<OBJ>\n<!OHD .,1px,1px,62>\n<IO></IO>\n<PARAMS></PARAMS>\n</OBJ>\n</SCV>",
      "<SCV><OBJ>\n<!OHD .,1px,1px,62>\n<IO></IO>\n<PARAMS></PARAMS>\nx</OBJ>\n</SCV>",
      "<SCV><OBJ>\n<!OHD .,1px,1px,62>\n<IO>,1,136,,,0,</IO>\n<PARAMS></PARAMS>\n</OBJ>\n</SCV>",
  };
  for (const char* d : damaged) EXPECT_FALSE(ParseSchemaText(d, objects, why)) << d;
}

TEST(SchemaText, FormBodiesAreDecoded) {
  EXPECT_EQ(UrlDecodeForm("%3CSCV%3E+a%2Cb%zz%4"), "<SCV> a,b%zz%4");
}

TEST(PinPositions, UnplacedPinsTakeTheNextFreePlaceOfTheirSide) {
  const auto pin = [](const char* id, int32_t pos, int32_t type) {
    TPinRecord p;
    p.Id = id;
    p.Position = pos;
    p.Type = type;
    return p;
  };
  std::vector<TPinRecord> r = {pin(".A", 1, 136), pin(".B", -1, 136), pin(".C", 3, 136),
                               pin(".O", 0, 258)};
  AssignPinPositions(r);
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r.back().Id, ".B");
  EXPECT_EQ(r.back().Position, 5);
  // Two new outputs after an output at 0: 2 then 4.
  std::vector<TPinRecord> o = {pin(".X", -1, 258), pin(".Y", -1, 258), pin(".Z", 0, 258)};
  AssignPinPositions(o);
  EXPECT_EQ(o[1].Id, ".X");
  EXPECT_EQ(o[1].Position, 2);
  EXPECT_EQ(o[2].Position, 4);
}

class SchematicTest : public blocks_test::BlocksFixture {
 protected:
  void SetUp() override {
    RegisterNodClass(TNodView::StaticClass());
    RegisterRessClass(TRessClassSlot::View, TNodViewRess::StaticClass());
    SetFnctViewClass(&TNodViewFnct::StaticClass());
    WebPreferences() = TWebPreferences{};
    BlocksFixture::SetUp();
    view = NodCast<TNodViewRess>(ress->PropertyNode(1));
    a = Add(TNodFnctNil::StaticClass(), "F0001");
    b = Add(TNodFnctNil::StaticClass(), "F0002");
  }
  void TearDown() override {
    BlocksFixture::TearDown();
    UnregisterRessClass(TRessClassSlot::View);
    SetFnctViewClass(nullptr);
  }
  static TNodView* ViewOf(TNod* n) { return NodCast<TNodView>(n->PropertyNode(1)); }
  void Apply(const std::string& text) {
    std::vector<TSchemaObject> objects;
    std::string why;
    ASSERT_TRUE(ParseSchemaText(text, objects, why)) << why;
    std::string selected;
    view->ApplySchema(objects, selected);
  }
  TNodViewRess* view = nullptr;
  TNodFnct* a = nullptr;
  TNodFnct* b = nullptr;
};

TEST_F(SchematicTest, ViewsKeepTheirPlace) {
  ASSERT_NE(view, nullptr);
  TNodView* v = ViewOf(a);
  ASSERT_NE(v, nullptr);
  // A new block in the small grid stands in its middle.
  EXPECT_EQ(v->X(), 33);
  EXPECT_EQ(v->Y(), 18);
  v->SetText("12|7");
  EXPECT_EQ(v->X(), 12);
  EXPECT_EQ(v->Y(), 7);
  EXPECT_EQ(v->AsText(), "12|7");
  v->SetText("99999|-3");
  EXPECT_EQ(v->X(), 65535);
  EXPECT_EQ(v->Y(), 0);
}

TEST_F(SchematicTest, PinRecordsShowLinksFromTheResource) {
  auto* in = NodCast<TNodPropIOIn>(b->ChildByName("In"));
  ASSERT_NE(in, nullptr);
  in->Link()->SetTargetPath(a->ChildByName("Out")->FullPath());
  const std::string io = ViewOf(b)->IOText(*view);
  EXPECT_NE(io.find(".In|1|136|.FNCT.F0001|.Out|0|"), std::string::npos) << io;
  EXPECT_NE(io.find(".Out|1|258||"), std::string::npos) << io;
}

TEST_F(SchematicTest, APostedDrawingPlacesWiresMakesAndDeletesBlocks) {
  Apply("<SCV>" + Object(".", 10, 12, 62, "") +
        Object(".FNCT.F0001", 3, 4, 321, ".In,1,136,,,1,Start,.Out,1,258,,,0,") +
        Object("#1", 20, 20, 321, "") + Object("#2", 20, 30, 9999, "") +
        Object("..", 1, 1, 62, "") + "</SCV>");
  // The resource's own block moved; F0001 kept and moved; F0002 removed;
  // a new block made; an unknown class and a node outside ignored.
  EXPECT_EQ(ViewOf(ress)->X(), 10);
  EXPECT_EQ(ViewOf(ress)->Y(), 12);
  EXPECT_EQ(ViewOf(a)->X(), 3);
  TNod* fnct = ress->FnctFolder();
  EXPECT_EQ(fnct->ChildByName("F0002"), nullptr);
  TNod* made = fnct->ChildByName("F0003");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(ViewOf(made)->X(), 20);
  EXPECT_EQ(fnct->CountChildrenOfClass(TNodFnct::StaticClass()), 2);
  // The public mark and label of the pin.
  TNod* in = a->ChildByName("In");
  EXPECT_TRUE(NodIsPublic(in));
  EXPECT_EQ(NodPinLabelText(NodCast<TNodPropIO>(in)), "Start");
  // Wiring the new block's input to F0001's output, then unwiring it.
  Apply("<SCV>" + Object(".", 10, 12, 62, "") + Object(".FNCT.F0001", 3, 4, 321, "") +
        Object(".FNCT.F0003", 20, 20, 321, ".In,1,136,.FNCT.F0001,.Out,0,") + "</SCV>");
  auto* made_in = NodCast<TNodPropIOIn>(made->ChildByName("In"));
  ASSERT_NE(made_in, nullptr);
  EXPECT_EQ(made_in->Link()->Target(), a->ChildByName("Out"));
  Apply("<SCV>" + Object(".", 10, 12, 62, "") + Object(".FNCT.F0001", 3, 4, 321, "") +
        Object(".FNCT.F0003", 20, 20, 321, ".In,1,136,,,0,") + "</SCV>");
  EXPECT_EQ(made_in->Link()->Target(), nullptr);
}

TEST_F(SchematicTest, ANewBlockIsWiredUnderItsRealName) {
  Apply("<SCV>" + Object(".", 10, 12, 62, "") + Object(".FNCT.F0001", 3, 4, 321, "") +
        Object(".FNCT.F0002", 3, 4, 321, "") + Object("#7", 30, 4, 321, "") +
        Object(".FNCT.F0002", 3, 9, 321, ".In,1,136,#7,.Out,0,") + "</SCV>");
  TNod* made = ress->FnctFolder()->ChildByName("F0003");
  ASSERT_NE(made, nullptr);
  auto* in = NodCast<TNodPropIOIn>(b->ChildByName("In"));
  EXPECT_EQ(in->Link()->Target(), made->ChildByName("Out"));
}

// A label's "|" and "%" travel inside the "|"-separated records as "%7C"
// and "%25"; a label posted with them is kept as typed.
TEST_F(SchematicTest, PinLabelsWithBarsKeepTheRecordsWhole) {
  Apply("<SCV>" + Object(".", 10, 12, 62, "") +
        Object(".FNCT.F0001", 3, 4, 321, ".In,1,136,,,1,a|b%7C") +
        Object(".FNCT.F0002", 3, 9, 321, "") + "</SCV>");
  auto* in = NodCast<TNodPropIO>(a->ChildByName("In"));
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(NodPinLabelText(in), "a|b%7C");
  const std::string io = ViewOf(a)->IOText(*view);
  EXPECT_NE(io.find(".In|1|136|||1|a%7Cb%257C"), std::string::npos) << io;
  size_t bars = 0;
  for (char c : io) bars += c == '|';
  // Seven fields per pin record.
  const size_t pins = ViewOf(a)->PinRecords(*view).size();
  EXPECT_EQ(bars + 1, pins * 7) << io;
}

// The editor gives the script each palette class's pins, so that a block
// just dropped can be wired before the drawing is posted.
TEST_F(SchematicTest, TheEditPageGivesThePinsOfEveryPaletteClass) {
  THTMLBuffer page;
  page.ServedRoot = root.get();
  page.UserLevel = 4;
  page.CanEdit = true;
  page.Arg = 513;
  page.PageNode = page.FormNode = view;
  view->HtmlPage(page);
  page.EndPage();
  const std::string out(page.View());
  const std::string io = ViewOf(a)->IOText(*ViewOf(a));
  const std::string line = "gClassIO[" + std::to_string(a->ClassID()) + "]=[";
  const size_t at = out.find(line);
  ASSERT_NE(at, std::string::npos) << out.substr(0, 2000);
  EXPECT_NE(out.find("\"" + io + "\"", at), std::string::npos) << io;
  // Only the editor has them.
  page.Clear();
  page.TBuffer::Clear();
  page.Arg = 256;
  view->HtmlPage(page);
  page.EndPage();
  EXPECT_EQ(std::string(page.View()).find("gClassIO["), std::string::npos);
}

// Another resource dropped on the editor: the station hands the script its
// block (for an editor, for a resource of the folder other than the
// drawing's own); a block's input then takes its output, and the drawings
// show it in a column on the right. Its own place is not touched.
TEST_F(SchematicTest, ADroppedResourceFeedsABlockAndIsDrawnBesideIt) {
  TNod* other = NewRess();
  ASSERT_NE(other, nullptr);
  TNod* out = other->AddChild(TNodPropIOOutAnalog::StaticClass(), "Out", true);
  ASSERT_NE(out, nullptr);
  NodCast<TNodPropIO>(out)->SetEnabled(true);
  const std::string id = ress->RelativePathTo(other);
  THTMLBuffer page;
  page.ServedRoot = root.get();
  page.UserLevel = 4;
  page.CanEdit = true;
  const auto ask = [&](std::string_view query, bool edit) {
    page.Clear();
    page.TBuffer::Clear();
    ClearScriptSlots();
    page.CanEdit = edit;
    page.Arg = 0x1001;
    page.QueryText = std::string(query);
    page.PageNode = page.FormNode = view;
    view->HtmlPage(page);
    page.EndPage();
    return std::string(page.View());
  };
  const std::string nod = "NOD=" + other->FullPath() + "&";
  std::string answer = ask(nod, true);
  EXPECT_NE(answer.find("parent.WDropObj(\"" + id + "\""), std::string::npos) << answer;
  EXPECT_NE(answer.find(".Out|"), std::string::npos);
  EXPECT_EQ(ask(nod, false).find("WDropObj("), std::string::npos);
  EXPECT_EQ(ask("NOD=" + ress->FullPath() + "&", true).find("WDropObj("), std::string::npos);
  EXPECT_EQ(ask("NOD=:brix&", true).find("WDropObj("), std::string::npos);
  ViewOf(other)->SetText("7|8");
  // The drawing posted with the other resource's block: b's input takes
  // its output; the other resource's place stays its own.
  Apply("<SCV>" + Object(".", 10, 12, 62, "") + Object(".FNCT.F0001", 3, 4, 321, "") +
        Object(".FNCT.F0002", 3, 9, 321, ".In,1,136," + id + ",.Out,0,") +
        Object(id, 40, 30, 990, ".Out,1,258,,,0,") + "</SCV>");
  auto* in = NodCast<TNodPropIOIn>(b->ChildByName("In"));
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->Link()->Target(), out);
  EXPECT_EQ(ViewOf(other)->AsText(), "7|8");
  // The editor draws it on the right, under the top.
  page.Clear();
  page.TBuffer::Clear();
  ClearScriptSlots();
  page.CanEdit = true;
  page.Arg = 513;
  page.QueryText.clear();
  view->HtmlPage(page);
  page.EndPage();
  const std::string edit(page.View());
  TViewIconRecord rec;
  ViewOf(other)->IconRecord(rec);
  EXPECT_NE(edit.find("WAddNewObj(\"" + id + "\",\"" ), std::string::npos);
  EXPECT_NE(edit.find("\"," + std::to_string(TNodViewRess::GridWidth() - rec.Width - 2) + ",0," +
                      std::to_string(rec.Width)),
            std::string::npos)
      << edit.substr(edit.find("WAddNewObj(\"" + id));
  EXPECT_NE(edit.find("gDropURL=\""), std::string::npos);
}

// The edit page refuses a drawing that did not arrive whole: no block of
// the folder is deleted.
TEST_F(SchematicTest, TheEditPageAppliesOnlyWholeDrawings) {
  THTMLBuffer page;
  page.ServedRoot = root.get();
  page.UserLevel = 4;
  page.CanEdit = true;
  const auto post = [&](std::string_view body) {
    page.Clear();
    page.TBuffer::Clear();
    page.Arg = 513;
    page.PageNode = page.FormNode = view;
    page.Method = kHttpPost;
    page.AppendStr(body);
    page.PostValid = true;
    view->HtmlPage(page);
    page.EndPage();
  };
  std::string cut = "Blob=%3CSCV%3E%3COBJ%3E%0A%3C%21OHD+.%2C10px%2C12px%2C62%3E%0A%3CIO%3E%3C%2FIO";
  post(cut);
  EXPECT_NE(ress->FnctFolder()->ChildByName("F0001"), nullptr);
  EXPECT_NE(ress->FnctFolder()->ChildByName("F0002"), nullptr);
  // The whole drawing of the resource alone deletes both.
  post("Blob=%3CSCV%3E%3COBJ%3E%0A%3C%21OHD+.%2C10px%2C12px%2C62%3E%0A%3CIO%3E%3C%2FIO%3E%0A"
       "%3CPARAMS%3E%3C%2FPARAMS%3E%0A%3C%2FOBJ%3E%0A%3C%2FSCV%3E");
  EXPECT_EQ(ress->FnctFolder()->ChildByName("F0001"), nullptr);
  EXPECT_EQ(ViewOf(ress)->X(), 10);
  // A user who may not edit gets the view page and changes nothing.
  Add(TNodFnctNil::StaticClass(), "F0009");
  page.CanEdit = false;
  post("Blob=%3CSCV%3E%3C%2FSCV%3E");
  EXPECT_NE(ress->FnctFolder()->ChildByName("F0009"), nullptr);
  const std::string out(page.View());
  EXPECT_NE(out.find("gCanEdit=false;"), std::string::npos);
  EXPECT_NE(out.find("WAddNewObj(\".\""), std::string::npos) << out;
}

}  // namespace
