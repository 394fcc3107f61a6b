// Traces in the running station, from outside with curl: a point's analog
// trace block restored at start from a 7,000-sample image put into the
// flash store, and a digital one recording every second; the web service's
// TRACE document (at most 6,000 lines, SEEK_END, HEADER, INFO), the block's
// export page, and the grapher's JSON commands checked with
// python3 -m json.tool, including the refused changes (level, token, bad
// JSON, a delete by GET). The samples a running station recorded are in the
// flash store after it stops and are read again when it starts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kernel/flash/flash_store.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/crc.h"
#include "resources/points/analog_point.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/trace_image.h"
#include "tree/users/user_folder.h"
#include "trends/traces/trace_blocks.h"

namespace {

using namespace station_system;
using namespace std::chrono_literals;

// 2024-01-01 00:00:00 local.
constexpr int32_t kFirstSample = 757382400;
constexpr uint32_t kSamples = 7000;
constexpr uint32_t kCapacity = 10000;
constexpr const char* kImageName = "Traces&R00001_FNCT_T1.BIN";

// The image of an analog trace of kSamples samples, one a minute, value
// i / 2, written byte by byte as the format says.
std::string AnalogImage() {
  return station_system::AnalogTraceImage(kCapacity, kSamples, kFirstSample,
                                          [](uint32_t i) { return i / 2.0; });
}

bool PrepareTraces(const TStationDir& dir) {
  const bool tree = EditSavedTree(dir, [](TNodRoot& root) {
    TNod* folder = root.FindByPath(":brix.RESS");
    auto* point = folder != nullptr ? NodCast<TNodRess>(folder->AddChild(
                                          TNodRessAnalog::StaticClass(), "R00001", true))
                                    : nullptr;
    if (point == nullptr || point->FnctFolder() == nullptr) return false;
    TNod* fnct = point->FnctFolder();
    auto* t1 = NodCast<TNodFnctTrace>(fnct->AddChild(TNodFnctTraceAnalog::StaticClass(), "T1", true));
    auto* t2 = NodCast<TNodFnctTrace>(fnct->AddChild(TNodFnctTraceDigital::StaticClass(), "T2", true));
    if (t1 == nullptr || t2 == nullptr) return false;
    t1->SetChildLong(TNodFnctTrace::kPropStep, int32_t(kCapacity));
    t1->SetChildText(TNodFnctTrace::kPropTitle, "Boiler <temp>");
    t2->SetChildLong(TNodFnctTraceAcq::kPropTop, 1);  // every second
    TNodFolderUser* users = TNodFolderUser::Instance();
    TNodUser* viewer = users != nullptr ? users->GetOrCreateUser("Viewer", 1, false) : nullptr;
    if (viewer == nullptr || !viewer->SetPassword("look1")) return false;
    viewer->SetBoolean(true);
    return t1->ImageFileName() == kImageName;
  });
  if (!tree) return false;
  bool written = false;
  dir.WithStore([&](TNodFlashDisk& store) {
    TBuffer image;
    image.AppendStr(AnalogImage());
    written = store.WriteFile(kImageName, &image) && store.DrainAgents();
  });
  return written;
}

class TracesSystem : public TSharedStationHttpTest<TracesSystem> {
 public:
  static constexpr std::string_view kIdentity = "Traces_A";
  static bool Prepare(TStationDir& dir) { return PrepareTraces(dir); }

 protected:
  static constexpr const char* kAdmin = "Admin:.";
  static constexpr const char* kViewer = "Viewer:look1";
  static constexpr const char* kT1 = "/brix/RESS/R00001/FNCT/T1";

