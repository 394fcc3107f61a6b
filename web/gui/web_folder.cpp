/*
 * Implements the nodes that make up web folders: stored files, subfolders, and resource files
 * whose bytes come from a writer or a built-in file. The create and find functions turn a web name
 * into a node name, and the full name is kept in the node where the node name cannot express it. A
 * request then reaches HtmlPage, which sends the content raw or, for some arguments of a stored
 * file, draws a picture or properties page. Creating and finding must share one name mapping, or
 * the direct lookup would miss stored files.
 */
#include "web/gui/web_folder.h"

#include <array>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/embedded_files.h"
#include "kernel/lib/id_texts.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "kernel/lib/vod_record.h"
#include "kernel/flash/flash_store.h"
#include "tree/core/node.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"

namespace {

// Longest web name that a node keeps. Node names are cut to 19 characters here, so longer names
// need this separate text.
constexpr size_t kFullNameMax = 127;
constexpr uint32_t kIconFileProperties = 45874;
constexpr uint32_t kPicInformation = 15622;
constexpr uint8_t kCmdBack = 19;
// Flags of the read-only "Size" property.
constexpr uint8_t kFlagsReadOnly = kPropFlagsShown;
constexpr uint8_t kFlagsProperty = kNodDefaultFlags;

// These numbers also index the name table in TNodWEBFile::PropertyName.
enum : int32_t { kPropName = 1, kPropSize = 2, kPropDate = 3, kPropExpires = 4 };

// A path without a slash is returned whole. One that ends in a slash gives an empty text, which
// the callers refuse.
std::string LastPathField(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool StartsWith(const TBuffer* b, std::string_view bytes, size_t at = 0) {
  // Must come before substr, which throws when its start lies past the end. A buffer that is too
  // short simply does not match.
  if (b->Count() < at + bytes.size()) return false;
  return b->View().substr(at, bytes.size()) == bytes;
}

}  // namespace

BRIXY_NOD_CLASS_DEFINE(TNodForWEB, TNodVarBLOB)
BRIXY_NOD_CLASS_DEFINE(TNodWEBFolder, TNodForWEB)
BRIXY_NOD_CLASS_DEFINE(TNodWEBFile, TNodForWEB)
BRIXY_NOD_CLASS_DEFINE(TNodWEBFileImg, TNodWEBFile)
BRIXY_NOD_CLASS_DEFINE(TNodWebResFile, TNodForWEB)

// ---- raw answers --------------------------------------------------------------

void BeginRawFileAnswer(THTMLBuffer& page, uint8_t content_code) {
  // The caller appends the bytes after this call. The content code may still be replaced later, as
  // the skin pictures do once their bytes can be examined.
  page.BeginRaw();
  page.ContentCode = content_code;
  page.CorsAnswer = true;
}

void TNodForWEB::Describe(TNodDescriptor& d) { NodDescribe(d, kVtBLOB, 0); }
void TNodWebResFile::Describe(TNodDescriptor& d) { NodDescribe(d, kVtBLOB, 0); }

// ---- TNodWEBFolder --------------------------------------------------------------

void TNodWEBFolder::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBLOB, 356, kIconFolder, kTextFolder);
}

void TNodWEBFolder::Action(int action) {
  TNodForWEB::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

// Declared with text id 0: PropertyName names them.
const TPropTable<TNodWEBFolder>& TNodWEBFolder::Props() {
  using P = TProps<TNodWEBFolder>;
  using T = TNodWEBFolder;
  // One row ties the property number to its member and length limit, so that declaring, reading
  // and writing all work from the same entry.
  static constexpr TPropRow<T> kRows[] = {
      P::String({kPropName, &TNodPropVirtualString::StaticClass, kFlagsProperty, 0},
                &T::full_name_, kFullNameMax),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

std::string TNodWEBFolder::GetCaption() const { return Cut(full_name_, kNodCaptionMax); }

TNodName TNodWEBFolder::PropertyName(int32_t index) const {
  if (index == kPropName) return TNodName("Name");
  return TNodForWEB::PropertyName(index);
}

bool TNodWEBFolder::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means that the table did not serve this number, and the base class is asked. A
  // result of false is an answer as well and ends the call.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodForWEB::GetProperty(index, rec);
}

bool TNodWEBFolder::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodForWEB::SetProperty(index, rec);
}

std::string TNodWEBFolder::FileName() const {
  return full_name_.empty() ? DisplayName() : full_name_;
}

void TNodWEBFolder::SetFileName(std::string_view name) {
  StoreString(kPropName, name, full_name_, kFullNameMax);
}

// ---- TNodWEBFile -------------------------------------------------------------------

void TNodWEBFile::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBLOB, 355, kIconNode, kTextFile);
}

