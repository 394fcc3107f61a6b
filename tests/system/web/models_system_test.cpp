// Resource models from outside, with curl against the station program: a
// model is made of a configured analog point through the models folder's
// form (only with the session's token), downloaded as a container named
// after the station, uploaded again under a new name, and a damaged upload
// is refused with nothing added.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "kernel/lib/vod.h"
#include "kernel/lib/vz4.h"
#include "resources/points/analog_point.h"
#include "resources/points/point_ids.h"
#include "resources/ress_ids.h"
#include "saved_tree_edit.h"
#include "station_process.h"

namespace {

using namespace station_system;

constexpr double kMaxLimit = 87.5;

class ModelsSystem : public TSharedStationHttpTest<ModelsSystem> {
 public:
  static constexpr std::string_view kIdentity = "MODTEST";
  static bool Prepare(TStationDir& dir) {
    return EditSavedTree(dir, [](TNodRoot& root) {
      TNod* folder = root.FindByPath(":brix.RESS");
      TNod* boiler = folder != nullptr
                         ? folder->AddChild(TNodRessAnalog::StaticClass(), "Boiler", true)
                         : nullptr;
      if (boiler == nullptr) return false;
      TVODRecord rec;
      MakeValueString(rec, "Boiler room");
      boiler->PropertyNode(kRessPropTitle)->SetValue(rec);
      MakeValueDouble(rec, kMaxLimit);
      boiler->PropertyNode(kAnaPropMaxLimit)->SetValue(rec);
      return true;
    });
  }

