// Every built-in picture that the station's pages name is there.
//
// From outside: the real station program, logged in with curl, its pages
// walked from the frameset and a set of seeds (System, users, sessions,
// journal, flash store, sets, attribute groups and zones, network pages,
// explorer) along the links they hold; every picture they name (built-in
// files "/WEB/LIB...-<id>", skin pictures, any img source or CSS background)
// must answer 200 with a picture.
//
// From inside, for what a fresh station shows no page of: the icon of every
// registered node class, and every picture id the sources name in a constant
// named for a picture or icon (a number or a table of numbers), must be a built-in
// picture file.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/lib/embedded_files.h"
#include "station/station_tree.h"
#include "station/subsystems.h"
#include "station_process.h"
#include "tree/core/class_registry.h"

#ifndef BRIXY_SOURCE_DIR
#error "BRIXY_SOURCE_DIR names the source tree whose picture constants are checked"
#endif

namespace {

using namespace station_system;

// A picture file: GIF, PNG, JPEG or icon, by its first bytes.
bool LooksLikePicture(std::string_view data) {
  return data.starts_with("GIF87a") || data.starts_with("GIF89a") || data.starts_with("\x89PNG") ||
         data.starts_with("\xFF\xD8\xFF") || data.starts_with(std::string_view("\0\0\1\0", 4));
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct TFetched {
  int Status = 0;
  std::string ContentType;
  std::string Body;
};

class PicturesSystem : public TSharedStationTest<PicturesSystem> {
 public:
  static constexpr const char* kIdentity = "PICTEST";

 protected:
  static std::string Url(std::string_view path) {
    return "http://127.0.0.1:" + std::to_string(dir_->HttpPort()) + std::string(path);
  }

  // The cookie jar of the suite's log-in (the session's key).
  static std::string Jar() { return dir_->Dir() + "/cookies"; }

  // Fetches the paths with one curl run (a config file of url/output pairs,
  // several transfers at once; each reports its output file first).
  static std::vector<TFetched> FetchAll(const std::vector<std::string>& paths) {
    std::vector<TFetched> out(paths.size());
    if (paths.empty()) return out;
    const std::string scratch = dir_->Dir() + "/fetch";
    Shell("rm -rf '" + scratch + "' && mkdir -p '" + scratch + "'");
    std::string config;
    for (size_t i = 0; i < paths.size(); ++i) {
      config += "url = \"" + Url(paths[i]) + "\"\n";
      config += "output = \"" + scratch + "/" + std::to_string(i) + "\"\n";
    }
    std::ofstream(scratch + "/config") << config;
    std::istringstream lines(
        Shell("curl -s -Z --parallel-max 4 --max-time 20 -b '" + Jar() + "' -w "
              "'%{filename_effective} %{http_code} %{content_type}\\n' -K '" +
              scratch + "/config' 2>/dev/null"));
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string file, type;
      int status = 0;
      fields >> file >> status >> type;
      const size_t i = size_t(std::atoi(file.substr(file.rfind('/') + 1).c_str()));
      if (i >= paths.size()) continue;
      out[i].Status = status;
      out[i].ContentType = type;
      out[i].Body = ReadAll(file);
    }
    return out;
  }
};

// Page text with the escapes that scripts write links in undone.
std::string Unescaped(std::string text) {
  static const std::pair<std::string_view, std::string_view> kEscapes[] = {
      {"\\/", "/"}, {"\\x26", "&"}, {"&amp;", "&"}, {"&#38;", "&"}};
  for (const auto& [from, to] : kEscapes) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  }
  return text;
}

// One page of each path and set of query keys; the explorer's rows differ
// by the item they open, so its "ITEM" counts with its value.
std::string VisitKey(const std::string& path) {
  const size_t q = path.find('?');
  if (q == std::string::npos) return path;
  const std::string query = path.substr(q + 1);
  const bool explorer = query.starts_with("Explore");
  std::set<std::string> keys;
  std::istringstream parts(query);
  std::string part;
  while (std::getline(parts, part, '&')) {
    const std::string key = part.substr(0, part.find('='));
    keys.insert(explorer && key == "ITEM" ? part : key);
  }
  std::string out = path.substr(0, q);
  for (const std::string& k : keys) out += "&" + k;
  return out;
}

