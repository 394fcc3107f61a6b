// Who may change what, from outside: an Admin crawl of the station's pages
// with curl collects every page and every form it is shown; then a guest
// (level 1) and a user (level 2) ask for every one of those pages and post
// every one of those forms with their own session's token, and every form is
// posted once more without any token. The whole tree (the explorer's
// structure export, values included) is compared before and after: a post
// changes only what the poster's level may change, and a post without the
// token changes nothing at all.
#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/host/linux/http_session_for_tests.h"
#include "saved_tree_edit.h"
#include "station_process.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "tree/values/variables.h"

namespace {

using namespace station_system;
using host_test::THttpSession;

struct TForm {
  std::string Action;  // without the session prefix
  std::vector<std::pair<std::string, std::string>> Fields;
  std::vector<std::string> Buttons;  // "BP_n" keys
};

std::string HtmlUnescape(std::string text) {
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&amp;", "&"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}};
  for (const auto& [from, to] : kEntities) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
      text.replace(at, strlen(from), to);
  }
  return text;
}

std::string UrlEncode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (isalnum(c) || c == '_' || c == '.' || c == '-' || c == ':') {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The value of the attribute named so (any case) in a tag's text, quoted or
// bare; empty when the tag has none.
std::string Attr(const std::string& tag, const std::string& name) {
  const auto space = [](char c) { return isspace(static_cast<unsigned char>(c)) != 0; };
  for (size_t at = 0; at + name.size() < tag.size(); ++at) {
    if (!space(tag[at]) || strncasecmp(tag.c_str() + at + 1, name.c_str(), name.size()) != 0)
      continue;
    size_t p = at + 1 + name.size();
    while (p < tag.size() && space(tag[p])) ++p;
    if (p >= tag.size() || tag[p] != '=') continue;
    ++p;
    while (p < tag.size() && space(tag[p])) ++p;
    if (p < tag.size() && tag[p] == '"') {
      const size_t end = tag.find('"', p + 1);
      if (end == std::string::npos) continue;
      return HtmlUnescape(tag.substr(p + 1, end - p - 1));
    }
    size_t end = p;
    while (end < tag.size() && !space(tag[end]) && tag[end] != '>' && tag[end] != '"') ++end;
    if (end > p) return HtmlUnescape(tag.substr(p, end - p));
  }
  return {};
}

// Paths a crawl never asks for: files, pictures, log-off, and deletions
// (posted only, below).
bool Skipped(const std::string& path) {
  static const std::regex skip(
      "^/(WEB/LIB|VIL|favicon)|DoLogOff|^/System/Session(-0)?([?]|$)|-32767|\\.(js|css|gif|png|jpg)",
      std::regex::icase);
  return std::regex_search(path, skip);
}

// Every station path (session prefix removed) named in a page: links, frame
// sources, form actions and the URLs its scripts open.
std::vector<std::string> PathsOf(const std::string& page, const std::string& prefix) {
  std::vector<std::string> out;
  const std::string text = HtmlUnescape(page);
  for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
    size_t end = at + prefix.size();
    while (end < text.size() && !strchr("\"' <>\\)\r\n\t", text[end])) ++end;
    std::string path = text.substr(at + prefix.size(), end - at - prefix.size());
    if (path.empty() || path[0] != '/') continue;
    if (const size_t hash = path.find('#'); hash != std::string::npos) path.resize(hash);
    out.push_back(path);
  }
  return out;
}

// The tags named so (any case) in the text, each from '<' to its '>'.
std::vector<std::string> Tags(const std::string& text, const std::string& name) {
  std::vector<std::string> out;
  std::string lower(text);
  for (char& c : lower) c = char(tolower(static_cast<unsigned char>(c)));
  const std::string open = "<" + name;
  for (size_t at = lower.find(open); at != std::string::npos; at = lower.find(open, at + 1)) {
    const char next = at + open.size() < lower.size() ? lower[at + open.size()] : '>';
    if (!isspace(static_cast<unsigned char>(next)) && next != '>') continue;
    const size_t end = lower.find('>', at);
    if (end == std::string::npos) break;
    out.push_back(text.substr(at, end + 1 - at));
  }
  return out;
}

