// The node tree as the FTP server shows it (tree mode): every node is a
// file whose contents are its value, and a node with children, a folder or
// a web folder is also a directory. Web files and the flash store's files
// keep their long file names.
//
// Rights. A node whose view level is above the session's level is neither
// listed nor found; writing asks for the edit level of the node written
// (or, for a new one, of the folder it goes into).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TNod;
class TNodRoot;

// The name a node has in listings and paths: the long file name of web
// and flash files, else the display name.
std::string FtpNodeFileName(const TNod* node);
// True for a node that has a long file name of its own.
bool FtpIsFileNode(const TNod* node);
// Resolves a slash path from the current directory node (a leading "/"
// starts at the root). Components map to node names first, then (unless
// exact_only) to the long names of web and flash files, case ignored. A
// result the level may not view is nothing; level -1 asks for no check.
TNod* FtpResolvePath(TNodRoot* root, TNod* cwd, std::string_view path, bool exact_only,
                     int level);
// "/" and the node's file names from the root, between double quotes.
std::string FtpQuotedPath(const TNod* node);
// The slash path of a node without quotes ("/" for the root).
std::string FtpSlashPath(const TNod* node);
// The size a download of the node gives (RETR sends the value as a BLOB:
// a number or a text as its text): what LIST and SIZE announce. 0 for a
// node that cannot be read.
uint32_t FtpNodeFileSize(TNod* node);
// A node listed as a directory: a folder, a web folder, or a node with
// children that is not a web file.
bool FtpIsDirNode(TNod* node);
// The listing of a directory node (see ftp_lines.h for one line).
std::string FtpTreeListing(TNod* dir, int level);
// The names of the entries of a directory node, one a line (NLST).
std::string FtpTreeNames(TNod* dir, int level);
// A file the station keeps for itself in its flash store (its settings,
// structure file and journal): never written, renamed or deleted from
// outside.
bool FtpProtectedName(std::string_view file_name);
bool FtpProtectedNode(const TNod* node);