 protected:
  // The answer, with the blanks that titles write as "&nbsp;" as blanks.
  static std::string Curl(const std::string& args) {
    const std::string jar = dir_->Dir() + "/cookies";
    std::string answer = Shell("curl -s --max-time 10 -b '" + jar + "' -c '" + jar + "' " + args);
    for (size_t at = answer.find("&nbsp;"); at != std::string::npos; at = answer.find("&nbsp;", at))
      answer.replace(at, 6, " ");
    return answer;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Logs in once per station run; the session prefix of every URL.
  static const std::string& Prefix() {
    if (prefix_.empty())
      prefix_ = Match(
          Curl("-d 'C_00010001=Admin&C_00010002=.&BP_12=Enable' " + Url("/System/Session-1")),
          "(/VSID[0-9]{10})");
    return prefix_;
  }
  // Stops the station (it saves its tree) and starts it again.
  static bool Restart() {
    if (station_->Stop() != 0) return false;
    delete station_;
    station_ = new TStationProcess(*dir_);
    prefix_.clear();
    return station_->WaitReady();
  }
  static inline std::string prefix_;
  // The models folder's page of that argument, with the query.
  static std::string Folder(int arg, std::string_view query = {}) {
    std::string path = Prefix() + "/System/RModel-" + std::to_string(arg);
    if (!query.empty()) path += "?" + std::string(query);
    return Url(path);
  }
  // The labels of the folder's models, from its plain page.
  static bool HasModel(std::string_view name) {
    const std::string page = Curl(Url(Prefix() + "/System/RModel/" + std::string(name)));
    return page.find("Modification of the model") != std::string::npos;
  }
};

// The records of a container's stream, the models' "Data" streams read too.
struct TModelRecords {
  int Models = 0;
  std::vector<std::string> Labels;
  int ResourceClass = 0;
  bool HasMaxLimit = false;
  bool HasTitle = false;
};

TModelRecords ReadExport(const std::string& bytes) {
  TModelRecords out;
  TVZ4 container(kVZ4KeyKind, VZ4Settings().DefaultKey, kVZ4Aes, 4096, 0);
  container.AppendBytes(bytes.data(), uint32_t(bytes.size()));
  if (!container.Unpack()) return out;
  TVODRecord rec;
  while (container.Position() < container.Count() && container.ReadRecord(rec)) {
    if (rec.ClassId == 611) {
      ++out.Models;
      out.Labels.push_back(ValueAsText(rec));
      continue;
    }
    if (rec.ValueType != kVtBLOB || rec.Blob == nullptr) continue;
    TVOD data(rec.Blob->Count(), 4096);
    data.AppendBuffer(rec.Blob);
    data.Seek(0);
    TVODRecord inner;
    bool first = true;
    while (data.Position() < data.Count() && data.ReadRecord(inner)) {
      if (first) out.ResourceClass = inner.ClassId;
      first = false;
      if ((inner.ValueType == kVtDouble && inner.DoubleValue() == kMaxLimit) ||
          (inner.ValueType == kVtSingle && inner.SingleValue() == float(kMaxLimit)))
        out.HasMaxLimit = true;
      if (inner.ValueType == kVtString && inner.Text() == "Boiler room") out.HasTitle = true;
    }
  }
  return out;
}

TEST_F(ModelsSystem, AModelIsMadeExportedAndImportedUnderAnotherName) {
  ASSERT_FALSE(Prefix().empty());
  // The form, prefilled with the point's caption.
  std::string page = Curl(Folder(1, "NOD=Boiler"));
  ASSERT_NE(page.find("Registrer the ressource as a model"), std::string::npos)
      << page.substr(0, 3000);
  EXPECT_NE(page.find("Include the Descent"), std::string::npos);
  EXPECT_NE(page.find("value=\"Boiler room\""), std::string::npos);
  const std::string token = Token(page);
  ASSERT_FALSE(token.empty());

  const std::string form = "C_00000000=Boiler+set&C_00000001=1&C_00000002=0&C_00000003=0";
  Curl("-d '" + form + "' " + Folder(2, "NOD=Boiler"));
  EXPECT_FALSE(HasModel("RM1")) << "no token, no model";
  page = Curl("-d '" + form + "&VTOK=" + token + "' " + Folder(2, "NOD=Boiler"));
  EXPECT_NE(page.find("WGUICloseSubWindow"), std::string::npos) << page.substr(0, 2000);
  ASSERT_TRUE(HasModel("RM1"));

  // The model's download, named after the station and the model's path.
  const std::string file = dir_->Dir() + "/model.VZ4";
  const std::string headers = Curl("-D - -o '" + file + "' " +
                                   Url(Prefix() + "/System/RModel/RM1-2"));
  EXPECT_NE(headers.find("MODTEST-System.RModel.RM1.VZ4"), std::string::npos) << headers;
  const TModelRecords exported = ReadExport(ReadFile(file));
  ASSERT_EQ(exported.Models, 1);
  EXPECT_EQ(exported.Labels[0], "Boiler set");
  EXPECT_EQ(exported.ResourceClass, kClassIdRessAnalog);
  EXPECT_TRUE(exported.HasMaxLimit);
  EXPECT_TRUE(exported.HasTitle);

  // Uploaded again: a second model "RM2" beside the first, with its
  // settings; then renamed through its own form.
  page = Curl(Folder(3));
  const std::string upload_token = Token(page);
  ASSERT_FALSE(upload_token.empty()) << page.substr(0, 2000);
  page = Curl("-F 'UpLoad=@" + file + ";filename=model.VZ4' -F 'VTOK=" + upload_token + "' " +
              Folder(4));
  EXPECT_EQ(page.find("ModelImportError"), std::string::npos) << page.substr(0, 2000);
  ASSERT_TRUE(HasModel("RM2"));
  page = Curl(Url(Prefix() + "/System/RModel/RM2"));
  const std::string model_token = Token(page);
  Curl("-d 'C_00000000=Imported+boiler&VTOK=" + model_token + "' " +
       Url(Prefix() + "/System/RModel/RM2-1"));
  const std::string again = dir_->Dir() + "/again.VZ4";
  Curl("-o '" + again + "' " + Url(Prefix() + "/System/RModel-5"));
  const TModelRecords both = ReadExport(ReadFile(again));
  ASSERT_EQ(both.Models, 2);
  EXPECT_EQ(both.Labels[1], "Imported boiler");
  EXPECT_TRUE(both.HasMaxLimit);

  // A damaged file is refused, and says so.
  std::string damaged = ReadFile(file);
  damaged[damaged.size() / 2] ^= 0x20;
  const std::string bad = dir_->Dir() + "/bad.VZ4";
  std::ofstream(bad, std::ios::binary) << damaged;
  page = Curl("-F 'UpLoad=@" + bad + ";filename=bad.VZ4' -F 'VTOK=" + upload_token + "' " +
              Folder(4));
  EXPECT_NE(page.find("ModelImportError"), std::string::npos) << page.substr(0, 2000);
  EXPECT_FALSE(HasModel("RM3"));
}

// Runs after the test above: its models are in the saved tree.
TEST_F(ModelsSystem, ModelsSurviveAStopAndAStart) {
  if (!HasModel("RM1")) {
    const std::string page = Curl(Folder(1, "NOD=Boiler"));
    Curl("-d 'C_00000000=Boiler+set&C_00000001=1&VTOK=" + Token(page) + "' " +
         Folder(2, "NOD=Boiler"));
  }
  ASSERT_TRUE(HasModel("RM1"));
  ASSERT_TRUE(Restart()) << station_->Errors();
  ASSERT_FALSE(Prefix().empty());
  ASSERT_TRUE(HasModel("RM1"));
  const std::string file = dir_->Dir() + "/after.VZ4";
  Curl("-o '" + file + "' " + Url(Prefix() + "/System/RModel/RM1-2"));
  const TModelRecords saved = ReadExport(ReadFile(file));
  ASSERT_EQ(saved.Models, 1);
  EXPECT_EQ(saved.Labels[0], "Boiler set");
  EXPECT_EQ(saved.ResourceClass, kClassIdRessAnalog);
  EXPECT_TRUE(saved.HasMaxLimit) << "the copied settings came back with the model";
}

}  // namespace