std::vector<TForm> FormsOf(const std::string& page, const std::string& prefix) {
  std::vector<TForm> forms;
  std::string lower(page);
  for (char& c : lower) c = char(tolower(static_cast<unsigned char>(c)));
  for (size_t at = lower.find("<form"); at != std::string::npos; at = lower.find("<form", at + 1)) {
    const size_t head_end = lower.find('>', at);
    if (head_end == std::string::npos) break;
    const std::string head = " " + page.substr(at + 5, head_end - at - 5);
    const std::string action = Attr(head, "action");
    if (action.rfind(prefix, 0) != 0) continue;
    size_t body_end = lower.find("</form>", head_end);
    if (body_end == std::string::npos) body_end = lower.size();
    const std::string body = page.substr(head_end + 1, body_end - head_end - 1);
    TForm form;
    form.Action = action.substr(prefix.size());
    for (const char* kind : {"input", "select", "textarea"}) {
      for (const std::string& tag : Tags(body, kind)) {
        const std::string name = Attr(" " + tag.substr(1), "name");
        if (name.empty() || name == "VTOK") continue;
        const std::string type = Attr(" " + tag.substr(1), "type");
        if (name.rfind("BP_", 0) == 0)
          form.Buttons.push_back(name);
        else if (strcasecmp(type.c_str(), "file") != 0)
          form.Fields.emplace_back(name, Attr(" " + tag.substr(1), "value"));
      }
    }
    forms.push_back(std::move(form));
  }
  return forms;
}

// The value of the page's token field, empty when it has none.
std::string TokenOf(const std::string& page) {
  const std::string key = "name=\"VTOK\" value=\"";
  const size_t at = page.find(key);
  if (at == std::string::npos) return {};
  const size_t end = page.find('"', at + key.size());
  return end == std::string::npos ? std::string() : page.substr(at + key.size(), end - at - key.size());
}

// A browser of one user: its own connection, cookies, session prefix and
// token.
class TBrowser {
 public:
  TBrowser(uint16_t port, std::string user, std::string password)
      : http_(port), user_(std::move(user)), password_(std::move(password)) {}

  bool LogIn() {
    const std::string page = http_.Post(
        "/System/Session-1", "C_00010001=" + user_ + "&C_00010002=" + password_ + "&BP_12=Enable");
    std::smatch m;
    if (!std::regex_search(page, m, std::regex("(/VSID[0-9]{10})"))) return false;
    prefix_ = m.str(1);
    token_.clear();
    // Every form the station writes carries the token: the first page with a
    // form that the user is shown gives it (and gives it again at the next
    // log-in).
    if (!token_page_.empty()) {
      token_ = TokenOf(http_.Get(prefix_ + token_page_));
      if (!token_.empty()) return true;
    }
    std::deque<std::string> queue = {"/"};
    std::set<std::string> seen;
    while (token_.empty() && !queue.empty() && seen.size() < 60) {
      const std::string path = queue.front();
      queue.pop_front();
      if (!seen.insert(path).second || Skipped(path)) continue;
      const std::string any = http_.Get(prefix_ + path);
      token_ = TokenOf(any);
      if (!token_.empty()) token_page_ = path;
      for (const std::string& next : PathsOf(any, prefix_)) queue.push_back(next);
    }
    return true;
  }
  // A page of the station (a path without the session prefix); a refusal
  // that ended the session logs in again.
  std::string Get(const std::string& path) {
    std::string page = http_.Get(prefix_ + path);
    KeepSession(page);
    return page;
  }
  // Posts the fields (already encoded pairs) to the path.
  std::string Post(const std::string& path, const std::string& body) {
    std::string page = http_.Post(prefix_ + path, body);
    KeepSession(page);
    return page;
  }
  // The answer to a post whose body is a file.
  std::string Download(const std::string& path, const std::string& body) {
    return http_.Post(prefix_ + path, body);
  }
  const std::string& Prefix() const { return prefix_; }
  const std::string& Token() const { return token_; }

 private:
  // A refused page answers the log-in page (and ends the session).
  void KeepSession(const std::string& page) {
    if (page.find("Session-1") != std::string::npos && page.find("C_00010002") == std::string::npos &&
        page.find("open(") != std::string::npos)
      LogIn();
    else if (page.find("name=\"C_00010002\"") != std::string::npos)
      LogIn();
  }

  THttpSession http_;
  std::string user_, password_, prefix_, token_, token_page_;
};

std::string Encode(const TForm& form, const std::string& button, const std::string& token) {
  std::string body;
  for (const auto& [name, value] : form.Fields) body += UrlEncode(name) + "=" + UrlEncode(value) + "&";
  if (!button.empty()) body += button + "=x&";
  if (!token.empty()) body += "VTOK=" + token + "&";
  return body;
}

