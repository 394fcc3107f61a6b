// Web files: nodes that publish their contents under a web file name (user
// files and folders that the FTP server, remote management or page uploads
// store in the tree, and files whose contents are made on demand), and the
// helpers that map file names to node names.
//
// Names. A file name of fewer than 20 characters whose cleaned node name
// (every "." as "~") is the same text is stored as that node name
// ("report.txt" is the node "report~txt"); any other name is stored in a
// generated node name ("FILE0001~txt", "FOLDER01") and kept whole in the
// node's property 1 "Name". A name is only ever looked up or made as a
// direct child of the given folder: a path's last "/" element alone counts,
// so no path reaches outside the folder.
//
// User files and HTML. A stored file whose name says HTML is answered as
// plain text, never as a page of the station's own origin: an uploaded page
// would otherwise run its scripts with the rights of whoever opens it. Files
// whose type cannot be told are answered as a download
// (application/octet-stream) so that browsers never guess them to be HTML.
// Files made on demand (TNodWebResFile) come from the program and keep their
// content code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kernel/flash/flash_store.h"
#include "tree/core/prop_table.h"
#include "tree/values/variables.h"

class TBuffer;
class THTMLBuffer;

// Content codes of answers (MIME types).
enum : uint8_t {
  kWebContentNone = 0,
  kWebContentOctetStream = 1,
  kWebContentTextPlain = 2,
  kWebContentImageAny = 3,
  kWebContentHtml = 4,
  kWebContentGif = 5,
  kWebContentPng = 6,
  kWebContentIcon = 7,
  kWebContentJpeg = 8,
  kWebContentJavascript = 9,
  kWebContentJson = 10,
  kWebContentCss = 11,
  kWebContentMp3 = 12,
  kWebContentWav = 13,
};

// Cache lifetime of built-in and generated files: 28 days.
inline constexpr int32_t kLibFileExpirySecs = 2419200;
// Default expiry of a stored file: 2059-12-31 23:59:59.
inline constexpr int32_t kWebFileDefaultExpiry = 1893455999;

// A node published under a web file name; its value is the file contents.
class TNodForWEB : public TNodVarBLOB {
  BRIXY_NOD_CLASS(TNodForWEB)

 public:
  static void Describe(TNodDescriptor& d);
  // Empties the contents; true when there were contents to empty.
  virtual bool ClearContent() { return false; }
  // The published file name.
  virtual std::string FileName() const { return DisplayName(); }
  virtual void SetFileName(std::string_view name) { (void)name; }
  virtual uint32_t FileSize() { return 0; }

  uint8_t Status() const { return status_; }
  void SetStatus(uint8_t status) { status_ = status; }

 protected:
  TNodForWEB() = default;
  uint8_t status_ = 0;  // result code of the last transfer (0 "Ok")
};

// A folder of web files; its full name is property 1 "Name".
class TNodWEBFolder : public TNodForWEB {
  BRIXY_NOD_CLASS(TNodWEBFolder)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  std::string GetCaption() const override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  std::string FileName() const override;
  void SetFileName(std::string_view name) override;

 protected:
  TNodWEBFolder() = default;

 private:
  std::string full_name_;  // 127

  // Its own properties (tree/core/prop_table.h).
  static const TPropTable<TNodWEBFolder>& Props();
};

// A stored web file: its contents, full name, change time and expiry.
class TNodWEBFile : public TNodForWEB {
  BRIXY_NOD_CLASS(TNodWEBFile)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  std::string GetCaption() const override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  bool SetValue(const TVODRecord& rec) override;
  bool ClearContent() override;
  std::string FileName() const override;
  void SetFileName(std::string_view name) override;
  uint32_t FileSize() override;
  void HtmlPage(THTMLBuffer& page) override;

  // The content code of the name's extension, else of the contents.
  virtual uint8_t ContentCode();
  // The content code it is answered with (see the file comment).
  uint8_t AnswerContentCode();
  int32_t Expiry() const { return expiry_; }

 protected:
  TNodWEBFile() = default;

 private:
  void WritePicturePage(THTMLBuffer& page, bool full_size);
  void WritePropertiesPage(THTMLBuffer& page);

  std::string full_name_;  // 127
  int32_t expiry_ = kWebFileDefaultExpiry;

  // Its own properties (tree/core/prop_table.h).
  static const TPropTable<TNodWEBFile>& Props();
};

// A stored picture file.
class TNodWEBFileImg : public TNodWEBFile {
  BRIXY_NOD_CLASS(TNodWEBFileImg)

 public:
  static void Describe(TNodDescriptor& d);

 protected:
  TNodWEBFileImg() = default;
};

// A web file whose contents are made on demand: a writer method, or else the
// built-in file of its id. Made again at each start, never saved.
class TNodWebResFile : public TNodForWEB {
  BRIXY_NOD_CLASS(TNodWebResFile)

 public:
  static void Describe(TNodDescriptor& d);
  // The writer appends the file's bytes for (object, file id, target).
  using TWriter = void (*)(void* object, uint32_t file_id, TBuffer& target);

  std::string FileName() const override { return file_name_; }
  void HtmlPage(THTMLBuffer& page) override;
  void Setup(uint32_t file_id, std::string_view file_name, TWriter writer, void* object,
             uint8_t encoding_code, uint8_t content_code);
  uint32_t FileId() const { return file_id_; }

 protected:
  TNodWebResFile() = default;

 private:
  uint32_t file_id_ = 0;
  std::string file_name_;  // 127
  uint8_t content_code_ = 0;
  uint8_t encoding_code_ = 0;
  TWriter writer_ = nullptr;
  void* object_ = nullptr;
};

// ---- name helpers -----------------------------------------------------------

// File names map to node names with FileNameToNodName of the flash store
// (kernel/flash/flash_store.h), which the store's own files share.
// The file node for the last "/" element of the path in the folder, made
// started when missing (inside a flash store, a stored file of the store);
// nil without folder, without a usable name, or when a
// child of that name is of another class.
TNod* CreateWebFileNod(std::string_view path, TNod* folder);
// The folder node of that name in parent, made started when missing.
TNod* CreateWebFolderNod(std::string_view name, TNod* parent);
// The web-file child published under the last "/" element of the path.
TNodForWEB* FindWebFileNod(std::string_view path, const TNod* folder);
// "FOLDER01".."FOLDER99": the first name no child has; empty when all do.
std::string FreeFolderName(const TNod* node);
// "FILE0001~ext".."FILE9999~ext" cut to 19: the first free; empty when none.
std::string FreeFileName(const TNod* node, std::string_view extension);
uint8_t ContentCodeOfExt(std::string_view extension);
uint8_t SniffContentCode(const TBuffer* buffer);
// The extension of the node's published name (15 characters at most).
std::string WebFileExt(const TNod* node);
bool WebFileExtIs(const TNod* node, std::string_view extension);
// A generated file under folder (see TNodWebResFile); nil for file id 0 or
// no folder.
TNodWebResFile* AddWebResFile(TNod* folder, uint32_t file_id, std::string_view file_name,
                              TNodWebResFile::TWriter writer, void* object,
                              uint8_t encoding_code, uint8_t content_code);

// The raw-answer frame shared by files and pictures: the buffer emptied as a
// raw answer with the content code and the cross-origin flag.
void BeginRawFileAnswer(THTMLBuffer& page, uint8_t content_code);
