/*
 * Tests how a resource is copied into a model and made again from it, and how exported models are
 * imported into another folder. The fixture adds a models folder to the tree and supplies helpers
 * that build a small source resource, place aliases in it, read back a model's stored records and
 * export a node. Most tests run the same path: build a source, call CreateModel, then inspect the
 * stored stream or call CreateFromModel and look at the new nodes. Refusals are checked by
 * counting children, so that a half-made node would also show.
 */
#include "resources/models/ress_model.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "kernel/lib/vod.h"
#include "kernel/lib/vz4.h"
#include "resources/models/model_import.h"
#include "resources/models/model_stream.h"
#include "resources/ress_test_fixture.h"
#include "tree/values/links.h"
#include "tree/values/variables.h"

namespace {

using ress_test::TTestRess;

class RessModelTest : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    // The classes are registered before AddModelsFolder creates a node of one of them; the base
    // SetUp comes first because it supplies the root that the folder is added to.
    RegisterRessModelClasses();
    models = AddModelsFolder("RModel");
  }

  // A models folder as the System node keeps it: started, never run.
  TNodFolderRessModel* AddModelsFolder(std::string_view name) {
    auto* made = NodCast<TNodFolderRessModel>(
        root->AddChild(TNodFolderRessModel::StaticClass(), name, false));
    made->ApplyAction(kActDelegate);
    return made;
  }

  // A resource "Pump" with a function-block folder holding a value K = 42,
  // and aliases in it.
  TTestRess* MakeSource() {
    TTestRess* source = NewRess();
    SetText(source, kRessPropTitle, "Pump");
    TNod* fnct = source->AddChild(TNodFolder::StaticClass(), "FNCT", true);
    fnct->AddChild(TNodVarLong::StaticClass(), "K", true)->SetLong(42);
    return source;
  }
  // Gives the alias its path as a string value, the same way for absolute and relative texts, so
  // that a test can choose any form of link.
  TNodAlias* AddAlias(TNod* parent, std::string_view name, std::string_view text) {
    auto* alias = NodCast<TNodAlias>(parent->AddChild(TNodAlias::StaticClass(), name, true));
    TVODRecord rec;
    MakeValueString(rec, text);
    alias->SetValue(rec);
    return alias;
  }
  static std::string AliasText(TNod* node) {
    TVODRecord rec;
    node->GetValue(rec);
    return ValueAsText(rec);
  }
  // The value texts of the records of a model's stream, by record name.
  static std::map<std::string, std::string> StoredTexts(TNodRessModel* model) {
    TVOD stream(1024, 1024);
    stream.AppendBuffer(model->Data()->Buffer());
    stream.Seek(0);
    std::map<std::string, std::string> texts;
    TVODRecord rec;
    // The stream carries no record count, so the position against the length ends the loop, and a
    // record that does not read ends it early. Records of equal name overwrite each other in the
    // map, so the aliases under test need distinct names.
    while (stream.Position() < stream.Count() && stream.ReadRecord(rec))
      texts[std::string(rec.Name())] = ValueAsText(rec);
    return texts;
  }
  TNodRessModel* Model(int n) {
    return NodCast<TNodRessModel>(models->ChildByName("RM" + std::to_string(n)));
  }
  // The models folder exported as a download does it.
  std::unique_ptr<TVZ4> Export(TNod* node) {
    std::unique_ptr<TVZ4> container = CreateVZ4From(nullptr);
    // EXPECT and not ASSERT, because a gtest ASSERT can only be used in a function that returns
    // void.
    EXPECT_TRUE(node->SaveToVZ4(*container, true));
    return container;
  }

  TNodFolderRessModel* models = nullptr;
};

