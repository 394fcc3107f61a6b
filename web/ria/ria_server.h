// The frame of the rich browser applications (RIA): the agenda and the
// graph generator are single-page applications hosted outside the station
// (System "RootPath") that talk to it through small JSON commands.
//
// - TNodRIAServer: the process node's folder "RIA" of services
//   (/brix/RIA); it declares the services "Grph" and "Agenda".
// - TNodRIAService_: a service (a Boolean: open or closed). Its page embeds
//   the application in an <iframe> (WriteRIAFrame); on create it registers
//   the application's start page under the WEB folder's "RIA" folder:
//   /web/ria/<application>/Latest/indext.html, the built-in template with
//   every "{{riaOriginUrl}}" replaced by the application's origin on the
//   host (RIAPageWriter). Those folders are made at every start and never
//   saved.
// - TNodRIACmd_: a command below a service; its page is its JSON answer,
//   with the cross-origin flag set (the HTTP dispatcher writes the lines for
//   the connection's allowed origins only). An OPTIONS request gets the
//   empty preflight answer. A closed service answers with empty lists.
//
// Sessions. The frame's page is always the station's own (a path under
// /web/ria, never the application's host, which serves only scripts and
// styles): the application's calls are same-site, so the browser sends the
// session's cookie (session_key.h) with them, and the "vsid" that leads
// their query names the session. The id alone binds nothing. A page of
// another site (an allowed cross-origin caller) never gets the cookie, which
// is SameSite=Strict: it presents Basic credentials on each call.
//
// The two services here carry their application's frame; their commands
// and data belong to the schedules (agenda) and the trends (grapher), which
// register fuller classes under the same class names
// (RegisterStandardNodeClass) when they come.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tree/core/node.h"
#include "tree/values/typed_props.h"

class TBuffer;
class THTMLBuffer;
class TNodRoot;

// The placeholder of the start-page templates.
inline constexpr std::string_view kRIAOriginPlaceholder = "{{riaOriginUrl}}";
// The placeholder of the texts a start page shows when the application's
// files cannot be loaded from its host: a JSON object of the texts by
// language code (RIAUnreachableTexts).
inline constexpr std::string_view kRIAUnreachablePlaceholder = "{{riaUnreachable}}";
inline constexpr uint32_t kTextRIAUnreachable = 91700;
// The interface version a service starts with.
inline constexpr int16_t kRIAApiStart = 102;
// Built-in start-page templates.
inline constexpr uint32_t kFileAgendaStartPage = 3638286;
inline constexpr uint32_t kFileGrapherStartPage = 3639949;

class TNodRIAServer : public TNodFolder {
  BRIXY_NOD_CLASS(TNodRIAServer)

 public:
  void Action(int action) override;
  int8_t ViewLevel() const override { return 0; }
  // "Grph" (1) and "Agenda" (2).
  TNodName PropertyName(int32_t index) const override;

 protected:
  TNodRIAServer() = default;
};

class TNodRIAService_ : public TNodPropBoolean {
  BRIXY_NOD_CLASS(TNodRIAService_)

 public:
  void Action(int action) override;
  int8_t ViewLevel() const override { return 1; }
  // The page that embeds the application.
  void HtmlPage(THTMLBuffer& page) override;

  int16_t LowestApi() const { return lowest_api_; }
  // Lowers LowestApi to the version when it is smaller.
  void AskedApi(int32_t version);
  bool IsOpen() { return AsBoolean(); }
  TNod* DataFolder() const;

  // What a service class says of its application.
  virtual std::string_view AppName() const { return {}; }
  virtual uint32_t StartPageId() const { return 0; }
  virtual std::string_view FrameName() const { return {}; }
  virtual std::string_view DataFolderName() const { return {}; }
  // The route and the extra query of the frame URL for this request.
  virtual std::string Route(THTMLBuffer& page) const;
  virtual std::string ExtraQuery(THTMLBuffer& page) const;

 protected:
  TNodRIAService_() = default;

 private:
  int16_t lowest_api_ = kRIAApiStart;
};

class TNodRIACmd_ : public TNodProperty {
  BRIXY_NOD_CLASS(TNodRIACmd_)

 public:
  void Action(int action) override;
  // The command answer: the preflight, the asked interface version, the
  // JSON frame; WriteJson writes the object.
  void HtmlPage(THTMLBuffer& page) override;
  TNodRIAService_* ServiceRef() const { return service_; }
  // The service exists and is open.
  bool ServiceOpen() const;
  // "\"Kind\":\"" + "-", "DIGITAL", "ANALOG" or "STRING" (kind 0..3) + "\"".
  static std::string KindText(int kind);

 protected:
  TNodRIACmd_() = default;
  // The JSON object; with open false its lists are written empty.
  virtual void WriteJson(THTMLBuffer& page, bool open) { (void)page, (void)open; }

 private:
  TNodRIAService_* service_ = nullptr;
};

// The graph generator's and the agenda's services.
class TNodRIASGrph : public TNodRIAService_ {
  BRIXY_NOD_CLASS(TNodRIASGrph)

 public:
  std::string_view AppName() const override { return "grapher"; }
  uint32_t StartPageId() const override { return kFileGrapherStartPage; }
  std::string_view FrameName() const override { return "WGraphRIA"; }
  std::string_view DataFolderName() const override { return "Preps"; }
  std::string Route(THTMLBuffer& page) const override;

 protected:
  TNodRIASGrph() = default;
};

class TNodRIASagenda : public TNodRIAService_ {
  BRIXY_NOD_CLASS(TNodRIASagenda)

 public:
  std::string_view AppName() const override { return "agenda"; }
  uint32_t StartPageId() const override { return kFileAgendaStartPage; }
  std::string_view FrameName() const override { return "WAgendaRIA"; }
  std::string_view DataFolderName() const override { return "Agenda"; }
  std::string Route(THTMLBuffer& page) const override;
  std::string ExtraQuery(THTMLBuffer& page) const override;

 protected:
  TNodRIASagenda() = default;
};

// The WEB folder's "RIA" folder (made, fixed and started, with view level 0,
// when missing); nil without WEB folder.
TNod* RIAFolder(TNodRoot* root);
// The application's folders and its start page (see the file comment);
// nothing without RIA folder.
void RegisterRIAApp(TNod* ria_folder, std::string_view app, uint32_t file_id,
                    TNodRIAService_* service);
// The start page of the application into the target: the built-in template
// with the placeholder (any case) replaced by RootPath + "/web/ria/" + app +
// "/Latest/".
// {"fr":"...","en":"...",...}: the unreachable host's text in each language.
std::string RIAUnreachableTexts();
void RIAPageWriter(uint32_t file_id, TBuffer& target, std::string_view app);
// The iframe of the application into the page.
void WriteRIAFrame(THTMLBuffer& page, std::string_view app, std::string_view frame,
                   std::string_view route, std::string_view extra_query);
// "RootPath" cut just before its third "/" (the whole text with fewer).
std::string RIAOriginText();

void RegisterWebRiaClasses();