  static std::string Service(const std::string& query) {
    return Shell("curl -s --max-time 20 -u Admin:. " + Url("/WEB/WebService?" + query));
  }
  static std::string Grapher(const std::string& who, const std::string& command,
                             const std::string& extra = "") {
    return Shell("curl -s --max-time 20 -u '" + who + "' " + extra + " " +
                 Url("/brix/RIA/Grph/" + command));
  }
  // The text is JSON by python3's own reader.
  static bool IsJson(const std::string& text) {
    const std::string file = dir_->Dir() + "/answer.json";
    std::ofstream(file, std::ios::binary) << text;
    int status = -1;
    Shell("python3 -m json.tool '" + file + "' >/dev/null", &status);
    return status == 0;
  }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  // The lines of the DATA section (found without a regex: it may be long).
  static std::string DataLines(const std::string& reply) {
    const size_t from = reply.find("<DATA>\r\n");
    const size_t to = reply.find("</DATA>");
    if (from == std::string::npos || to == std::string::npos || to < from + 8) return {};
    return reply.substr(from + 8, to - from - 8);
  }
};

TEST_F(TracesSystem, TraceDocumentKeepsToItsLimits) {
  // The whole trace: the first 6,000 of the 7,000 restored samples.
  std::string reply = Service(std::string("TRACE=") + kT1);
  std::string data = DataLines(reply);
  EXPECT_EQ(Count(data, "\r\n"), 6000u) << reply.substr(0, 400);
  EXPECT_EQ(data.rfind("20240101000000\t0\r\n", 0), 0u) << data.substr(0, 80);

  // SEEK_END with NB_PAS: the newest 50, oldest first, and the INFO.
  reply = Service(std::string("TRACE=") + kT1 + "&SEEK_END=&NB_PAS=50&INFO=");
  data = DataLines(reply);
  EXPECT_EQ(Count(data, "\r\n"), 50u) << reply;
  EXPECT_EQ(data.rfind("20240105195000\t3475\r\n", 0), 0u) << data.substr(0, 80);
  EXPECT_NE(data.find("20240105203900\t3499,5\r\n"), std::string::npos);
  EXPECT_NE(reply.find("<INFO>\r\n<!CMD\tGET>\r\n<!SEEK_END\t>\r\n"), std::string::npos) << reply;
  EXPECT_NE(reply.find("<!NB_PAS\t50>"), std::string::npos) << reply;

  // A window between two samples still gives the samples around it.
  reply = Service(std::string("TRACE=") + kT1 +
                  "&DATE_START=20240101000010&DATE_END=20240101000020");
  EXPECT_EQ(DataLines(reply), "20240101000000\t0\r\n20240101000100\t0,5\r\n") << reply;

  // HEADER without both dates: the header alone (a field stays one field).
  reply = Service(std::string("TRACE=") + kT1 + "&HEADER=");
  EXPECT_NE(reply.find("<HEADER>\r\n<!TYPE\tReal>\r\n<!NAME\tT1>\r\n<!CAPTION\tBoiler <temp >\r\n"),
            std::string::npos) << reply;
  EXPECT_EQ(reply.find("<DATA>"), std::string::npos) << reply;

  // The list of traces names both blocks with their counts.
  reply = Service("TRACE=&LIST=");
  EXPECT_NE(reply.find(std::string(kT1) + "\t7000\t"), std::string::npos) << reply;
}

TEST_F(TracesSystem, ExportPageShowsTheNewest2000AndEscapes) {
  const std::string page =
      Shell("curl -s --max-time 20 -u Admin:. " + Url(std::string(kT1) + "/Export"));
  EXPECT_NE(page.find("(2000/7000)"), std::string::npos) << page.substr(0, 2000);
  EXPECT_NE(page.find("&lt;temp&gt;"), std::string::npos);
  EXPECT_EQ(page.find("<temp>"), std::string::npos);
  EXPECT_NE(page.find("readonly>04/01/2024 11:20:00\t2500\r\n"), std::string::npos)
      << page.substr(page.find("textarea"), 200);
  EXPECT_NE(page.find("05/01/2024 20:39:00\t3499,5\r\n</textarea>"), std::string::npos);
  EXPECT_EQ(page.find("04/01/2024 11:19:00\t"), std::string::npos);  // sample 4999: too old
}

TEST_F(TracesSystem, TheLiveTraceRecords) {
  std::string reply;
  for (int attempt = 0; attempt < 60; ++attempt) {
    reply = Service("TRACE=/brix/RESS/R00001/FNCT/T2&SEEK_END=&INFO=");
    if (Count(DataLines(reply), "\r\n") >= 3) break;
    std::this_thread::sleep_for(500ms);
  }
  EXPECT_GE(Count(DataLines(reply), "\r\n"), 3u) << reply;
}

TEST_F(TracesSystem, GrapherReadsAnswerJson) {
  std::string reply = Grapher(kAdmin, "GetItemSchemas");
  EXPECT_TRUE(IsJson(reply)) << reply;
  EXPECT_NE(reply.find("{\"id\":\"TRA_:brix.RESS.R00001.FNCT.T1\",\"name\":\"Boiler <temp>\","
                       "\"label\":\":brix.RESS.R00001.FNCT.T1\",\"Kind\":\"ANALOG\","
                       "\"firstDataDate\":\"2023-12-31T23:00:00Z\","),
            std::string::npos)
      << reply;
  reply = Grapher(kAdmin, "GetItemSchema?DataIDs=TRA_:brix.RESS.R00001.FNCT.T2");
  EXPECT_TRUE(IsJson(reply)) << reply;
  EXPECT_NE(reply.find("\"Kind\":\"DIGITAL\""), std::string::npos) << reply;

  // Points: from the first sample on, at most 5,000.
  reply = Grapher(kAdmin, "GetData?DataIDs=TRA_:brix.RESS.R00001.FNCT.T1"
                          "&From=2023-12-01T00:00:00Z");
  EXPECT_TRUE(IsJson(reply)) << reply.substr(0, 200);
  EXPECT_EQ(Count(reply, "\"T\":"), 5000u);
  EXPECT_EQ(reply.rfind("{\"points\":[{\"T\":\"2023-12-31T23:00:00Z\",\"V\":0},"
                        "{\"T\":\"2023-12-31T23:01:00Z\",\"V\":0.5},", 0),
            0u)
      << reply.substr(0, 200);
  reply = Grapher(kAdmin, "GetData?DataIDs=TRA_:brix.RESS.R00001.FNCT.T1"
                          "&From=2023-12-31T23:10:00Z&To=2023-12-31T23:12:00Z");
  EXPECT_EQ(reply, "{\"points\":[{\"T\":\"2023-12-31T23:10:00Z\",\"V\":5},"
                   "{\"T\":\"2023-12-31T23:11:00Z\",\"V\":5.5},"
                   "{\"T\":\"2023-12-31T23:12:00Z\",\"V\":6}]}");
  // To before From.
  reply = Grapher(kAdmin, "GetData?DataIDs=TRA_:brix.RESS.R00001.FNCT.T1"
                          "&From=2024-01-02T00:00:00Z&To=2024-01-01T00:00:00Z");
  EXPECT_EQ(reply, "{\"points\":[]}");
  // The preflight answers an empty body.
  reply = Shell("curl -s --max-time 10 -X OPTIONS " + Url("/brix/RIA/Grph/GetData"));
  EXPECT_EQ(reply, "");
  // A viewer's "ro" is true.
  reply = Grapher(kViewer, "GetPreps");
  EXPECT_TRUE(IsJson(reply)) << reply;
  EXPECT_EQ(reply.rfind("{\"ro\":true,\"p\":[", 0), 0u) << reply;
}

TEST_F(TracesSystem, PreparationsChangeOnlyForAnInstallerWithSoundJson) {
  const std::string session = LogIn();
  ASSERT_FALSE(session.empty());
  const std::string token = Token(Curl(Url(session + "/System")));
  ASSERT_FALSE(token.empty());
  // A change posted in the session, with the form's token.
  auto post = [&](const std::string& command, const std::string& body) {
    return Curl("-d 'VTOK=" + token + "&" + body + "' " +
                Url(session + "/brix/RIA/Grph/" + command));
  };
  const std::string config = "ConfigurationParameters=%7B%22a%22%3A%5B1%2C2%5D%7D";
  const std::string data = "&DataParameters=%7B%22d%22%3Atrue%7D";
  // A viewer creates nothing.
  std::string reply = Grapher(kViewer, "NewPrep", "-d '" + config + "&Name=V'");
  EXPECT_EQ(reply, "{\"ro\":true,\"p\":[{}]}");
  // Nor a session without the token.
  reply = Curl("-d '" + config + "&Name=T' " + Url(session + "/brix/RIA/Grph/NewPrep"));
  EXPECT_EQ(reply, "{\"ro\":false,\"p\":[{}]}");
  // Bad JSON is not stored.
  reply = post("NewPrep", "ConfigurationParameters=%7B%22a%22%3A&Name=Bad");
  EXPECT_EQ(reply, "{\"ro\":false,\"p\":[{}]}");
  reply = post("NewPrep", config + "&Name=Bad&DataParameters=%3Cscript%3E");
  EXPECT_EQ(reply, "{\"ro\":false,\"p\":[{}]}");

  reply = post("NewPrep", config + data + "&Name=Caf%C3%A9");
  EXPECT_TRUE(IsJson(reply)) << reply;
  const std::string id = Match(reply, "\"id\":([0-9]+)");
  ASSERT_FALSE(id.empty()) << reply;
  EXPECT_EQ(reply, "{\"ro\":false,\"p\":[{\"configurationParameter\":{\"a\":[1,2]},\"id\":" + id +
                       ",\"name\":\"Caf\xC3\xA9\",\"dataParameter\":{\"d\":true}}]}");
  reply = post("SavePrep", "PreparationID=" + id + "&" + config + "&Name=B");
  EXPECT_NE(reply.find("\"name\":\"B\",\"dataParameter\":{}"), std::string::npos) << reply;
  reply = Grapher(kAdmin, "GetPrep?preparationID=" + id);
  EXPECT_TRUE(IsJson(reply)) << reply;
  EXPECT_NE(reply.find("\"id\":" + id), std::string::npos) << reply;
  reply = Grapher(kAdmin, "GetPreps");
  EXPECT_TRUE(IsJson(reply)) << reply;

  // A GET, a POST without the token and a viewer delete nothing.
  const std::string kill = "/brix/RIA/Grph/KillPrep?preparationID=" + id;
  EXPECT_EQ(Curl(Url(session + kill)), "{\"p\":[{\"id\":0}]}");
  EXPECT_EQ(Curl("-d '' " + Url(session + kill)), "{\"p\":[{\"id\":0}]}");
  EXPECT_EQ(Grapher(kViewer, "KillPrep?preparationID=" + id, "-d ''"), "{\"p\":[{\"id\":0}]}");
  EXPECT_NE(Grapher(kAdmin, "GetPreps").find("\"id\":" + id), std::string::npos);
  // With the token it goes.
  EXPECT_EQ(Curl("-d 'VTOK=" + token + "' " + Url(session + kill)),
            "{\"p\":[{\"id\":" + id + "}]}");
  EXPECT_EQ(Curl("-d 'VTOK=" + token + "' " +
                 Url(session + "/brix/RIA/Grph/KillPrep?preparationID=999999")),
            "{\"p\":[{\"id\":0}]}");
}

// Its own station: stopped and started again.
TEST(TracesRestart, RecordedSamplesSurviveAStop) {
  TStationDir dir;
  ASSERT_TRUE(dir.WriteConfig("Traces_B"));
  ASSERT_TRUE(PrepareTraces(dir));
  auto samples = [&]() {
    return Shell("curl -s --max-time 20 -u Admin:. 'http://127.0.0.1:" +
                 std::to_string(dir.HttpPort()) +
                 "/WEB/WebService?TRACE=/brix/RESS/R00001/FNCT/T2&LIST='");
  };
  // The count of T2 in the list of traces.
  auto count = [&]() {
    std::smatch m;
    const std::string list = samples();
    return std::regex_search(list, m, std::regex("/T2\t([0-9]+)\t")) ? std::stoi(m.str(1)) : 0;
  };
  int before = 0;
  {
    TStationProcess station(dir, {"--save-on-exit"});
    ASSERT_TRUE(station.WaitReady()) << Describe(station);
    for (int attempt = 0; attempt < 60 && before < 3; ++attempt) {
      std::this_thread::sleep_for(500ms);
      before = count();
    }
    ASSERT_GE(before, 3) << samples();
    station.Signal(SIGTERM);
    ASSERT_EQ(station.Wait(), 0) << Describe(station);
  }
  EXPECT_EQ(dir.StoredFiles().count("Traces&R00001_FNCT_T2.BIN"), 1u);
  TStationProcess again(dir, {"--save-on-exit"});
  ASSERT_TRUE(again.WaitReady()) << Describe(again);
  // Read at once: during its first 10 s the station records nothing new.
  EXPECT_GE(count(), before) << samples();
  again.Signal(SIGKILL);
  again.Wait(30s);
}

}  // namespace