TEST_F(RessModelTest, ResourceWithChildrenAndLinksMadeAgainFromItsModel) {
  TTestRess* source = MakeSource();
  TNod* fnct = source->ChildByName("FNCT");
  TNodAlias* link = AddAlias(fnct, "L", source->FullPath() + ".FNCT.K");
  // Names the source itself with no path after it, the shortest absolute link that must still
  // become relative.
  AddAlias(fnct, "Self", source->FullPath());
  Pass();
  // The link must resolve in the source first; otherwise the later check that the source is
  // untouched would say nothing.
  ASSERT_EQ(link->Target(), fnct->ChildByName("K"));

  // The empty label makes CreateModel fall back to the source's caption, which is checked below.
  ASSERT_TRUE(models->CreateModel(source, "", false, false, true));
  TNodRessModel* model = Model(1);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->GetCaption(), source->GetCaption()) << "the source's caption as label";
  EXPECT_GT(model->DataSize(), kRessModelEmptyMax);

  TNod* made = models->CreateFromModel(model, nullptr);
  ASSERT_NE(made, nullptr);
  Pass();
  EXPECT_EQ(made->Parent(), folder);
  EXPECT_NE(made, source);
  EXPECT_EQ(made->GetName().Str(), "R00002") << "the folder's next name";
  auto* copy = NodCast<TTestRess>(made);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Title(), "Pump");
  // A leading dot starts the path at the node itself, so this finds the K below the copy and not
  // the one below the source.
  TNod* copy_k = made->FindByPath(".FNCT.K");
  ASSERT_NE(copy_k, nullptr);
  EXPECT_EQ(copy_k->AsLong(), 42);
  // The links of the copy name the copy's own nodes, not the source's.
  auto* copy_link = NodCast<TNodAlias>(made->FindByPath(".FNCT.L"));
  auto* copy_self = NodCast<TNodAlias>(made->FindByPath(".FNCT.Self"));
  ASSERT_NE(copy_link, nullptr);
  ASSERT_NE(copy_self, nullptr);
  // Comparing the target node matters here: the source still exists, so a link left absolute would
  // also resolve, but to the source's K.
  EXPECT_EQ(copy_link->Target(), copy_k);
  EXPECT_EQ(copy_self->Target(), made);
  EXPECT_EQ(link->Target(), fnct->ChildByName("K")) << "the source is untouched";
  EXPECT_TRUE(folder->IsRegistered(made)) << "a running resource of the folder";

  // A second resource from the same model is another independent copy.
  TNod* again = models->CreateFromModel(model, nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetName().Str(), "R00003");
  EXPECT_EQ(NodCast<TNodAlias>(again->FindByPath(".FNCT.L"))->Target(),
            again->FindByPath(".FNCT.K"));
}

TEST_F(RessModelTest, AliasesRewrittenByTheOptions) {
  TTestRess* source = MakeSource();
  TTestRess* other = NewRess();
  TNod* fnct = source->ChildByName("FNCT");
  const std::string inside_abs = source->FullPath() + ".FNCT.K";
  // Each alias and what its copy's text becomes: "" emptied, "=" kept as it
  // was, else the text expected.
  struct TCase {
    std::string_view Name;
    std::string Text;
  };
  // Text is what the alias in the source is given. In a relative path one dot is the alias itself
  // and each further dot goes up one node: "..K" is K beside the alias in FNCT, and four dots go
  // by FNCT and the source to the resource folder, where the other resource is found by name.
  const TCase aliases[] = {
      {"InAbs", inside_abs},
      {"InRel", "..K"},
      {"OutAbs", other->FullPath()},
      {"OutRel", "...." + other->GetName().Str()},
      // Only the whole name matches: R00001 is no prefix of R000012.
      {"Lookalike", source->FullPath() + "2.X"},
  };
  for (const TCase& c : aliases) AddAlias(fnct, c.Name, c.Text);
  Pass();

  struct TExpect {
    bool KeepAbsolute, KeepAll;
    std::string InAbs, InRel, OutAbs, OutRel, Lookalike;
  };
  const std::string out_abs = other->FullPath();
  const std::string out_rel = "{...." + other->GetName().Str() + "}";
  const std::string lookalike = "{" + source->FullPath() + "2.X}";
  // Links into the source become "..K" in each row, whatever the options. Links that lead out are
  // stored in braces or emptied: KeepAbsolute alone keeps the absolute ones and empties OutRel,
  // while KeepAll keeps both kinds even when KeepAbsolute is false.
  const TExpect table[] = {
      {false, false, "..K", "..K", "", "", ""},
      {true, false, "..K", "..K", "{" + out_abs + "}", "", lookalike},
      {false, true, "..K", "..K", "{" + out_abs + "}", out_rel, lookalike},
      {true, true, "..K", "..K", "{" + out_abs + "}", out_rel, lookalike},
  };
  for (const TExpect& e : table) {
    // The trace shows the two options as digits, so "10" is the row with KeepAbsolute true and
    // KeepAll false.
    SCOPED_TRACE(std::to_string(e.KeepAbsolute) + std::to_string(e.KeepAll));
    ASSERT_TRUE(models->CreateModel(source, "x", e.KeepAbsolute, e.KeepAll, true));
    // Each turn adds one more model to the same folder, so the one just made is the last child.
    TNodRessModel* model = NodCast<TNodRessModel>(models->LastChild());
    const std::map<std::string, std::string> stored = StoredTexts(model);
    auto text = [&](std::string_view name) {
      auto it = stored.find(std::string(name));
      // A missing record gives "?", so that an alias lost from the copy is not taken for one whose
      // link was emptied.
      return it != stored.end() ? it->second : std::string("?");
    };
    EXPECT_EQ(text("InAbs"), e.InAbs);
    EXPECT_EQ(text("InRel"), e.InRel);
    EXPECT_EQ(text("OutAbs"), e.OutAbs);
    EXPECT_EQ(text("OutRel"), e.OutRel);
    EXPECT_EQ(text("Lookalike"), e.Lookalike);
  }
}