// What a walk may not open: the log-off, and the downloads of whole files.
bool Avoided(const std::string& path) {
  static const std::regex kAvoid(R"(/System/Session([?#]|$)|DoLogOff|\.(Flash|VZ4|BAK)\b)",
                                 std::regex::icase);
  return std::regex_search(path, kAvoid);
}

TEST_F(PicturesSystem, EveryPictureThePagesNameAnswersWithAPicture) {
  const std::string login =
      Shell("curl -s --max-time 10 -c '" + Jar() + "' -d 'C_00010001=Admin&C_00010002=.&BP_12=Enable' '" +
            Url("/System/Session-1") + "'");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(login, m, std::regex("/VSID[0-9]{10}"))) << login;
  const std::string prefix = m.str();

  static const char* const kSeeds[] = {"/",
                                       "/System",
                                       "/System/User",
                                       "/System/User/Admin",
                                       "/System/Session-2",
                                       "/System/Config",
                                       "/System/Pref",
                                       "/System/Attribute",
                                       "/System/Attribute/Group",
                                       "/System/Attribute/Class",
                                       "/System/Attribute/Equipment",
                                       "/System/Attribute/Zone",
                                       "/brix/JRNL",
                                       "/brix/Set",
                                       "/Net",
                                       "/Net/LAN",
                                       "/Net/TCPIP",
                                       "/Net/FlashDisk",
                                       "/Net/Monitor",
                                       "/brix?Explore",
                                       "/System?Explore",
                                       "/Net?Explore",
                                       "/System/Attribute?Explore"};
  const std::regex link("(/VSID[0-9]{10}/[^\"'\\s<>();,\\\\]*)");
  const std::regex library("/WEB/LIB(\\.[A-Za-z]+)?-([0-9]+)");
  const std::regex picture(
      "(?:<img[^>]*\\ssrc|\\sbackground|<input[^>]*type=\"image\"[^>]*\\ssrc)\\s*=\\s*[\"']?"
      "([^\"'\\s>]+)|url\\(\\s*['\"]?([^'\")\\s]+)",
      std::regex::icase);

  std::set<std::string> visited;
  std::vector<std::string> level;
  for (const char* seed : kSeeds) level.push_back(prefix + seed);
  std::map<std::string, std::string> pictures;  // picture URL -> a page naming it
  constexpr size_t kPageLimit = 1500;
  for (bool seeds = true; !level.empty() && visited.size() < kPageLimit; seeds = false) {
    std::vector<std::string> batch;
    for (const std::string& p : level) {
      if (visited.size() >= kPageLimit) break;
      if (visited.insert(VisitKey(p)).second) batch.push_back(p);
    }
    level.clear();
    const std::vector<TFetched> pages = FetchAll(batch);
    for (size_t i = 0; i < batch.size(); ++i) {
      const TFetched& page = pages[i];
      // The seeds are there; a link found later may name a node that went.
      if (seeds) {
        EXPECT_EQ(page.Status, 200) << batch[i];
      }
      if (page.Status != 200) continue;
      if (!page.ContentType.starts_with("text/html")) continue;
      const std::string text = Unescaped(page.Body);
      for (auto it = std::sregex_iterator(text.begin(), text.end(), picture);
           it != std::sregex_iterator(); ++it) {
        const std::string url = (*it)[1].matched ? (*it)[1].str() : (*it)[2].str();
        if (url.starts_with("/") && !url.starts_with("//")) pictures.emplace(url, batch[i]);
      }
      for (auto it = std::sregex_iterator(text.begin(), text.end(), library);
           it != std::sregex_iterator(); ++it) {
        const std::string kind = (*it)[1].str();
        // Scripts, style sheets and pages are no pictures.
        if (kind == ".js" || kind == ".css" || kind == ".htm" || kind == ".cab") continue;
        pictures.emplace(it->str(), batch[i]);
      }
      for (auto it = std::sregex_iterator(text.begin(), text.end(), link);
           it != std::sregex_iterator(); ++it) {
        const std::string next = (*it)[1].str();
        if (!Avoided(next) && visited.count(VisitKey(next)) == 0) level.push_back(next);
      }
    }
  }
  // The walk reached the pages it is meant to: far more than the seeds.
  EXPECT_GT(visited.size(), 150u);
  EXPECT_GT(pictures.size(), 60u);

  std::vector<std::string> urls;
  for (const auto& [url, page] : pictures) urls.push_back(url);
  const std::vector<TFetched> answers = FetchAll(urls);
  for (size_t i = 0; i < urls.size(); ++i) {
    EXPECT_EQ(answers[i].Status, 200) << urls[i] << " named by " << pictures[urls[i]];
    EXPECT_TRUE(LooksLikePicture(answers[i].Body))
        << urls[i] << " named by " << pictures[urls[i]] << ": " << answers[i].Body.size()
        << " bytes of " << answers[i].ContentType;
  }
}

