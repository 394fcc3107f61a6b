// The network page: one page per network (TNodNet) that shows the network,
// its connections (one tab each) and its channels, and takes the commands
// posted on it.
//
// Tab codes (the page's argument): 0 the main tab, 1..5 the medium's own
// sections, 6 the connection list ("Connection"), 7 the trace ring, 8 and
// up the connection children in child order. A request naming a connection
// child by "ITEM" shows that connection's tab.
//
// Per-class sections. The link layer knows nothing of pages: a network
// class gives its page sections here (RegisterNetPageSections), as a class
// gives its page to the page registry: the page asks the sections of the
// nearest class of the chain that has some. A class's sections derive from
// those of its parent class and override only what they change; an
// override that extends the parent's section calls it.
//
// Commands (posted buttons): 1 network reset, 13 add a connection, 15
// delete the shown connection, 19 back to the parent's page; any other
// command goes to the shown connection (connexion_pages.h) or to the
// network's ParseParameter. Every command and every posted value is taken
// only from a POST that carries the session's token, by a user reaching the
// network's edit level; a GET only shows.
#pragma once

#include <cstdint>
#include <string_view>

class THTMLBuffer;
class TNod;
class TNodClass;
class TNodConnexion;
class TNodNet;

// Tab codes of the network page.
enum : int32_t {
  kNetTabMain = 0,
  kNetTabConnections = 6,
  kNetTabMonitor = 7,
  kNetTabFirstConnexion = 8,
};

// Commands of the network page (posted button numbers).
enum : uint8_t {
  kNetCmdReset = 1,
  kNetCmdAddConnexion = 13,
  kNetCmdDeleteConnexion = 15,
  kNetCmdBack = 19,
};

// The size of a traffic monitor's window.
inline constexpr int32_t kNetMonitorWidth = 700;
inline constexpr int32_t kNetMonitorHeight = 500;

// The page sections of a network class; the base gives every network's.
class TNetPageSections {
 public:
  virtual ~TNetPageSections() = default;
  // Before the page header (title-bar tools); nothing in the base.
  virtual void HtmlHook(TNodNet& net, THTMLBuffer& page) const;
  // The network's own tabs (the base: "Connection", code 6).
  virtual void HtmlTabs(TNodNet& net, THTMLBuffer& page) const;
  // A value posted on the page with its command code; true ends the page.
  virtual bool ParseParameter(TNodNet& net, THTMLBuffer& page, std::string_view value,
                              uint8_t code) const;
  // The medium's configuration rows (empty in the base).
  virtual void HtmlConfigSection(TNodNet& net, THTMLBuffer& page) const;
  // The channel table (the base: "Connections List").
  virtual void HtmlCvTable(TNodNet& net, THTMLBuffer& page) const;
  // Called by the trace-ring page of the network after its title; nothing
  // in the base.
  virtual void MonitorPageHook(TNodNet& net, THTMLBuffer& page) const;
};

// Gives every network of the class (and of its derived classes without
// sections of their own) the sections, which stay alive; a second call for
// the class replaces them, nil removes them.
void RegisterNetPageSections(const TNodClass& cls, const TNetPageSections* sections);
// The sections of the nearest class of the chain (from cls) that has some;
// the base's when none has.
const TNetPageSections& NetPageSections(const TNodClass& cls);

// The sections of the network's class.
void NetHtmlHook(TNodNet& net, THTMLBuffer& page);
void NetHtmlTabs(TNodNet& net, THTMLBuffer& page);
bool NetParseParameter(TNodNet& net, THTMLBuffer& page, std::string_view value, uint8_t code);
void NetHtmlConfigSection(TNodNet& net, THTMLBuffer& page);
void NetHtmlCvTable(TNodNet& net, THTMLBuffer& page);
void NetMonitorPageHook(TNodNet& net, THTMLBuffer& page);

// True when the request being answered came through this network: the
// page must not let the user switch it off or reset it.
bool IsPageNet(const TNodNet& net, const THTMLBuffer& page);

// The network page (tab by page.Arg), registered for TNodNet.
void WriteNetPage(TNod& node, THTMLBuffer& page);
// A connection's page: the page of the network above it showing the
// connection's tab; the trace ring's page for tab 7.
void WriteConnexionNodePage(TNod& node, THTMLBuffer& page);

// The trace-ring page of a network or a connection (tab 7) belongs to the
// trace ring's own page code, which installs it; without it the tab is an
// empty page.
using TNetMonitorPageWriter = void (*)(TNod& owner, THTMLBuffer& page);
void SetNetMonitorPageWriter(TNetMonitorPageWriter writer);

// The pages of networks and connections, and the sections of the link
// layer's classes (networks, abstract and TCP connections, the LAN).
void RegisterNetPages();