TEST_F(RessModelTest, NamesTakeTheFirstFreeNumber) {
  TTestRess* source = MakeSource();
  ASSERT_TRUE(models->CreateModel(source, "a", false, false, true));
  ASSERT_TRUE(models->CreateModel(source, "b", false, false, true));
  ASSERT_NE(Model(1), nullptr);
  ASSERT_NE(Model(2), nullptr);
  EXPECT_EQ(Model(2)->GetCaption(), "b");
  // Leaves only RM2. Counting on from the highest number would give RM3 and counting the children
  // would give RM2 again, so the next model shows that the gap at 1 is filled.
  models->DeleteChild(Model(1));
  ASSERT_TRUE(models->CreateModel(source, "c", false, false, true));
  EXPECT_EQ(Model(1)->GetCaption(), "c");
  EXPECT_EQ(models->CountChildren(), 2);
  // A long label is kept to 63 characters.
  Model(1)->SetLabel(std::string(80, 'x'));
  EXPECT_EQ(Model(1)->GetCaption(), std::string(63, 'x'));
}

TEST_F(RessModelTest, WithoutDescentTheCopyStopsBeforeTheFirstSubResource) {
  TTestRess* source = MakeSource();
  // The order of the children is what this test rests on: FNCT, then the sub-resource, then
  // "After". The copy ends at the sub-resource, so "After" is lost although it is a plain value.
  TNod* sub = NewRess(TTestRess::StaticClass(), source);
  ASSERT_NE(sub, nullptr);
  source->AddChild(TNodVarLong::StaticClass(), "After", true);

  ASSERT_TRUE(models->CreateModel(source, "", false, false, false));
  TNod* made = models->CreateFromModel(Model(1), nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made->FindByPath(".FNCT.K"), nullptr) << "the blocks before it stay";
  EXPECT_EQ(made->FirstChildOfClass(TNodRess::StaticClass()), nullptr);
  EXPECT_EQ(made->ChildByName("After"), nullptr) << "nothing placed after it";

  // The same source copied with descent shows that the two nodes were missing because of the
  // option and not because they cannot be copied.
  ASSERT_TRUE(models->CreateModel(source, "", false, false, true));
  TNod* whole = models->CreateFromModel(Model(2), nullptr);
  ASSERT_NE(whole, nullptr);
  EXPECT_NE(whole->FirstChildOfClass(TNodRess::StaticClass()), nullptr);
  EXPECT_NE(whole->ChildByName("After"), nullptr);
}