void TNodWEBFileImg::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBLOB, 71, kIconNode, kTextFile);
}

void TNodWEBFile::Action(int action) {
  TNodForWEB::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

// Declared with text id 0: PropertyName names them.
const TPropTable<TNodWEBFile>& TNodWEBFile::Props() {
  using P = TProps<TNodWEBFile>;
  using T = TNodWEBFile;
  using namespace virtual_prop_classes;
  // Name and Expires are bound to members. Size and Date are computed at each read from the
  // content and the change stamp, so there is no second copy to keep in step.
  static constexpr TPropRow<T> kRows[] = {
      P::String({kPropName, &TNodPropVirtualString::StaticClass, kFlagsProperty, 0},
                &T::full_name_, kFullNameMax),
      P::Computed({kPropSize, kVLong, kFlagsReadOnly, 0},
                  [](T& n, TVODRecord& rec) {
                    MakeValueLong(rec, int32_t(n.FileSize()));
                    return true;
                  }),
      P::Computed({kPropDate, kVLong, kFlagsProperty, 0},
                  [](T& n, TVODRecord& rec) {
                    MakeValueLong(rec, n.ChangeStamp());
                    return true;
                  }),
      P::Long({kPropExpires, kVLong, kFlagsProperty, 0}, &T::expiry_),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

std::string TNodWEBFile::GetCaption() const { return Cut(FileName(), kNodCaptionMax); }

TNodName TNodWEBFile::PropertyName(int32_t index) const {
  // The empty first entry lets the property number serve as the index.
  static constexpr std::array<std::string_view, 5> kNames = {"", "Name", "Size", "Date",
                                                              "Expires"};
  if (index >= 1 && index <= 4) return TNodName(kNames[size_t(index)]);
  return TNodForWEB::PropertyName(index);
}

bool TNodWEBFile::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodForWEB::GetProperty(index, rec);
}

bool TNodWEBFile::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodForWEB::SetProperty(index, rec);
}

bool TNodWEBFile::SetValue(const TVODRecord& rec) {
  const bool done = TNodForWEB::SetValue(rec);
  // The status shown on the properties page belongs to earlier content, so setting a value puts it
  // back to 0.
  status_ = 0;
  return done;
}

// Empties the content but keeps the buffer object. False means that there was no buffer.
bool TNodWEBFile::ClearContent() {
  if (!value_) return false;
  value_->SetLength(0, false);
  return true;
}

std::string TNodWEBFile::FileName() const {
  // CreateWebFileNod relies on this fallback: it stores an empty web name when the node name alone
  // can express the file's name.
  return full_name_.empty() ? DisplayName() : full_name_;
}

void TNodWEBFile::SetFileName(std::string_view name) {
  StoreString(kPropName, name, full_name_, kFullNameMax);
}

uint32_t TNodWEBFile::FileSize() { return value_ ? value_->Count() : 0; }

uint8_t TNodWEBFile::ContentCode() {
  // The extension wins over the content, so "a.png" counts as PNG whatever it holds. The bytes are
  // examined only when the extension is missing or not in the table.
  const uint8_t code = ContentCodeOfExt(WebFileExt(this));
  return code != 0 ? code : SniffContentCode(value_.get());
}

uint8_t TNodWEBFile::AnswerContentCode() {
  const uint8_t code = ContentCode();
  // A stored page is shown as its text, never run as the station's own page;
  // an unknown type is a download, so browsers never take it for HTML.
  if (code == kWebContentHtml) return kWebContentTextPlain;
  if (code == kWebContentNone) return kWebContentOctetStream;
  return code;
}

// Arguments 1 and 2 show the picture inside a page, 2 with the added width and height attributes,
// and 3 shows the properties. Other arguments send the file itself.
void TNodWEBFile::HtmlPage(THTMLBuffer& page) {
  const int32_t arg = page.Arg;
  if (arg == 1 || arg == 2) {
    if (page.LastCommand() == kCmdBack && Parent() != nullptr) {
      page.RenderNodPage(Parent(), 0);
      // Leaves at once, so that this file's expiry and change time are not put on the parent's
      // page.
      return;
    }
    WritePicturePage(page, arg == 2);
  } else if (arg == 3) {
    WritePropertiesPage(page);
  } else {
    BeginRawFileAnswer(page, AnswerContentCode());
    if (value_) page.AppendBuffer(value_.get());
    page.EndRaw();
  }
  // Set after the branches, because both page writers clear the page before they draw.
  page.Expires = expiry_;
  page.LastModified = LocalToUTC(ChangeStamp());
}

void TNodWEBFile::WritePicturePage(THTMLBuffer& page, bool full_size) {
  // Taken before Clear and put back after it, since the form is drawn for the same argument.
  const int32_t arg = page.Arg;
  page.Clear();
  page.Arg = arg;
  page.FormTitleBar = true;
  page.BeginFormPage(DisplayName(), 0, false, true, 0, 18, 0, arg, this);
  // The page holds only the picture's address; the browser fetches the bytes with a request of its
  // own.
  page.WriteMarkup("<img src=\"" + HtmlAttrEscapeRaw(NodPathURL(page, this, 0)) + "\"");
  if (full_size) page.WriteMarkup(HtmlWidthAttrText(-100) + HtmlHeightAttrText(-100));
  page.WriteMarkup(" border=\"0\"><br>");
  page.WriteText(FormatSecs(ChangeStamp(), 2));
}

void TNodWEBFile::WritePropertiesPage(THTMLBuffer& page) {
  // The page is drawn as this node's own, whichever node the request named. The old node and path
  // are put back at the end, so a new early return in between would have to restore them too.
  TNod* saved_node = page.PageNode;
  const std::string saved_path = page.RequestPath;
  page.PageNode = this;
  page.RequestPath = WebPath();
  page.LastCommand();  // applies the posted values
  page.Clear();
  page.Arg = 3;
  page.SetCompact();
  page.FormTitleBar = true;
  page.BeginFormPage(GetCaption(), kIconFileProperties, false, true, 0, 18, 0, 3, this);
  page.WriteMarkup("<br><table><tr><td><img align=\"middle\" src=\"" +
                   HtmlAttrEscapeRaw(LibFileURL(kPicInformation)) + "\" Border=\"0\" >");
  page.WriteText(GetLangText(kTextInformation));
  page.WriteMarkup("</td></tr><tr><td><table>");
  // Built after the posted values are applied, so the rows show the state after the change.
  const std::pair<uint32_t, std::string> rows[] = {
      {kTextSize, IntToText(int32_t(FileSize()))},
      {kTextDate, FormatSecs(ChangeStamp(), 2)},
      {kTextError, std::string(ComStatusText(status_))},
  };
  for (const auto& [label, value] : rows) {
    page.WriteMarkup("<tr><td><b>");
    page.WriteText(GetLangText(label));
    page.WriteMarkup("</b></td><td>");
    page.WriteText(value);
    page.WriteMarkup("</td></tr>");
  }
  page.WriteMarkup("</table></td></tr></table>");
  page.PageNode = saved_node;
  page.RequestPath = saved_path;
}

// ---- TNodWebResFile ------------------------------------------------------------------

void TNodWebResFile::Setup(uint32_t file_id, std::string_view file_name, TWriter writer,
                           void* object, uint8_t encoding_code, uint8_t content_code) {
  file_id_ = file_id;
  file_name_ = Cut(std::string(file_name), kFullNameMax);
  // The writer and its object are kept as plain pointers. The object must stay alive as long as
  // this node can be asked for its page.
  writer_ = writer;
  object_ = object;
  encoding_code_ = encoding_code;
  content_code_ = content_code;
}

void TNodWebResFile::HtmlPage(THTMLBuffer& page) {
  BeginRawFileAnswer(page, content_code_);
  page.EncodingCode = encoding_code_;
  // An OPTIONS request gets the codes and dates but no body, and file id 0 stands for no file. A
  // writer, when there is one, takes the place of the built-in file.
  if (page.Method != kHttpOptions && file_id_ != 0) {
    if (writer_)
      writer_(object_, file_id_, page);
    else
      EmbeddedFileAppend(file_id_, page);
  }
  page.EndRaw();
  page.Expires = UTCNow() + kLibFileExpirySecs;
  page.LastModified = LocalToUTC(ChangeStamp());
}

// ---- name helpers ------------------------------------------------------------------------

std::string FreeFolderName(const TNod* node) {
  if (!node) return {};
  // The first free name from FOLDER01 to FOLDER99 is taken, so a gap left by a removed folder is
  // filled again. When all are in use the result is empty, and the caller must treat that as
  // failure.
  for (int n = 1; n <= 99; ++n) {
    const std::string name = "FOLDER" + IntToTextPadded(n, 2);
    if (!node->ChildByName(name)) return name;
  }
  return {};
}

std::string FreeFileName(const TNod* node, std::string_view extension) {
  if (!node) return {};
  for (int n = 1; n <= 9999; ++n) {
    // "FILE", four digits and the tilde take 9 of the 19 characters, so at most 10 characters of
    // the extension remain; the rest is cut off.
    const std::string name = Cut("FILE" + IntToTextPadded(n, 4) + "~" + std::string(extension), 19);
    if (!node->ChildByName(name)) return name;
  }
  return {};
}

// Expects the extension without its dot, as WebFileExt gives it. The result 0 stands for an
// unknown type and makes ContentCode examine the bytes.
uint8_t ContentCodeOfExt(std::string_view extension) {
  struct Entry {
    std::string_view ext;
    uint8_t code;
  };
  static constexpr Entry kTable[] = {
      {"gif", 5}, {"html", 4}, {"htm", 4}, {"jpg", 8},  {"jpeg", 8}, {"jfif", 8},
      {"png", 6}, {"ico", 7},  {"bmp", 3}, {"js", 9},   {"json", 10}, {"css", 11},
      {"mp3", 12}, {"wav", 13},
  };
  for (const Entry& e : kTable)
    if (StrSameText(extension, e.ext)) return e.code;
  return 0;
}

uint8_t SniffContentCode(const TBuffer* buffer) {
  // With more than 12 bytes present, each mark tested below lies inside the buffer; the furthest
  // one, at offset 6, ends after byte 10.
  if (!buffer || buffer->Count() <= 12) return 0;
  using namespace std::string_view_literals;
  if (StartsWith(buffer, "GIF8")) return 5;
  // A JPEG has to show two marks, the first four bytes and the name at offset 6. The two bytes
  // between them hold the segment's length, which varies, and are not compared.
  if ((StartsWith(buffer, "\xFF\xD8\xFF\xE0"sv) && StartsWith(buffer, "JFIF", 6)) ||
      (StartsWith(buffer, "\xFF\xD8\xFF\xE1"sv) && StartsWith(buffer, "Exif", 6)))
    return 8;
  if (StartsWith(buffer, "\x89PNG"sv)) return 6;
  // The sv suffix keeps the zero bytes. Read as a plain C string, this mark would be empty and
  // would match every buffer.
  if (StartsWith(buffer, "\x00\x00\x01\x00"sv)) return 7;
  if (StartsWith(buffer, "BM")) return 3;
  return 0;
}

std::string WebFileExt(const TNod* node) {
  // The cast gives nil for a nil node as well as for a node that is no web node, so both end with
  // an empty extension.
  const auto* web = dynamic_cast<const TNodForWEB*>(node);
  if (!web) return {};
  const std::string name = web->FileName();
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return {};
  // Only the last part counts: "a.tar.gz" gives "gz", and a name that ends in a dot gives an empty
  // text.
  return Cut(name.substr(dot + 1), 15);
}

bool WebFileExtIs(const TNod* node, std::string_view extension) {
  // The wanted extension is cut to 15 characters like the file's own; a longer one could otherwise
  // never match.
  return StrSameText(WebFileExt(node), Cut(std::string(extension), 15));
}

TNod* CreateWebFileNod(std::string_view path, TNod* folder) {
  if (!folder) return nullptr;
  const std::string file_name = LastPathField(path);
  // In a path the two dot names mean the folder itself and its parent, so they cannot name a file.
  if (file_name.empty() || file_name == "." || file_name == "..") return nullptr;
  std::string node_name, extension;
  // The result tells whether the node name can stand for the file name. If not, a generated free
  // name is used and the full name is stored at the end. Such a call makes a new node each time,
  // so an existing file has to be looked up with FindWebFileNod first.
  const bool maps = FileNameToNodName(file_name, node_name, extension);
  if (!maps) node_name = FreeFileName(folder, extension);
  if (node_name.empty()) return nullptr;
  const uint8_t code = ContentCodeOfExt(extension);
  // Code 3 and codes 5 to 8 are the picture types bmp, gif, png, ico and jpg. Code 4 between them
  // is HTML and must stay out.
  const bool picture = code == 3 || (code >= 5 && code <= 8);
  // Inside a flash disk, at whatever depth, the node becomes a flash file, and the picture test no
  // longer matters.
  const bool in_store = folder->IsA(TNodFlashDisk::StaticClass()) ||
                        folder->AncestorOfClass(TNodFlashDisk::StaticClass()) != nullptr;
  const TNodClass& cls = in_store ? TNodFlashFile::StaticClass()
                         : picture ? TNodWEBFileImg::StaticClass()
                                   : TNodWEBFile::StaticClass();
  TNod* node = folder->ChildByName(node_name);
  if (node) {
    // The class must match exactly. IsA would also accept a picture file where a plain file is
    // wanted, because the picture class derives from the file class.
    if (&node->Class() != &cls) return nullptr;
  } else {
    node = folder->AddChild(cls, node_name, true);
  }
  if (auto* web = NodCast<TNodForWEB>(node)) web->SetFileName(maps ? std::string() : file_name);
  return node;
}

TNod* CreateWebFolderNod(std::string_view name, TNod* parent) {
  if (!parent || name.empty() || name == "." || name == "..") return nullptr;
  // A name of up to 19 characters is cleaned into the node name; a longer one gets a generated
  // FOLDER name. The given name is stored in both cases, since cleaning may have altered it.
  std::string node_name =
      name.size() < 20 ? Cut(CleanNodName(name), 19) : FreeFolderName(parent);
  if (node_name.empty()) return nullptr;
  TNod* node = parent->ChildByName(node_name);
  if (node) {
    // A child of another kind that already has the name is left untouched, and the call fails.
    if (!node->IsA(TNodWEBFolder::StaticClass())) return nullptr;
  } else {
    node = parent->AddChild(TNodWEBFolder::StaticClass(), node_name, true);
  }
  if (auto* folder = NodCast<TNodWEBFolder>(node)) folder->SetFileName(name);
  return node;
}

TNodForWEB* FindWebFileNod(std::string_view path, const TNod* folder) {
  if (!folder) return nullptr;
  const std::string file_name = LastPathField(path);
  if (file_name.empty()) return nullptr;
  std::string node_name, extension;
  // The direct lookup by node name comes first. It can miss a file stored under a generated name,
  // or meet a child that is no web node, and then the scan below compares the full web names.
  if (FileNameToNodName(file_name, node_name, extension)) {
    if (auto* web = NodCast<TNodForWEB>(folder->ChildByName(node_name))) return web;
  }
  TNod* cursor = nullptr;
  // Starts with a nil cursor and visits only the direct children of the folder; the first match
  // wins.
  while (folder->NextChildOfClass(cursor, TNodForWEB::StaticClass())) {
    auto* web = static_cast<TNodForWEB*>(cursor);
    if (StrSameText(web->FileName(), file_name)) return web;
  }
  return nullptr;
}

TNodWebResFile* AddWebResFile(TNod* folder, uint32_t file_id, std::string_view file_name,
                              TNodWebResFile::TWriter writer, void* object,
                              uint8_t encoding_code, uint8_t content_code) {
  if (file_id == 0 || !folder) return nullptr;
  // Named as a stored file of that name would be, so that the web-name
  // lookup of a request finds it; a generated name when that one is taken.
  std::string node_name, extension;
  // The extension from the mapping is also needed when the name is taken, as the generated name is
  // built from it.
  if (!FileNameToNodName(file_name, node_name, extension) || folder->ChildByName(node_name))
    node_name = FreeFileName(folder, extension);
  if (node_name.empty()) return nullptr;
  auto* node = NodCast<TNodWebResFile>(
      folder->AddFixedChild(TNodWebResFile::StaticClass(), node_name, true, -1));
  if (!node) return nullptr;
  // Made again at each start: never written to the structure file.
  node->SetFlags(uint8_t(node->RawFlags() & ~(kNodSaved | kNodSettable)));
  // The real file name is handed over as well, because a generated node name does not show it.
  node->Setup(file_id, file_name, writer, object, encoding_code, content_code);
  return node;
}
