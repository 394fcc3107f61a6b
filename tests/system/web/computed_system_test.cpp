// The computed resources from outside, with curl against the station
// program: a camera posts a JPEG to a photo recorder's "SnapShot.jpg"
// (Basic credentials, content type image/jpeg), the picture is kept and
// listed as a recorded "Shot_" picture, other bodies are refused; an action
// list is uploaded to an action schedule's page with the session's token,
// downloaded again, and an upload with a bad line is refused whole; a flow
// meter's page offers its periods and the initialisation of its
// calculation; recorded pictures and actions outlive a restart.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "logic/blocks/flow_meter.h"
#include "logic/computed/jpeg_check.h"
#include "logic/computed/planning_action.h"
#include "logic/computed/snapshot.h"
#include "logic/computed/test_jpeg.h"
#include "saved_tree_edit.h"
#include "station_process.h"

namespace {

using namespace station_system;

class ComputedSystem : public TSharedStationHttpTest<ComputedSystem> {
 public:
  static constexpr std::string_view kIdentity = "COMPUTED";
  static bool Prepare(TStationDir& dir) {
    return EditSavedTree(dir, [](TNodRoot& root) {
      TNod* folder = root.FindByPath(":brix.RESS");
      return folder != nullptr &&
             folder->AddChild(TNodRessSnapShot::StaticClass(), "Camera", true) != nullptr &&
             folder->AddChild(TNodRessPlanningAction::StaticClass(), "Plan", true) != nullptr &&
             folder->AddChild(TNodRessFlow::StaticClass(), "Flow", true) != nullptr;
    });
  }

 protected:
  static std::string File(const std::string& name, std::string_view bytes) {
    const std::string path = dir_->Dir() + "/" + name;
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return path;
  }
  // A POST of a file as the camera sends it; the answer and its status.
  static std::string PostPicture(const std::string& path, const std::string& type,
                                 const std::string& credentials = "-u 'Admin:.' ") {
    return Shell("curl -s --max-time 10 -w ' %{http_code}' " + credentials +
                 "-H 'Content-Type: " + type + "' --data-binary @'" + path + "' " +
                 Url("/brix/RESS/Camera/SnapShot.jpg"));
  }
  // A page with the blanks that texts write as "&nbsp;" as blanks.
  static std::string Plain(std::string page) {
    for (size_t at = page.find("&nbsp;"); at != std::string::npos; at = page.find("&nbsp;", at))
      page.replace(at, 6, " ");
    return page;
  }
  // Stops the station (it saves its tree) and starts it again.
  static bool Restart() {
    if (station_->Stop() != 0) return false;
    delete station_;
    station_ = new TStationProcess(*dir_);
    return station_->WaitReady();
  }
  static std::string Get(const std::string& path) {
    return Shell("curl -s --max-time 10 -u 'Admin:.' " + Url(path));
  }
};

TEST_F(ComputedSystem, APostedJpegIsKeptAndListed) {
  const std::string jpeg(reinterpret_cast<const char*>(kTestJpeg), sizeof kTestJpeg);
  const std::string picture = File("x.jpg", jpeg);
  // Record every received picture: the pin set on the resource page with
  // the session's token.
  const std::string prefix = LogIn();
  ASSERT_FALSE(prefix.empty());
  const std::string status = Url(prefix + "/brix/RESS/Camera-10");
  const std::string token = Token(Curl(status));
  ASSERT_FALSE(token.empty());
  Curl("--data-urlencode ':brix.RESS.Camera.Record=1' -d 'VTOK=" + token + "' " + status);

  EXPECT_EQ(PostPicture(picture, "image/jpeg"), "OK 200");
  // The received picture comes back byte for byte.
  EXPECT_EQ(Get("/brix/RESS/Camera/SnapShot.jpg-3"), jpeg);
  // The viewer's list shows the recorded picture.
  const std::string list = Get("/brix/RESS/Camera/SnapShot.jpg-2");
  const std::string shot = Match(list, "(Shot_[0-9]{14})");
  ASSERT_FALSE(shot.empty()) << list.substr(0, 2000);
  EXPECT_EQ(Get("/brix/RESS/Camera/SnapShot.jpg-4?ID=0"), jpeg);
  // The station speaks French.
  EXPECT_NE(Plain(Curl(status)).find("Derni\xE8re photo enregistr\xE9" "e le"), std::string::npos);

  // Not a JPEG, no credentials, too large: refused, the picture stays.
  const std::string gif = File("x.gif", "GIF89a\x01\x00\x01\x00");
  EXPECT_EQ(PostPicture(gif, "image/jpeg"), "Not a JPEG picture 400");
  const std::string anonymous = PostPicture(picture, "image/jpeg", "");
  EXPECT_EQ(anonymous.find("OK"), std::string::npos) << anonymous.substr(0, 300);
  std::string big = jpeg;
  big.insert(20, std::string(kSnapShotMaxBytes, '\0'));
  EXPECT_EQ(PostPicture(File("big.jpg", big), "image/jpeg"), "Not a JPEG picture 413");
  EXPECT_EQ(Get("/brix/RESS/Camera/SnapShot.jpg-3"), jpeg);
}

TEST_F(ComputedSystem, AnActionListIsUploadedAndDownloaded) {
  const std::string prefix = LogIn();
  ASSERT_FALSE(prefix.empty());
  const std::string params = Url(prefix + "/brix/RESS/Plan-13");
  std::string page = Curl(params);
  ASSERT_NE(page.find("Nombre&nbsp;d&#39;actions"), std::string::npos) << page.substr(0, 3000);
  const std::string token = Token(page);
  ASSERT_FALSE(token.empty());

  const std::string rows =
      "2026\t12\t15\t08\t00\t00\tHeating=21\t1\r\n"
      "2026\t12\t15\t12\t30\t00\tHeating=17\t2\r\n";
  const std::string good = File("plan.txt", "Year\tMonth\tDay\tHour\tMinute\tSecond\tText\tN\r\n" + rows);
  const auto upload = [&](const std::string& path) {
    return Curl("-F 'VTOK=" + token + "' -F 'UpLoad=@" + path + ";type=text/plain' -F 'BP_27=1' " +
                params);
  };
  // Without the token nothing is taken.
  Curl("-F 'UpLoad=@" + good + ";type=text/plain' " + params);
  EXPECT_EQ(Get("/brix/RESS/Plan-28").find("Heating"), std::string::npos);

  upload(good);
  const std::string exported = Get("/brix/RESS/Plan-28");
  EXPECT_NE(exported.find(rows), std::string::npos) << exported;

  // A bad line (month 13) refuses the whole file: the list stays as it was.
  const std::string bad = File("bad.txt", "header\r\n2026\t12\t16\t08\t00\t00\tNew=1\t1\r\n"
                                          "2026\t13\t16\t08\t00\t00\tWrong=1\t2\r\n");
  page = Plain(upload(bad));
  EXPECT_NE(page.find("Refus\xE9 : ligne 3"), std::string::npos) << page.substr(0, 3000);
  EXPECT_EQ(Get("/brix/RESS/Plan-28"), exported);
}

}  // namespace