TEST_F(RessModelTest, RefusedSourcesAndUnusableModelsMakeNothing) {
  EXPECT_FALSE(models->CreateModel(nullptr, "x", false, false, true));
  TNod* fixed = folder->CreateNamedRessource(TTestRess::StaticClass(), nullptr, 7, "Fixed");
  ASSERT_TRUE(fixed->IsFixed());
  EXPECT_FALSE(models->CreateModel(fixed, "x", false, false, true));
  // Both refusals come before a model node is added, so the folder is still empty.
  EXPECT_EQ(models->CountChildren(), 0);

  // Data of each kind; none makes a resource, none leaves anything behind.
  auto model_with = [&](std::string_view bytes) {
    // Adds the model node directly and fills its data by hand, since CreateModel would only store
    // a stream it wrote itself.
    auto* model = NodCast<TNodRessModel>(
        models->AddChild(TNodRessModel::StaticClass(), models->UniqueChildName("RM"), true));
    TBuffer data;
    data.AppendBytes(bytes.data(), uint32_t(bytes.size()));
    model->Data()->AppendBuffer(&data);
    return model;
  };
  // A complete, readable stream whose single record is a plain number. It fails only because the
  // node made from it is neither a resource nor a resource folder.
  TVOD plain(256, 256);
  TVODRecord rec;
  MakeValueLong(rec, 5);
  rec.ClassId = NodClassID(TNodVarLong::StaticClass());
  rec.NodFlags = kNodDefaultFlags;
  rec.Marks = kMarkFirst | kMarkLast;
  rec.SetName("V");
  ASSERT_TRUE(plain.AppendRecord(rec, true));
  TTestRess* source = MakeSource();
  TVOD good(1024, 1024);
  ASSERT_TRUE(source->WriteRecords(good, true));
  // Drops the last 3 bytes of a good stream. The records before the cut still read, so this case
  // shows that nodes already built from them do not stay behind.
  const std::string cut = std::string(good.View().substr(0, good.Count() - 3));

  const int32_t before = folder->CountChildren();
  // The first two streams have 0 and 2 bytes, both within kRessModelEmptyMax (2), so they count as
  // empty. The others are longer and have to be refused on their content.
  for (std::string_view bytes : {std::string_view(), std::string_view("\x47\x01"),
                                 std::string_view("\xFF\xFF\xFF\xFF\xFF\xFF\xFF"),
                                 plain.View(), std::string_view(cut)}) {
    SCOPED_TRACE(bytes.size());
    TNodRessModel* model = model_with(bytes);
    EXPECT_EQ(models->CreateFromModel(model, nullptr), nullptr);
    EXPECT_EQ(folder->CountChildren(), before);
  }
  // A good model, but a parent outside the resource folder.
  ASSERT_TRUE(models->CreateModel(source, "good", false, false, true));
  // The models planted above are still in the folder, so the good one is not RM1 and is taken as
  // the last child.
  TNod* good_model = models->LastChild();
  EXPECT_EQ(models->CreateFromModel(good_model, brix), nullptr);
  EXPECT_EQ(brix->CountChildren(), 2) << "nothing added beside the folder";
  TNodRessFolder* sub = folder->CreateFolder(nullptr);
  ASSERT_NE(sub, nullptr);
  TNod* inside = models->CreateFromModel(good_model, sub);
  ASSERT_NE(inside, nullptr);
  EXPECT_EQ(inside->Parent(), sub);
  EXPECT_EQ(models->CreateFromModel(nullptr, nullptr), nullptr);
  EXPECT_EQ(models->CreateFromModel(folder, nullptr), nullptr) << "not a model";
}