class AccessCrawlSystem : public TSharedStationTest<AccessCrawlSystem> {
 public:
  static constexpr const char* kIdentity = "ACCESSTEST";

  // The guest and the user; a guarded folder with a variable each level may
  // change, so that the posts have something to try. The edit level of
  // every node is kept to judge the changes.
  static bool Prepare(TStationDir& dir) {
    return EditSavedTree(dir, [](TNodRoot& root) {
      TNodFolderUser* users = TNodFolderUser::Instance();
      if (users == nullptr) return false;
      for (auto [name, level, password] : {std::tuple{"Guest1", 1, "guest1"},
                                           std::tuple{"User2", 2, "user2"}}) {
        TNodUser* user = users->GetOrCreateUser(name, uint8_t(level), false);
        if (user == nullptr || !user->SetPassword(password)) return false;
        user->SetBoolean(true);
      }
      TNod* brix = root.FindByPath(":brix");
      if (brix == nullptr) return false;
      for (int level = 1; level <= 4; ++level) {
        TNod* v = brix->AddChild(TNodVarLong::StaticClass(), "Edit" + std::to_string(level), true);
        if (v == nullptr) return false;
        v->SetViewLevel(1);
        v->SetEditLevel(int8_t(level));
        v->SetLong(level);
      }
      KeepLevels(root);
      return true;
    });
  }

 protected:
  static void KeepLevels(TNod& node) {
    levels_[node.FullPath()] = node.EditLevel();
    for (TNod* c = node.FirstChild(); c != nullptr; c = c->NextSibling()) KeepLevels(*c);
  }
  // The edit level of a path, or of its nearest ancestor the tree had.
  static int LevelOf(std::string path) {
    for (;;) {
      if (auto it = levels_.find(path); it != levels_.end()) return it->second;
      const size_t dot = path.rfind('.');
      if (dot == std::string::npos || path == ":") return 5;
      path = dot == 0 ? std::string(":") : path.substr(0, dot);
    }
  }
  static std::string Parent(const std::string& path) {
    const size_t dot = path.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string(":") : path.substr(0, dot);
  }

  TBrowser Browser(const std::string& user, const std::string& password) {
    return TBrowser(dir_->HttpPort(), user, password);
  }

  // The whole tree as the explorer exports it.
  bool Snapshot(TBrowser& admin, TStructureMap& out) {
    // A fresh session: the crawl may have ended the last one (a page of
    // the session list does).
    if (!admin.LogIn() || admin.Token().empty()) return false;
    const std::string bytes = admin.Download("/?Explore", "BP_1=&VTOK=" + admin.Token());
    TBuffer buffer;
    buffer.AppendStr(bytes);
    std::unique_ptr<TVZ4> container = CreateVZ4From(&buffer);
    if (!container || !container->Unpack()) return false;
    container->Seek(0);
    TVODRecord rec;
    if (!container->ReadRecord(rec)) return false;
    out.clear();
    return ReadStructureNode(*container, rec, "", out, 0);
  }

  // What changed from before to after, leaving out what changes by itself.
  // The station's own live measures: its clock and its loop's figures, and
  // the data centre customer's next call (set by its schedule once the
  // station has run a while, and moved on at every call time).
  static bool Live(const std::string& path) {
    for (const std::string_view node : {":System.Clock", ":System.Exec"}) {
      if (path.rfind(node, 0) == 0 && (path.size() == node.size() || path[node.size()] == '.'))
        return true;
    }
    const std::string_view next_call = ".RVEPCust.GMTNextCall";
    return path.size() >= next_call.size() &&
           path.compare(path.size() - next_call.size(), next_call.size(), next_call) == 0;
  }
  static std::vector<std::pair<std::string, std::string>> Changes(const TStructureMap& before,
                                                                  const TStructureMap& after) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [path, entry] : before) {
      if (volatile_.count(path) != 0 || Live(path)) continue;
      auto it = after.find(path);
      if (it == after.end())
        out.emplace_back(path, "removed");
      else if (!(it->second == entry))
        out.emplace_back(path, "changed from \"" + entry.Value + "\" to \"" + it->second.Value + "\"");
    }
    for (const auto& [path, entry] : after) {
      if (before.count(path) == 0 && volatile_.count(path) == 0) out.emplace_back(path, "added");
    }
    return out;
  }

  static inline std::map<std::string, int> levels_;
  static inline std::set<std::string> volatile_;
};

