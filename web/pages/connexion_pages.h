// The connection tab of a network page: a connection's status part, its
// parameter part and the commands posted on it, per connection class.
//
// As for networks (net_pages.h), a connection class gives its parts here
// (RegisterCnxPageSections) and the page asks those of the nearest class of
// the chain that has some; a class's parts derive from its parent class's. The link layer's
// classes: TNodConnexion (the "Connection" heading), TNodConnexionAbstract
// (switch, status, legend, monitor, auto-start, connection mode, server
// wait; the "Application" part with the protocol and its own rows; command
// code 7 to the protocol), TNodConnexionTCP (ports, address, UDP).
//
// Page views change nothing. What the protocol's connection kinds impose
// (auto-start off, a fixed connection mode, a fixed datagram choice) and
// the port reset that follows a change of the connection mode are written
// only while a permitted change (a tokened POST at the edit level) is
// served: ApplyConnexionRules.
//
// The password. A connection's password is never written into a page: its
// editor (WriteConnexionPasswordRow) is an empty password input named
// kCnxPasswordKey, and the page takes a non-empty posted value as the new
// password; an empty one keeps the stored password.
#pragma once

#include <cstdint>
#include <string_view>

#include "kernel/lib/link_params.h"

class THTMLBuffer;
class TNod;
class TNodAlias;
class TNodClass;
class TNodConnexion;

// The bits of the protocol's connection kinds: kCnxKinds* (link_objects.h).

// Posted key of the write-only password editor.
inline constexpr std::string_view kCnxPasswordKey = "CnxPSW";

// The parts of a connection class; the base gives every connection's.
class TCnxPageSections {
 public:
  virtual ~TCnxPageSections() = default;
  // The status part; flags are the protocol's connection kinds.
  virtual void HtmlStatusPage(TNodConnexion& cnx, THTMLBuffer& page, uint16_t flags) const;
  // The parameter part.
  virtual void HtmlParamPage(TNodConnexion& cnx, THTMLBuffer& page) const;
  // A command posted on the connection's tab; true ends the command loop.
  virtual bool HtmlActionPage(TNodConnexion& cnx, THTMLBuffer& page, std::string_view value,
                              uint8_t code) const;
};

// The parts of the connections with a protocol (TNodConnexionAbstract),
// from which those of its derived classes derive.
class TAbstractCnxPageSections : public TCnxPageSections {
 public:
  void HtmlStatusPage(TNodConnexion& cnx, THTMLBuffer& page, uint16_t flags) const override;
  void HtmlParamPage(TNodConnexion& cnx, THTMLBuffer& page) const override;
  bool HtmlActionPage(TNodConnexion& cnx, THTMLBuffer& page, std::string_view value,
                      uint8_t code) const override;
};

// Gives every connection of the class (and of its derived classes without
// parts of their own) the parts, which stay alive; a second call for the
// class replaces them, nil removes them.
void RegisterCnxPageSections(const TNodClass& cls, const TCnxPageSections* sections);
// The parts of the nearest class of the chain (from cls) that has some; the
// base's when none has.
const TCnxPageSections& CnxPageSections(const TNodClass& cls);

// The parts of the connection's class.
void CnxHtmlStatusPage(TNodConnexion& cnx, THTMLBuffer& page, uint16_t flags);
void CnxHtmlParamPage(TNodConnexion& cnx, THTMLBuffer& page);
bool CnxHtmlActionPage(TNodConnexion& cnx, THTMLBuffer& page, std::string_view value,
                       uint8_t code);

// The connection kinds of the connection's protocol.
uint16_t CnxConnectionKinds(const TNodConnexion& cnx);

// The mode the protocol imposes (1..3), or 0 when the mode is free.
uint8_t ImposedCnxMode(uint16_t flags);

// Writes what the protocol's kinds impose (see the file comment); kind_before
// is the mode before the posted values were applied, so that a change of
// mode clears the ports of the other side. Called only for a permitted
// change.
void ApplyConnexionRules(TNodConnexion& cnx, uint8_t kind_before);

// The write-only password row (label text id) of the connection.
void WriteConnexionPasswordRow(THTMLBuffer& page, uint32_t label_id);
// Takes a posted non-empty password for the connection; true when one was
// taken. Called only for a permitted change.
bool TakePostedConnexionPassword(TNodConnexion& cnx, THTMLBuffer& page);

// Drop-down lists of an alias property whose value is the path of a
// network or a connection: "---" (no target), then the nodes of the class
// found depth first under the hardware node (the root's child 1) and then
// under the resources folder ("RESS" of the process node), each with its
// path as value and its caption as text; the alias's current target is
// selected (and always listed). A link to the target follows the list. Without
// the page's edit right or a settable alias the target's caption is shown.
void HtmlNetSelect(THTMLBuffer& page, uint32_t label_id, TNodAlias* alias,
                   const TNodClass& cls);
// Connections: only those whose parent is a network, whose protocol is in
// the allowed set (empty: all), whose Kind is in allowed_kinds (bit by Kind;
// 0: all) and, with free_only, to which no other node subscribes.
void HtmlConnexionSelect(THTMLBuffer& page, uint32_t label_id, TNodAlias* alias,
                         TProtocolSet allowed, const TNodClass& cls, uint8_t allowed_kinds,
                         bool free_only);

// The sections of the link layer's connection classes.
void RegisterConnexionPageOps();

// What an owner of a connection writes after its link in the list of the
// connection's users (an import/export site: the remote device's address).
// Installed at start by the layer that knows such owners; nil: nothing.
using TCnxSubscriberNote = void (*)(TNod& owner, THTMLBuffer& page);
void SetConnexionSubscriberNote(TCnxSubscriberNote note);