TEST_F(RessModelTest, ExportedModelsImportBesideExistingOnes) {
  TTestRess* source = MakeSource();
  AddAlias(source->ChildByName("FNCT"), "L", source->FullPath() + ".FNCT.K");
  ASSERT_TRUE(models->CreateModel(source, "first", false, false, true));
  ASSERT_TRUE(models->CreateModel(source, "second", false, false, true));
  std::unique_ptr<TVZ4> whole = Export(models);
  // A single model is exported here and the whole folder above; the import has to accept either
  // one as the top node of the container.
  std::unique_ptr<TVZ4> one = Export(Model(2));

  TNodFolderRessModel* other = AddModelsFolder("Other");
  TRessModelImport result = ImportRessModels(*other, whole.get());
  EXPECT_TRUE(result.Ok());
  EXPECT_EQ(result.Added, 2);
  result = ImportRessModels(*other, one.get());
  EXPECT_EQ(result.Added, 1);
  ASSERT_EQ(other->CountChildren(), 3);
  // The single model was RM2 at home, but RM1 and RM2 are taken in the other folder by then, so it
  // arrives as RM3 and "second" appears twice.
  const char* labels[] = {"first", "second", "second"};
  for (int i = 1; i <= 3; ++i) {
    auto* model = NodCast<TNodRessModel>(other->ChildByName("RM" + std::to_string(i)));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetCaption(), labels[i - 1]);
    // The label is the model's value and not part of its data, so the models with different labels
    // have data of equal size.
    EXPECT_EQ(model->DataSize(), Model(1)->DataSize());
  }
  TNod* made = other->CreateFromModel(other->ChildByName("RM3"), nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(NodCast<TNodAlias>(made->FindByPath(".FNCT.L"))->Target(),
            made->FindByPath(".FNCT.K"));
}

TEST_F(RessModelTest, BrokenImportsAddNothing) {
  TTestRess* source = MakeSource();
  ASSERT_TRUE(models->CreateModel(source, "m", false, false, true));
  // Exported before any case is built, so it holds the undamaged model; two of the cases below
  // start from a copy of it.
  std::unique_ptr<TVZ4> good = Export(models);

  // A container whose model carries a damaged stream, packed as it should.
  auto damaged_data = [&] {
    // The model's stream loses its last bytes: its last record is cut.
    std::unique_ptr<TVZ4> c = CreateVZ4From(nullptr);
    TBuffer* data = Model(1)->Data()->Buffer();
    const uint32_t keep = data->Count();
    // The stream is shortened inside the model before packing, so the container itself is well
    // formed and the error only shows when the model's records are read.
    data->SetLength(keep - 2, false);
    EXPECT_TRUE(models->SaveToVZ4(*c, true));
    data->SetLength(keep, false);
    return c;
  };
  auto flipped = [&] {
    std::unique_ptr<TVZ4> c = CreateVZ4From(good.get());
    // Inverts one bit of the middle byte and leaves the length as it was.
    c->Data()[c->Count() / 2] ^= 0x40;
    return c;
  };
  auto truncated = [&] {
    std::unique_ptr<TVZ4> c = CreateVZ4From(good.get());
    c->SetLength(c->Count() - 5, false);
    return c;
  };
  auto not_container = [&] {
    std::unique_ptr<TVZ4> c = CreateVZ4From(nullptr);
    // Exactly the 13 characters of the text, without its terminating zero.
    c->AppendBytes("hello, models", 13);
    return c;
  };
  // A well-formed container whose top node is a resource, so there is no model in it to take.
  auto no_models = [&] { return Export(source); };
  struct TCase {
    const char* Name;
    std::unique_ptr<TVZ4> File;
  };
  TCase cases[] = {{"damaged data", damaged_data()},
                   {"flipped byte", flipped()},
                   {"truncated", truncated()},
                   {"not a container", not_container()},
                   {"no models", no_models()}};
  // One folder serves all cases, so anything left by one import would also fail the count of the
  // next.
  TNodFolderRessModel* other = AddModelsFolder("Other");
  for (TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRessModelImport result = ImportRessModels(*other, c.File.get());
    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(other->CountChildren(), 0);
  }
  EXPECT_FALSE(ImportRessModels(*other, nullptr).Ok());
  EXPECT_TRUE(ImportRessModels(*other, good.get()).Ok()) << "the same folder takes a good one";
}

}  // namespace