TEST_F(AccessCrawlSystem, LowerLevelsAndPostsWithoutTokenChangeNothingTheyMayNot) {
  TBrowser admin = Browser("Admin", ".");
  TBrowser guest = Browser("Guest1", "guest1");
  TBrowser user = Browser("User2", "user2");
  ASSERT_TRUE(admin.LogIn());
  ASSERT_FALSE(admin.Token().empty());
  ASSERT_TRUE(guest.LogIn());
  ASSERT_TRUE(user.LogIn());
  ASSERT_FALSE(guest.Token().empty());
  ASSERT_FALSE(user.Token().empty());

  // The Admin crawl: every page it is shown, and every form on them.
  std::set<std::string> seen;
  // From the frameset, and from every node's own page (the menus open most
  // of them only from their scripts).
  std::deque<std::string> queue = {"/"};
  for (const auto& [path, level] : levels_) {
    std::string web = path;
    std::replace(web.begin(), web.end(), '.', '/');
    if (web.size() > 1 && web[0] == ':') queue.push_back("/" + web.substr(1));
  }
  std::vector<std::string> pages;
  std::map<std::string, TForm> forms;  // by action and fields
  constexpr size_t kMaxPages = 1500;
  constexpr int kQueriesPerPage = 3;
  std::map<std::string, int> queried;
  while (!queue.empty() && pages.size() < kMaxPages) {
    const std::string path = queue.front();
    queue.pop_front();
    if (!seen.insert(path).second || Skipped(path)) continue;
    // A list's sort orders and filters are one page: asked once.
    if (path.find('?') != std::string::npos &&
        ++queried[path.substr(0, path.find('?'))] > kQueriesPerPage)
      continue;
    const std::string page = admin.Get(path);
    pages.push_back(path);
    for (const std::string& next : PathsOf(page, admin.Prefix()))
      if (seen.count(next) == 0) queue.push_back(next);
    for (TForm& form : FormsOf(page, admin.Prefix())) {
      if (Skipped(form.Action)) continue;
      // One of each form: its page (without the query) and its fields.
      std::string key = form.Action.substr(0, form.Action.find('?'));
      for (const auto& f : form.Fields) key += "&" + f.first;
      for (const std::string& button : form.Buttons) key += "&" + button;
      forms.emplace(key, std::move(form));
    }
  }
  std::cout << "crawled " << pages.size() << " pages, " << forms.size() << " forms\n";
  EXPECT_GT(pages.size(), 50u);
  EXPECT_GT(forms.size(), 20u);

  // What changes by itself (clocks, counters, the log-ins of this test):
  // two rounds of log-ins and refusals between snapshots.
  TStructureMap before, after;
  ASSERT_TRUE(Snapshot(admin, before));
  for (int round = 0; round < 2; ++round) {
    for (TBrowser* b : {&guest, &user}) {
      b->Get("/System/Session-2");
      b->LogIn();
    }
    ASSERT_TRUE(Snapshot(admin, after));
    for (const auto& [path, why] : Changes(before, after)) volatile_.insert(path);
    before = after;
  }

  std::cout << before.size() << " nodes, " << volatile_.size() << " change by themselves\n";

  // The guest and the user: every page, every form with their own token.
  for (TBrowser* b : {&guest, &user}) {
    const int level = b == &guest ? 1 : 2;
    SCOPED_TRACE(level == 1 ? "Guest1" : "User2");
    ASSERT_TRUE(Snapshot(admin, before));
    for (const std::string& path : pages) b->Get(path);
    for (const auto& [key, form] : forms) {
      b->Post(form.Action, Encode(form, {}, b->Token()));
      for (const std::string& button : form.Buttons) b->Post(form.Action, Encode(form, button, b->Token()));
    }
    ASSERT_TRUE(Snapshot(admin, after));
    for (const auto& [path, why] : Changes(before, after)) {
      // A node added lies under a node the poster may change; a value
      // changed or a node removed is one the poster may change.
      const int needed = why == "added" ? LevelOf(Parent(path)) : LevelOf(path);
      EXPECT_LE(needed, level) << path << " " << why;
    }
  }

  // Without a token, even the Admin's session changes nothing anywhere.
  ASSERT_TRUE(Snapshot(admin, before));
  for (const auto& [key, form] : forms) {
    admin.Post(form.Action, Encode(form, {}, {}));
    for (const std::string& button : form.Buttons) admin.Post(form.Action, Encode(form, button, {}));
  }
  ASSERT_TRUE(Snapshot(admin, after));
  for (const auto& [path, why] : Changes(before, after)) ADD_FAILURE() << path << " " << why;
}

}  // namespace