// A built-in picture: a carried file that is a picture.
bool IsBuiltInPicture(uint32_t id) {
  const std::span<const uint8_t> data = EmbeddedFileData(id);
  return LooksLikePicture(
      std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

TEST(StationPictureIds, EveryNodeClassIconIsABuiltInPicture) {
  RegisterStationClasses();
  int classes = 0;
  for (int32_t id = 1; id <= 65535; ++id) {
    if (!NodClassKnown(id)) continue;
    ++classes;
    const TNodClass& cls = NodClassByID(id);
    const uint32_t icon = cls.Descriptor().Icon;
    EXPECT_TRUE(icon == 0 || IsBuiltInPicture(icon))
        << cls.Name() << " (class id " << id << "): icon " << icon;
  }
  EXPECT_GT(classes, 80);
}

TEST(StationPictureIds, EveryNamedPictureConstantIsABuiltInPicture) {
  // constexpr uint32_t kPicX = N;  constexpr uint32_t kZoneIcons[] = {N, ...}; not kText...
  const std::regex constant(
      R"(constexpr\s+uint32_t\s+(k(?!Text)\w*(?:Pic|Icon)\w*)\s*(?:\[[^\]]*\]\s*)*=\s*(\{[^}]*\}|[^;]+);)");
  const std::regex number(R"((?:^|[^\w.])(\d+)(?![\w.]))");
  int checked = 0;
  for (const char* folder : {"web", "kernel", "resources", "tree", "links"}) {
    const std::string files = Shell(
        "grep -rlE 'constexpr[[:space:]]+uint32_t[[:space:]]+k[A-Za-z0-9_]*(Pic|Icon)' "
        "--include='*.cpp' "
        "--include='*.h' --exclude='*_test.cpp' '" BRIXY_SOURCE_DIR "/" +
        std::string(folder) + "'");
    std::istringstream names(files);
    std::string path;
    while (std::getline(names, path)) {
      std::string source = ReadAll(path);
      source = std::regex_replace(source, std::regex("//[^\n]*"), "");
      for (auto it = std::sregex_iterator(source.begin(), source.end(), constant);
           it != std::sregex_iterator(); ++it) {
        const std::string values = (*it)[2].str();
        for (auto n = std::sregex_iterator(values.begin(), values.end(), number);
             n != std::sregex_iterator(); ++n) {
          const uint32_t id = uint32_t(std::stoul((*n)[1].str()));
          ++checked;
          EXPECT_TRUE(id == 0 || IsBuiltInPicture(id))
              << path.substr(sizeof(BRIXY_SOURCE_DIR)) << ": " << (*it)[1] << " names " << id;
        }
      }
    }
  }
  EXPECT_GT(checked, 200);
}

}  // namespace