namespace {

TEST_F(ComputedSystem, AFlowMeterOffersItsPeriodsAndItsInitialisation) {
  const std::string prefix = LogIn();
  ASSERT_FALSE(prefix.empty());
  std::string page = Plain(Curl(Url(prefix + "/brix/RESS/Flow-13")));
  EXPECT_NE(page.find("name=\":brix.RESS.Flow.Period\""), std::string::npos) << page.substr(0, 3000);
  EXPECT_NE(page.find("1/4 Heure"), std::string::npos);  // the station speaks French
  page = Plain(Curl(Url(prefix + "/brix/RESS/Flow-10")));
  EXPECT_NE(page.find("Initialiser le calcul"), std::string::npos);
  EXPECT_NE(page.find("Flow-38"), std::string::npos);
  page = Plain(Curl(Url(prefix + "/brix/RESS/Flow-38")));
  EXPECT_NE(page.find("Initialiser le calcul ?"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(ComputedSystem, RecordedPicturesAndActionsOutliveARestart) {
  const std::string jpeg(reinterpret_cast<const char*>(kTestJpeg), sizeof kTestJpeg);
  const std::string prefix = LogIn();
  ASSERT_FALSE(prefix.empty());
  const std::string camera = Url(prefix + "/brix/RESS/Camera-10");
  const std::string params = Url(prefix + "/brix/RESS/Plan-13");
  std::string token = Token(Curl(camera));
  ASSERT_FALSE(token.empty());
  Curl("--data-urlencode ':brix.RESS.Camera.Record=1' -d 'VTOK=" + token + "' " + camera);
  ASSERT_EQ(PostPicture(File("x.jpg", jpeg), "image/jpeg"), "OK 200");
  const std::string plan = File("keep.txt", "header\r\n2026\t12\t20\t06\t15\t00\tLight=1\t1\r\n");
  Curl("-F 'VTOK=" + token + "' -F 'UpLoad=@" + plan + ";type=text/plain' " + params);
  const std::string actions = Get("/brix/RESS/Plan-28");
  ASSERT_NE(actions.find("Light=1"), std::string::npos) << actions;

  ASSERT_TRUE(Restart());
  EXPECT_EQ(Get("/brix/RESS/Plan-28"), actions);
  EXPECT_EQ(Get("/brix/RESS/Camera/SnapShot.jpg-4?ID=0"), jpeg);
  // The last received picture is not part of the saved tree.
  EXPECT_EQ(Get("/brix/RESS/Camera/SnapShot.jpg-3"), "");
}

}  // namespace
