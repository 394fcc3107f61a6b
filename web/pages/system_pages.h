// The System node's page: the general tab (the site's identity and
// contacts, the mail password never written back to the browser; the
// localisation section; the RIA server; the start date), the clock tab (a
// pop-up that sets the station clock), the maintenance tab (save, restart,
// wink, FTP access, server presence check, emptying the journal, export of
// the tree, result of the last structure upload), the export answer and the
// structure upload form.
//
// Changes are taken only from a POST carrying the session's request token,
// by a user who reaches the System node's edit level, and each field only
// at the edit level of the node it names. Emptying the journal and the
// export need an administrator; both come only from that POST (the journal
// after the browser's confirmation). An uploaded structure file is checked
// as a container this program can read before it replaces the structure
// file; the upload form asks for a confirmation first.
#pragma once

#include <string>
#include <string_view>

class TNod;
class THTMLBuffer;

// Tabs of the page (the request's numeric argument).
inline constexpr int kSystemTabGeneral = 0;
inline constexpr int kSystemTabClock = 1;
inline constexpr int kSystemTabMaintenance = 4;
inline constexpr int kSystemTabExport = 8;
inline constexpr int kSystemTabUpload = 10;

// The "ftp://" address of the station as the browser named it in the Host
// header (port removed); empty when the header is not a plain host name or
// address, so that nothing of the request reaches the page unchecked.
std::string FtpAddressOfHost(std::string_view host);

// Checks an uploaded structure file and stores it when it can be read:
// answers the check state shown on the maintenance tab (0 stored, 1
// incomplete or damaged, 2 incompatible, 3 stored but written by a later
// version).
uint8_t TakeStructureUpload(TNod& system, const std::string& bytes);

void WriteSystemPage(TNod& node, THTMLBuffer& page);

// Gives the System class and the preferences class their pages (page
// registry).
void RegisterSystemPages();
