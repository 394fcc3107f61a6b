// THTMLBuffer: one web request and its answer page in one object.
//
// The HTTP driver makes one per request, appends the received bytes and
// leaves the posted body in it; the dispatcher hands it to the addressed
// node's page (TNod::HtmlPage), which reads the request from it, empties it
// and writes the answer page into it.
//
// A page is handed its buffer as an argument, and so is every writer it
// calls: section, tab, grid, sprite (TRessSprite), actor control, JSON
// answer. A writer reaches no ambient page; a node that changes outside a
// request (a value, a setpoint, a sprite's state) keeps no buffer and so
// has nowhere to write: it is drawn only when a page draws it, into that
// page.
// - What a page reads: the request, Method, RequestPath, Arg, the URL query
//   (GetQueryParam ...), the posted values the dispatcher has guarded
//   (PostValid, NextPair, ProcessFields), the session and its variables,
//   User and UserLevel, CanEdit, the screen flags (SmallScreen, TScreen,
//   SScreen) and the token check (CheckSessionToken).
// - What a page writes: the answer, through the two appends below, the
//   page frame and controls, the answer's properties (content code,
//   status, download name, expiry, cookies) and its own session's
//   variables.
// CurrentPageBuffer is the HTTP server's record of the request in flight,
// never the way a writer finds where to write; scripts/check_page_buffer.py
// counts the code outside web/server that still reaches it.
//
// Writing text. There are two appends and the name says which one is used:
// - WriteText(text): outside or node text; every byte is escaped for HTML
//   (see HtmlEscapeChar in html_text.h).
// - WriteMarkup(markup): trusted markup built by the toolkit itself; it is
//   never given a text from a request, a node value or a user.
// Attribute values, script strings and URLs have their own escapes in
// html_text.h; a writer picks the one of the context it writes into.
//
// Lifetime. Node, session and user references are not owned; Head and the
// controls are. CurrentPageBuffer is set only while the dispatcher serves
// one request.
// Only the main thread uses these objects.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/lib/buffer.h"

class TNod;
class TNodClass;

// Methods of a request.
enum : uint8_t {
  kHttpNone = 0,
  kHttpGet = 1,
  kHttpHead = 2,
  kHttpPost = 3,
  kHttpOptions = 4,
  kHttpPut = 5,
  kHttpDelete = 6,
};

// Command codes of posted keys (CommandOfKey).
inline constexpr uint8_t kCmdFieldKey = 7;
inline constexpr uint8_t kCmdCancel = 8;
inline constexpr uint8_t kCmdPageChosen = 22;
inline constexpr uint8_t kMaxButton = 40;
// Posted field that carries the session's request token.
inline constexpr std::string_view kSessionTokenKey = "VTOK";

// Sizes of the request buffer (64 KB minimum and growth).
inline constexpr uint32_t kRequestBufferSize = 65536;

struct TEndpoints {
  uint32_t LocalAddress = 0;
  uint16_t LocalPort = 0;
  uint32_t RemoteAddress = 0;
  uint16_t RemotePort = 0;
};

class THTMLBuffer : public TBuffer {
 public:
  THTMLBuffer();
  ~THTMLBuffer() override;

  std::unique_ptr<TBuffer> NewBuffer(uint32_t min_capacity, uint32_t granule) const override;

  // --- the two appends (html_buffer.cpp) ---
  // Outside text, escaped byte by byte for HTML.
  void WriteText(std::string_view text);
  // Trusted markup, appended as it is. Inline: a page makes hundreds of
  // these calls, most with a literal whose copy the compiler then inlines.
  void WriteMarkup(std::string_view markup) { AppendStr(markup); }
  // An attribute's value as HtmlAttrEscapeRaw gives it, written in place.
  void WriteAttrValue(std::string_view value);

  // --- request reading (html_request.cpp) ---
  // Posted body.
  bool NextPair(std::string& name, std::string& value, size_t max_name = 255,
                size_t max_value = 255);
  void ScanRequest();
  bool HasPostedValues();
  static uint8_t CommandOfKey(std::string_view key);
  bool NextCommand(std::string& value, size_t max, uint8_t& code);
  uint8_t LastCommand();
  // The callback takes (context, field key, value buffer).
  using TFieldCallback = bool (*)(void* context, std::string_view key, TBuffer& value);
  uint8_t ProcessFields(TFieldCallback callback, void* context);
  bool ApplyFormField(std::string_view name, std::string_view value);
  TNod* DropNod(const TNod* excluded);
  bool GetContextParam(std::string_view name, std::string& value, size_t max = 255) const;
  std::unique_ptr<TBuffer> ExtractUpload(std::string& file_name, size_t max = 255);
  // URL query and links.
  bool GetQueryPair(int n, std::string& name, std::string& value) const;
  bool GetQueryParam(std::string_view name, std::string& value, size_t max = 255) const;
  bool HasQueryParam(std::string_view name) const;
  std::string GetQueryParamStr(std::string_view name) const;
  int32_t GetQueryParamInt(std::string_view name) const;
  int32_t TakeQueryParamInt(std::string_view name);
  bool SetQueryParam(std::string_view name, std::string_view value);
  void SetQueryParamInt(std::string_view name, int32_t value);
  void SetQueryParamNod(std::string_view name, const TNod* node);
  bool DeleteQueryParam(std::string_view name);
  TNod* QueryParamNod(std::string_view name, const TNodClass& cls) const;
  bool FindQueryParamNod(std::string_view name, const TNodClass& cls, TNod*& node) const;
  TNod* ItemNod(const TNodClass& cls) const;
  void ApplyQueryParams();
  TNod* BackNod();
  uint16_t BackArg() const;
  std::string QuerySuffix(std::string_view extra) const;
  std::string NodURL(const TNod* node, int32_t arg, std::string_view extra) const;
  std::string NewElementId() const;
  static std::string ElementIdOf(const void* object);
  // Answer properties.
  void SetExpires28Days();
  void SetDownloadName(uint8_t content_code, std::string_view name, bool with_date,
                       std::string_view extension);
  // Session binding (the store: html_session_store.h). A log-in makes a new
  // session (SetSessionUser); a request naming an id is bound to it
  // (AttachSession). Binding alone is no user activity: MarkActivity (posted
  // commands, pages answering a user's action), a log-in, or a user's page
  // request as TouchRequestSession (web/server/web_session.h) judges it.
  // MarkAutomatic tells that the request was made by a page on its own
  // (refresh, keep-alive ping) and so never counts as activity.
  bool SetSessionUser(TNod* user);
  bool AttachSession(uint32_t id);
  int32_t SessionCreatedAt() const;
  void MarkActivity() { SessionActive = true; }
  void MarkAutomatic() { AutoRequest = true; }
  // Session variables of the request's session: names cut to 19 characters,
  // values to 255; writes fail and reads give the default without session.
  bool HasSessVar(std::string_view name) const;
  bool SetSessVar(std::string_view name, std::string_view value);
  bool GetSessVar(std::string_view name, std::string_view def, size_t max,
                  std::string& value) const;
  // An empty name deletes every variable (and answers false).
  bool DeleteSessVar(std::string_view name);
  bool SetSessVarBool(std::string_view name, bool value);
  bool GetSessVarBool(std::string_view name, bool def) const;
  bool SetSessVarInt(std::string_view name, int32_t value);
  int32_t GetSessVarInt(std::string_view name, int32_t def) const;
  bool SetSessVarStr(std::string_view name, std::string_view value);
  std::string GetSessVarStr(std::string_view name, std::string_view def) const;
  // The node's web path; nil deletes the variable.
  bool SetSessVarNod(std::string_view name, const TNod* node);
  // The variable's node (default: the folder's web path) resolved from
  // PageNode inside ServedRoot, of the class; nil otherwise.
  TNod* GetSessVarNod(std::string_view name, const TNod* def_folder,
                      const TNodClass& cls) const;
  // Request token of the session. Every form that posts to the station
  // carries it as the hidden field kSessionTokenKey (WriteSessionTokenInput,
  // written by the form starts); a posted body of a request bound to a
  // session without the right token is dropped (GuardPostedValues, run by
  // the dispatcher after AttachSession). Empty / nothing without session.
  std::string SessionToken() const;
  void WriteSessionTokenInput();
  // The body holds the session's token (constant-time compare); false
  // without session. The read position is kept.
  bool CheckSessionToken();
  // A bound request whose body lacks the token loses its body and its
  // posted values (PostValid false); answers whether the body was kept. A
  // body declared as a picture ("image/...") is kept: no form sends one, and
  // a script of another site sends one only after a preflight that the
  // station does not grant, so it cannot be forged across sites; the same
  // holds for the body of a PUT.
  bool GuardPostedValues();

  // --- page frame (html_frame.cpp) ---
  // Empties the body and resets the page-writing state (the full page reset).
  void Clear() override;
  // The page reset; full also resets the answer kind (content code 4,
  // status, CORS) and empties Head. The request method is kept.
  void ResetPage(bool full);
  // Frees the controls made during this page (THTMLControl, html_frame.h).
  void FreeControls();
  // The first owned control of class T, or nil.
  template <class T>
  T* FindControl() const;
  void SetCompact() { Compact = true; }
  // Clear, Arg, PageNode and FormNode, then the node's page. Nil: nothing.
  void RenderNodPage(TNod* node, int32_t arg);
  // A raw answer (file or picture): bytes appended as they are, no frame.
  void BeginRaw();
  void EndRaw();
  // "<!DOCTYPE HTML..." line of a doctype kind (1, 2, 4, 6, other).
  static std::string DoctypeText(int kind);
  // The charset meta line (kind 4: HTML5 form).
  static std::string CharsetMetaText(int kind, uint8_t charset_code);
  void WriteHead(TBuffer* target, std::string_view title, bool no_extras, int kind);
  void WriteHeadInline(std::string_view title, int kind);
  void WriteHeadEnd();
  // Starts the page once (a second call, or one during a raw answer, does
  // nothing); the title is escaped.
  void BeginPage(std::string_view title, uint8_t body_colour, bool no_extras, int kind);
  // Closes what is open and assembles head, scripts, body tag and body.
  void EndPage();
  void FlushRefreshMeta();
  void WriteRedirect(const TNod* node, int32_t arg, std::string_view extra);
  void WriteRedirectBack(const TNod* node, int32_t arg, std::string_view extra);
  void WriteCloseWindowPage();
  // The form page with its title bar (actions: bit n = title action n).
  void BeginFormPage(std::string_view title, uint32_t icon, bool scroll_x, bool scroll,
                     uint32_t icon_hint_id, uint8_t body_colour, uint64_t actions, int32_t arg,
                     TNod* node);
  bool SetPopupOnSubmit(bool close_on_submit, std::string_view url);
  void SetPopupCloseURL(std::string_view url);
  void SetKillConfNode(TNod* node) { KillConfNode = node; }
  // Queued title-bar buttons (written by BeginFormPage in queue order). The
  // script is trusted markup made of escaped pieces; the hint is text.
  void AddTitleButton(uint32_t picture, std::string_view hint, std::string_view script);
  void AddTitleSubmitButton(uint32_t picture, std::string_view hint, int n);
  // Opens the node's page (with arg) in a window of that name and size.
  void AddTitleWindowButton(uint32_t picture, uint32_t hint_id, int32_t height, int32_t width,
                            std::string_view window_name, const TNod* node, int32_t arg);
  void AddTitleConfirmButton(uint32_t picture, std::string_view hint, std::string_view confirm,
                             std::string_view extra_query, int32_t arg, const TNod* node);
  void AddTitlePromptButton(uint32_t picture, std::string_view hint, std::string_view current,
                            std::string_view prompt, std::string_view key, int32_t arg,
                            const TNod* node);

  // --- HTML text and tag primitives (html_text.cpp) ---
  void WriteLabel(std::string_view text, bool bold, bool italic);
  void WriteColorLabel(std::string_view text, std::string_view css_colour, bool italic,
                       bool bold);
  void WriteLabelId(uint32_t text_id, bool bold, bool italic);
  void WriteSpaces(int n);
  void BeginLabelRow(std::string_view label, int valign);
  void EndLabelRow();
  void BeginLabelImageRow(std::string_view label, uint32_t file_id);
  void EndLabelImageRow();
  static std::string ButtonKey(int n);
  std::string NextId();
  void NeedScripts(uint32_t bits) { Features |= bits; }
  void AddHead(std::string_view text);
  void AddHeadLine(std::string_view text);
  void AddHeadScriptFile(uint32_t file_id);
  void AddHeadStyleFile(uint32_t file_id);
  void AddScript(int slot, std::string_view text);
  void AddScriptLine(int slot, std::string_view text);
  void AddScriptBuffer(int slot, const TBuffer* buffer);
  void AddOnLoad(std::string_view text) { AddScript(1, text); }
  void AddOnLoadLine(std::string_view text) { AddScriptLine(1, text); }
  void AddOnLoadBuffer(const TBuffer* buffer) { AddScriptBuffer(1, buffer); }
  void AddScriptBlock(std::string_view text) { AddScript(0, text); }
  void AddScriptBlockLine(std::string_view text) { AddScriptLine(0, text); }
  void AddFocusOnLoad();
  void AddResizeOnLoad(int w, int h);
  void ReloadChoiceFrame(std::string_view label, std::string_view item, bool refresh,
                         std::string_view query);

  // --- form controls (html_forms.cpp) ---
  // Editors are written only with CanEdit and for a settable node (flag
  // 0x20); otherwise the same writers show the value. Inputs of node editors
  // are named by the node's full path. Scripts given to these writers are
  // trusted markup made of escaped pieces; texts (labels, captions, titles,
  // values) are escaped here.
  // Form pages (through BeginFormPage).
  void BeginForm(std::string_view title, uint32_t picture, bool scroll_x, bool scroll,
                 uint64_t actions, int32_t arg, TNod* node);
  void BeginFormVScroll(std::string_view title, uint32_t picture, uint32_t picture_title_id,
                        uint64_t actions, int32_t arg, TNod* node);
  void BeginPlainForm(std::string_view title, TNod* node, bool scroll_x, bool scroll,
                      uint8_t body_colour, int32_t arg);
  // Fieldsets, caption boxes, divisions, focus.
  void BeginFieldset(std::string_view caption, uint32_t picture);
  void EndFieldset();
  void CloseTablesAndFieldset();
  void BeginCaptionBox(std::string_view caption, uint32_t picture);
  void NextCaptionBoxRow();
  void EndCaptionBox();
  void WriteDivOpen(std::string_view id, std::string_view onclick, std::string_view style,
                    std::string_view cls, std::string_view onmouseout,
                    std::string_view onmouseover);
  void SetFocusField(std::string_view name) { FocusId = std::string(name); }
  // Value rows (label row, value, end of row).
  void WriteItalicTextRow(std::string_view label, std::string_view text);
  void WriteNodValueRow(std::string_view label, int32_t size, std::string_view placeholder,
                        bool disabled, std::string_view autocomplete, std::string_view extra_css,
                        std::string_view unit, TNod* node, bool as_input, bool secret);
  void WriteNodValueRowId(uint32_t label_id, int32_t size, std::string_view autocomplete,
                          uint32_t placeholder_id, bool disabled, TNod* node, bool as_input,
                          bool secret);
  void WriteInputRow(std::string_view label, std::string_view name, bool password, int32_t size,
                     std::string_view value);
  void WriteNodCheckBoxRow(std::string_view label, bool enabled, TNod* node);
  void WriteChoiceRow(std::string_view label, std::string_view choice, TNod* node, int32_t width);
  void WriteNodRow(std::string_view label, TNod* node, bool explore_link);
  void WriteNodRowId(uint32_t label_id, TNod* node, bool explore_link);
  void WritePropRow(std::string_view label, int32_t n);
  void WritePropRowId(uint32_t label_id, int32_t n);
  void WriteNodValueAndLink(TNod* node, int32_t width);
  void WriteImageNote(uint32_t picture, std::string_view text);
  // Selects. A choice text is "value=caption|..." with "#" before the
  // selected value; entries with an empty value are skipped, the first empty
  // entry ends the list.
  void BeginSelect(int32_t size, int32_t width, bool disabled, std::string_view extra_css,
                   bool submit_on_change, std::string_view name);
  void WriteOptionColor(std::string_view value, std::string_view caption, std::string_view css,
                        bool colour_as_background, int colour, bool selected);
  void WriteOption(std::string_view value, std::string_view caption, std::string_view css,
                   bool selected);
  void EndSelect();
  void WriteChoiceSelect(std::string_view choice, int32_t width, std::string_view name);
  void WriteNodChoiceSelect(std::string_view choice, int32_t width, TNod* node);
  // The caller adds the options and EndSelect.
  void WriteNodComboInput(TNod* node, int32_t size);
  // Text areas.
  void WriteReadOnlyTextArea(int32_t cols, int32_t rows, std::string_view text);
  void WriteFieldTextArea(int32_t cols, int32_t rows, std::string_view overflow, bool editable,
                          std::string_view text, uint16_t b, uint16_t a, int32_t maximum);
  void WriteNodTextArea(int32_t cols, int32_t rows, std::string_view overflow, bool editable,
                        TNod* node, int32_t maximum);
  void WriteNodBlobTextArea(int32_t cols, int32_t rows, std::string_view overflow, bool editable,
                            TNod* node, int32_t maximum);
  // Inputs.
  void WriteNodInput(int32_t size, bool password, std::string_view placeholder, bool disabled,
                     std::string_view autocomplete, std::string_view extra_css, TNod* node);
  void WriteLabelledInput(int32_t size, bool password, std::string_view value,
                          std::string_view name, std::string_view text, bool read_only);
  void WriteBoolRadios(std::string_view name, std::string_view true_caption, bool value,
                       std::string_view false_caption);
  // An enabled box always posts its name: "1" ticked, "0" through its hidden
  // twin otherwise.
  void WriteCheckBox(std::string_view name, std::string_view caption, bool enabled, bool ticked);
  void WriteNodCheckBox(bool enabled, TNod* node);
  void WriteNodImageToggle(bool enabled, TNod* node, uint32_t picture);
  // kind_index 0 button, 1 submit, 2 reset, 3 submit.
  void WriteShadedSubmitInput(std::string_view name, std::string_view value, int32_t width,
                              int kind_index);
  // Pictures (built-in file ids).
  void WriteImgTag(std::string_view url, int32_t width, int32_t border, int32_t height);
  void WriteLibImage(uint32_t picture, std::string_view style = {});
  void WriteLibImageHintId(uint32_t picture, uint32_t title_id);
  void WriteLibImageHint(uint32_t picture, std::string_view title);
  void WriteImageUrl(std::string_view url);
  void WriteActionImage(std::string_view script, int n, std::string_view extra_css, bool size20,
                        bool enabled, std::string_view title, std::string_view url);
  void WriteActionLibImage(std::string_view script, int n, bool enabled, uint32_t title_id,
                           uint32_t picture);
  void WriteScriptImageInput(std::string_view script, int n, bool size20, bool enabled,
                             std::string_view title, std::string_view url);
  void WritePositionedActionImage(std::string_view script, int n, int32_t height, int32_t width,
                                  int32_t top, int32_t left, std::string_view title,
                                  std::string_view url);
  void WritePositionedActionLibImage(std::string_view script, int n, int32_t height,
                                     int32_t width, int32_t top, int32_t left, uint32_t title_id,
                                     uint32_t picture);
  void WriteDragNodLink(std::string_view id, uint32_t picture, std::string_view value,
                        std::string_view target, std::string_view extra, int32_t arg,
                        const TNod* node, uint32_t title_id);
  void WriteDragImage(uint32_t picture, std::string_view value);
  void WriteClickImage(uint32_t picture, std::string_view script, std::string_view title,
                       std::string_view question);
  void WriteConfirmSubmitImage(int n, uint32_t picture, std::string_view title,
                               std::string_view question);
  void WriteConfirmSubmitImageId(int n, uint32_t picture, uint32_t title_id,
                                 uint32_t question_id);
  // Buttons. Modes of submit buttons: 0 and 1 submit, 2 reset, 3 submit and
  // close the window, others only add the key.
  void WriteScriptButton(std::string_view script, std::string_view caption,
                         std::string_view question, int32_t width);
  void WriteScriptImageButton(std::string_view script, std::string_view caption,
                              std::string_view question, uint32_t picture, int32_t width);
  void WriteSubmitButtonStr(int n, std::string_view caption, std::string_view question,
                            int32_t width, int mode);
  void WriteSubmitImageButtonStr(int n, std::string_view caption, std::string_view question,
                                 uint32_t picture, int32_t width, int mode);
  void WriteSubmitButtonId(int n, uint32_t caption_id, int32_t width, int mode);
  void WriteSubmitButton(int n, uint32_t caption_id);
  void WriteFormButton(int n, std::string_view caption);
  void WriteFieldButton(uint16_t a, uint16_t b, int32_t width, int mode,
                        std::string_view caption);
  std::string WindowOpenScript(const TNod* node, int32_t arg, bool resizable, int32_t height,
                               int32_t width, std::string_view name,
                               std::string_view extra) const;
  void WriteWindowButton(const TNod* node, int32_t arg, int32_t button_width, int32_t height,
                         int32_t width, std::string_view caption, std::string_view name,
                         std::string_view extra);
  void WriteImageButton(int n, uint32_t picture, bool enabled, uint32_t title_id);
  void BeginButtonBar();
  void NewButtonBarRow();
  void EndButtonBar();

  // --- list-row cells (html_cells.cpp) ---
  // Free routines writing into the page they are handed: declared after
  // this class.

  // --- property rows (html_props.cpp) ---
  // Property N is the child PropertyNode(N) of PageNode. Label rows open
  // with BeginLabelRow and end with EndLabelRow; "needs N" rows write
  // nothing without property N.
  void WriteNodValue(TNod* node, bool edit, int32_t width);
  void WriteNodValueCell(TNod* node, bool edit, int32_t width);
  void WriteTextRow(std::string_view label, std::string_view text);
  void WriteTextRowId(uint32_t label_id, std::string_view text);
  void WritePropTextRow(std::string_view label, int32_t n);
  void WritePropTextRowId(uint32_t label_id, int32_t n);
  void WritePropInputRow(std::string_view label, int32_t n, int32_t width);
  void WritePropInputRowId(uint32_t label_id, int32_t n, int32_t width);
  void WritePropChoiceRow(std::string_view label, int32_t n, std::string_view choices,
                          int32_t width);
  void WritePropToggleRowId(uint32_t label_id, int32_t n, uint32_t picture, bool enabled);
  // Label id 0: no label cell, the row opens with "<tr><td>".
  void WritePropLinkedRowId(uint32_t label_id, int32_t n, int32_t width);
  // The path editor of the explorer (SetHtmlNodPathEditorWriter).
  void WritePathPropRowId(uint32_t label_id, int32_t n, int32_t width);
  // The explorer's node picker for property n with its chooser icon and
  // branch flags (SetHtmlNodPickerWriter); the plain value editor until the
  // explorer is installed.
  void WritePickerPropRowId(uint32_t label_id, int32_t n, uint32_t picture, uint32_t flags,
                            int32_t width);
  void WriteImageRow(std::string_view label, uint32_t picture);
  void WriteNodLinkRow(std::string_view label, const TNod* node, int32_t arg, uint32_t picture,
                       std::string_view extra);
  void WriteImageButtonRow(std::string_view label, int n, uint32_t picture, uint32_t title_id);
  void WriteButtonRow(std::string_view label, std::string_view caption, int32_t width, int n);
  void WriteTwoButtonRow(std::string_view label, int32_t width, int n1, std::string_view caption1,
                         int n2, std::string_view caption2);
  void WriteThreeButtonRow(std::string_view label, int32_t width, int n1,
                           std::string_view caption1, int n2, std::string_view caption2, int n3,
                           std::string_view caption3);
  void WriteFieldInputRowId(uint32_t label_id, uint16_t a, uint16_t b, std::string_view text,
                            bool edit, int32_t width);
  void WriteFieldCheckBoxRowId(uint32_t label_id, uint16_t a, uint16_t b, bool ticked,
                               bool enabled);
  void WriteRuleRow();
  void WriteSectionRow(std::string_view title);
  void WriteSectionRowId(uint32_t title_id);
  void WriteCaptionRow(std::string_view title);
  void WriteNodFrame(const TNod* node, int32_t arg, int32_t width, std::string_view title,
                     uint32_t picture);
  void WriteUploadForm(uint32_t label_id, const TNod* node, int32_t arg, std::string_view style,
                       int32_t max_width, bool standalone, int button1, uint32_t caption1_id,
                       int button2, uint32_t caption2_id);
  // Fields rows: several small fields behind one label; the last field ends
  // the row (EndFieldsRow).
  void BeginFieldsRow(std::string_view label, int valign);
  void BeginFieldsRowId(uint32_t label_id, int valign);
  void WritePropField(std::string_view label, int32_t n, bool edit, bool last);
  void WritePropFieldId(uint32_t label_id, int32_t n, bool edit, bool last);
  void WriteInfoField(uint32_t label_id, std::string_view text, bool last);
  void WriteImageField(uint32_t label_id, uint32_t picture, uint32_t title_id, uint32_t text_id,
                       bool last);
  void WriteScriptButtonField(std::string_view script, std::string_view caption,
                              std::string_view question, uint32_t picture, int32_t width,
                              bool last);
  void WriteSubmitButtonField(int n, std::string_view caption, std::string_view question,
                              uint32_t picture, int32_t width, int mode, bool last);
  void EndFieldsRow();
  // Whether the key was posted (button keys of image buttons match their
  // plain key; case ignored); the read position is kept.
  bool IsPosted(std::string_view key, std::string& value, size_t max = 255);
  bool IsFieldKeyPosted(uint16_t a, uint16_t b, std::string& value);

  // --- tables and rows (html_tables.cpp) ---
  // Current style: StyleCss (declarations) and StyleAttr (` style="..."`).
  void SetStyle(int size_px, int colour, bool bold, bool italic, bool alt_family);
  // Counted tables; EndTable writes nothing while none is open.
  void BeginTable(int colour, int32_t border, int32_t width, std::string_view extra_css);
  void BeginPlainTable(int colour, std::string_view style);
  void BeginFullHeightTable(int colour, int32_t border, bool fixed_layout,
                            std::string_view extra_css);
  void EndFullHeightTable();
  void EndTable();
  void BeginFormTable(int32_t first_width, int colour);
  void BeginFullHeightFormTable(int32_t first_width, int colour);
  void BeginWideFormTable();
  struct TGridColumn {
    int16_t Width = 0;
    uint8_t Align = 0;
    uint32_t HeaderId = 0;
  };
  void BeginGridTable(const TGridColumn* columns, int count, bool full_height, int table_colour,
                      int header_colour, int header_text_colour);
  void BeginTextGridTable(int count, std::string_view widths, std::string_view headers);
  void BeginRow(int32_t height, int colour);
  void WriteEmptyCell();
  void WriteTextCell(std::string_view text, bool plain);
  void WriteAlignedTextCell(std::string_view text, int align, bool wrap);
  void WriteLabelCell(std::string_view label, bool bold, bool italic);
  void WriteHeaderCell(std::string_view text);
  void WriteHeaderCellId(uint32_t text_id);
  void WriteImageCell(uint32_t picture, uint32_t title_id, int align);
  void WriteImageTextCell(uint32_t picture, uint32_t title_id, std::string_view text);
  // Open <img> tags, left open for attributes; CloseTag writes ">".
  void BeginImageTag(uint32_t picture);
  void BeginImageTagURL(std::string_view url);
  void CloseTag();
  // Grey tool cells at the start of list lines.
  void WriteToolLinkCell(const TNod* node, int32_t arg, std::string_view extra_css,
                         uint32_t picture, uint32_t title_id, std::string_view extra);
  void WriteToolImageLinkCell(const TNod* node, int32_t arg, std::string_view title,
                              uint32_t picture, std::string_view extra);
  void WriteToolBlankLinkCell(const TNod* node, int32_t arg, std::string_view text,
                              std::string_view extra);
  void WritePopupLinkCell(const TNod* node, int32_t arg, int align, std::string_view extra,
                          std::string_view text, std::string_view window, uint32_t picture,
                          uint32_t title_id, int32_t width, int32_t height, bool scrollbars,
                          bool resizable);
  void WriteToolScriptCell(uint32_t picture, std::string_view title, std::string_view script,
                           std::string_view question);
  void WriteToolActionCell(std::string_view script, int n, bool enabled, std::string_view title,
                           std::string_view picture_url);
  void WriteToolActionCellId(std::string_view script, int n, bool enabled, uint32_t title_id,
                             uint32_t picture);
  void WriteDeleteCell(const TNod* node);
  // Posts KILL=<full path> with the session token to the list page.
  void WriteKillCell(const TNod* node, const TNod* list_node, int32_t arg);
  void BeginIconPanel(uint32_t picture);
  void EndIconPanel();
  void BeginTitledFrame(uint32_t title_id, uint32_t picture);
  void EndTitledFrame();
  void BeginTitleBand(std::string_view text, std::string_view picture_url);
  void EndTitleBand();

  // --- links, pop-ups, paging (html_links.cpp) ---
  // One link at a time: BeginLink while LinkOpen writes nothing.
  void BeginLink(std::string_view url, std::string_view target, std::string_view title,
                 bool underline, std::string_view extra_css);
  void EndLink();
  void WriteLink(std::string_view url, std::string_view text, std::string_view target,
                 uint32_t picture, uint32_t title_id, bool underline, int colour);
  void WriteImageLink(std::string_view url, std::string_view title, std::string_view target,
                      uint32_t picture);
  void WriteNodLink(const TNod* node, int32_t arg, std::string_view extra, std::string_view text,
                    std::string_view target, uint32_t picture, uint32_t title_id);
  void WritePopupLink(std::string_view url, std::string_view text, std::string_view window,
                      uint32_t picture, uint32_t title_id, int hover_colour, int32_t width,
                      int32_t height, bool scrollbars, bool resizable);
  void WriteNodPopupLink(const TNod* node, int32_t arg, std::string_view extra,
                         std::string_view text, std::string_view window, uint32_t picture,
                         uint32_t title_id, int32_t width, int32_t height, bool scrollbars,
                         bool resizable);
  void WriteWindowLink(std::string_view url, std::string_view text, uint32_t picture,
                       int hover_colour, int32_t width, int32_t height, bool scroll,
                       bool resizable);
  void WriteNodWindowLink(const TNod* node, int32_t arg, std::string_view extra,
                          std::string_view text, uint32_t picture, int32_t width, int32_t height,
                          bool scroll, bool resizable);
  // Paging: the query parameter "PAGE" carries the page shown (0..65535).
  void SetupPaging(int32_t count, int32_t size);
  bool ItemOnPage();
  bool WritePager();
  bool WritePagerRow();
  static int32_t RowsForHeight(int32_t height, int32_t row_height);
  void WriteAutoRefreshToggle(std::string_view variable, uint16_t period, int n);
  std::string StyleToCSS(const struct TWebStyleRec& style, bool alternate) const;
  void WriteStyleAttr(const struct TWebStyleRec& style, bool alternate);

  // --- pop-up field editors (html_editors.cpp) ---
  // An input and an icon (or the input's focus) that opens a pop-up of a
  // page script which writes the value into the input. position: 0 top,
  // 1 middle, 2 bottom (where the pop-up opens beside its icon).
  void WriteSecondsInput(std::string_view name, std::string_view value);
  // The seconds rows (label rows and a fields-row field); property N of
  // PageNode, named by its path. The row shows the editor whatever CanEdit
  // says (posted values are checked where they are applied); the field
  // shows the text without CanEdit.
  void WritePropSecondsRowId(uint32_t label_id, int32_t n);
  void WriteSecondsRow(uint32_t label_id, std::string_view name, std::string_view value);
  void WritePropSecondsField(uint32_t label_id, int32_t n, bool last);
  // A colour field of a fields row (begin_row: it opens the row); as_text:
  // the property holds "#RRGGBB" text, else a 32-bit colour.
  void WriteColorPicker(int32_t n, std::string_view label, bool begin_row, bool last,
                        int position, bool as_text);
  void WriteColorPickerId(int32_t n, uint32_t label_id, bool begin_row, bool last, int position,
                          bool as_text);
  // Input and icon cells for the node of that id below PageNode.
  void WriteColorPickerCells(int32_t node_id, int position);
  // F(x) = A.x + B: inputs of A and B, hidden X ("x|x|x|x"), calculator icon.
  void WriteCoefficientsRow(int32_t a, int32_t b, int32_t x, int mode, int position);
  // A date input (kernel seconds) with the calendar on focus.
  void WriteDateInput(std::string_view name, int32_t time, bool empty_when_0, bool with_time);

  // --- tab bars and slide panels (html_tabs.cpp) ---
  // A tab bar counts as a table (TableDepth) and a tab bar (TabBarDepth);
  // the page end closes one still open. Tabs link to node-arg; the tab of
  // the page's own Arg is drawn active.
  void BeginTabBar();
  void WriteTab(std::string_view caption, const TNod* node, int32_t arg, uint32_t picture,
                std::string_view extra);
  void WriteTabId(uint32_t caption_id, const TNod* node, int32_t arg, uint32_t picture,
                  std::string_view extra);
  void WriteTabLink(std::string_view caption, std::string_view url, bool active,
                    uint32_t picture, std::string_view extra);
  void EndTabBar();
  void EndTabBarToForm(int32_t first_width);
  // Slide panels: sections whose headers open and close in the browser (GUI
  // script). Not counted: the caller ends what it began.
  void BeginSlidePanel(int32_t width, int32_t height, int32_t border);
  void BeginSlide(uint32_t title_id, uint32_t picture, bool scrolling, int colour, bool open);
  // The same with a title text (escaped here).
  void BeginSlideText(std::string_view title, uint32_t picture, bool scrolling, int colour,
                      bool open);
  void EndSlide();
  void WriteFrameSlide(uint32_t title_id, uint32_t picture, std::string_view url, bool open);
  void EndSlidePanel();

  // --- fields (data model; all reset per request by the driver) ---
  int32_t IdCounter = 0;
  TNod* PageNode = nullptr;
  TNod* FormNode = nullptr;
  bool NoHeader = false;
  std::string StyleAttr;  // 127
  std::string StyleCss;   // 127
  std::string FromHeader;  // 127
  uint16_t RefreshSecs = 0;
  uint8_t ScreenKind = 3;
  bool SmallScreen = false;
  bool TScreen = false;
  bool SScreen = false;
  bool NoMenu = false;
  bool CanEdit = false;
  bool PostValid = false;
  std::unique_ptr<TBuffer> TitleButtons;
  bool ViewButtons = false;
  bool Popup = false;
  bool ParamToggle = false;
  TNod* KillConfNode = nullptr;
  bool CloseOnSubmit = false;
  std::string CloseTarget;
  bool HasCloseTarget = false;
  bool ButtonBarOpen = false;
  bool HasCloseURL = false;
  std::string CloseURL;
  std::unique_ptr<TBuffer> Head;
  // The request's URL query, kept URL-encoded: pairs name=value separated by
  // '&' (see html_request.cpp).
  std::string QueryText;
  uint8_t PageLanguage = 0;
  uint8_t SavedLanguage = 0;
  std::string ContextList;
  bool Compact = false;
  uint16_t WindowWidth = 0;
  uint16_t WindowHeight = 0;
  uint64_t TitleActions = 0;
  uint64_t EnabledActions = 0;
  std::string FocusId;
  bool FormTitleBar = false;
  bool PageStarted = false;
  bool RawAnswer = false;
  bool FormOpen = false;
  bool LinkOpen = false;
  uint8_t FieldsetDepth = 0;
  uint8_t TableDepth = 0;
  uint8_t TabBarDepth = 0;
  uint16_t FieldCodeA = 0;
  uint16_t FieldCodeB = 0;
  bool LabelsRight = false;
  bool NeedMoveUpDown = false;
  uint8_t PageCommand = 0;
  uint16_t CurrentPage = 0;
  uint16_t LastPage = 0;
  uint16_t ItemCount = 0;
  uint16_t PageSize = 0;
  uint16_t ItemCounter = 0;
  uint16_t FirstItem = 0;
  uint16_t LastItem = 0;
  uint32_t SessionId = 0;
  TNod* User = nullptr;
  bool SessionActive = false;
  uint8_t UserLevel = 0;
  bool UserExpert = false;
  uint8_t BodyColor = 0;
  uint8_t ContentCode = 4;
  uint8_t EncodingCode = 0;
  uint8_t CharsetCode = 0;
  std::string DownloadName;
  TNod* ServedRoot = nullptr;
  void* Net = nullptr;
  std::string RequestPath;
  int32_t Arg = 0;
  uint16_t HostPort = 80;
  std::string HostHeader;
  // The request's cookies as the browser sent them (the "Cookie" header
  // lines, joined by "; "), and the values of the answer's "Set-Cookie"
  // lines (the session key of a log-in, web/server/session_key.h). A page
  // reset keeps them: they belong to the exchange, not to the page.
  std::string CookieHeader;
  // The request's Content-Type (63 characters).
  std::string ContentTypeHeader;
  std::vector<std::string> SetCookies;
  uint32_t Features = 0;
  uint8_t NextInputWidth = 0;
  int32_t Expires = 0;
  int32_t LastModified = 0;
  std::string BackRef;
  std::string Action12Script;
  std::string Action10Script;
  std::string Action8Script;
  TEndpoints Endpoints;
  int16_t StatusOverride = 0;
  bool CorsAnswer = false;
  uint8_t Method = kHttpNone;
  // First of the controls made during the page (THTMLControl); owned.
  TObjQueue* Controls = nullptr;
  // Made by a page on its own (refresh, keep-alive ping): no user activity.
  bool AutoRequest = false;
};

template <class T>
T* THTMLBuffer::FindControl() const {
  for (TObjQueue* e = Controls; e != nullptr; e = e->Next())
    if (T* c = dynamic_cast<T*>(e)) return c;
  return nullptr;
}

// --- form controls (html_forms.cpp): the link editor ---
// The editor of an alias or link belongs to the explorer (a higher layer),
// which installs it at start; without it nothing is written.
using THtmlLinkEditorWriter = void (*)(THTMLBuffer& page, TNod* node, bool link_mode);
void SetHtmlLinkEditorWriter(THtmlLinkEditorWriter writer);
void HtmlLinkEditor(THTMLBuffer& page, TNod* node, bool link_mode);

// --- list-row cells (html_cells.cpp) ---
// Free routines writing into the page they are handed; nil nodes and
// missing properties write nothing.
// Leading cells of a node's row in a list.
void HtmlNodRowCells(THTMLBuffer& page, uint16_t a, uint16_t b, TNod* row, bool link_to_list,
                     std::string_view target, int32_t link_arg, int32_t tool_arg, int32_t down_arg,
                     int32_t up_arg, TNod* list, std::string_view name);
void HtmlMoveUpDownCell(THTMLBuffer& page, TNod* row, TNod* list, int32_t up_arg, int32_t down_arg);
void HtmlDragNodCells(THTMLBuffer& page, uint16_t a, uint16_t b, const TNod* node,
                      uint32_t text_id);
void HtmlDropTargetRow(THTMLBuffer& page, const TNod* node, int32_t arg,
                       std::string_view param_name);
// A drop row whose dropped text is appended to url (which ends with its
// query key, "NOD=" say) and sent as a POST carrying the session's token:
// a plain link would be refused as a change.
void HtmlDropPostRow(THTMLBuffer& page, std::string_view url, int colspan);
void HtmlItemButton(THTMLBuffer& page, const TNod* item, const TNod* target, int32_t arg,
                    uint32_t title_id, uint32_t picture);
void AddMoveUpDownScript();
// Absolutely positioned elements (px); N is a property number of PageNode,
// its element id "VID_" + N.
void HtmlPositionedLibImage(THTMLBuffer& page, int32_t left, int32_t top, int32_t width,
                            std::string_view title, uint32_t picture, int32_t height);
void HtmlPositionedLibImageId(THTMLBuffer& page, int32_t left, int32_t top, int32_t width,
                              uint32_t title_id, uint32_t picture, int32_t height);
// The extra attributes are trusted markup.
void HtmlPositionedLibImageAttrs(THTMLBuffer& page, int32_t left, int32_t top, uint32_t picture,
                                 std::string_view extra_attrs, uint32_t title_id);
void HtmlPositionedLabel(THTMLBuffer& page, int32_t left, int32_t top, std::string_view text,
                         int32_t font_size, bool italic);
void HtmlPositionedLabelId(THTMLBuffer& page, int32_t left, int32_t top, uint32_t text_id,
                           int32_t font_size, bool italic);
void HtmlPositionedPropInput(THTMLBuffer& page, int32_t left, int32_t top, int32_t n, int32_t size);
// The property's value as an 8-bit number; 255 without property N.
uint8_t HtmlPositionedPropSelect(THTMLBuffer& page, int32_t left, int32_t top, int32_t n,
                                 bool submit_on_change);
// position: 0 top, 1 middle, 2 bottom.
void HtmlPositionedFunctionPicker(THTMLBuffer& page, int32_t left, int32_t top, int32_t n,
                                  int position, bool flag, int32_t p, int32_t q);
// Pages that replace the buffer's contents.
void WriteDeleteConfirmPage(THTMLBuffer& page, TNod* node);
void WriteLowResourcesPage(THTMLBuffer& page);
// Pictures that ask before they act.
void HtmlConfirmImageButton(THTMLBuffer& page, int n, uint32_t picture, std::string_view question,
                            uint32_t title_id);
void WriteValConfImage(THTMLBuffer& page, int32_t value, const TNod* node, int32_t arg,
                       uint32_t title_id, uint32_t question_id, uint32_t picture);
void WriteParamImage(THTMLBuffer& page, std::string_view name, std::string_view value,
                     const TNod* node, uint32_t title_id, uint32_t question_id, uint32_t picture,
                     int32_t arg);
void HtmlFieldSubmitInput(THTMLBuffer& page, uint16_t a, uint16_t b, uint32_t caption_id,
                          int32_t width);
// Value lists.
void WriteSplitModeSelect(THTMLBuffer& page, TNod* node, int current, bool editable);
// Choice text of the formats whose bit is set in the mask (bit n = format n).
std::string DateFormatChoiceList(int current, uint32_t mask);

// --- colours, web styles, skin pictures (html_links.cpp, html_tables.cpp) ---

// A web style: text and box attributes turned into CSS by StyleToCSS.
// Colours are 0xRRGGBB, -1 when not set.
struct TWebStyleRec {
  int32_t TextColor = -1;
  int32_t BackColor = -1;
  int32_t FrameColor = -1;
  int32_t ShadowColor = -1;
  std::string FontName;  // 31
  int16_t FontSize = 0;  // points
  uint8_t FontStyle = 0;  // 1 bold, 2 italic, 3 both
  uint8_t AlignV = 0;     // 1 top .. 8 text-bottom
  uint8_t AlignH = 0;     // 1 left .. 4 justify
  uint8_t Opacity = 0;    // transparency in percent
  uint8_t FKindAlarm = 0;
  uint8_t FKindFault = 0;
  uint8_t FKindSyncro = 0;
  // Grids: 0 the standard design (header and footer cells on the skin's
  // picture), 1 without the picture.
  uint8_t Design = 0;
};

// The default for an empty text or "."; -1 for "---"; else six hex digits
// after an optional "#" (anything else gives the default).
int32_t ColorFromText(std::string_view text, int32_t fallback);
// "---" for a negative colour, else "#RRGGBB".
std::string ColorToText(int32_t colour);
// "color:#RRGGBB;" or "background-color:#RRGGBB;"; empty for -1.
std::string ColorToCSS(int32_t colour, bool background);

// The editor of a path property, written by the explorer folder's layer
// (text input and explorer icon); nothing until it is installed.
using THtmlNodPathEditorWriter = void (*)(THTMLBuffer& page, TNod* node, int32_t width);
void SetHtmlNodPathEditorWriter(THtmlNodPathEditorWriter writer);
// The node picker of a property (input, chooser icon picture opening the
// explorer on the branches of flags, prompt as the chooser's title), by
// the same layer.
using THtmlNodPickerWriter = void (*)(THTMLBuffer& page, TNod* node, uint32_t picture,
                                      uint32_t flags, int32_t width, std::string_view prompt);
void SetHtmlNodPickerWriter(THtmlNodPickerWriter writer);

// The URL of skin property n of the active skin (a picture); empty while
// no GUI look (TGuiLook) is registered.
std::string SkinPictureURL(const THTMLBuffer& page, int n);

// The raw URL query as the page buffer keeps it: escapes kept, every byte
// that is not a query character, a valid escape, '&', '=' or '+' written
// "%XX"; cut at 255.
std::string NormalizeQueryText(std::string_view raw);

// The HTTP server's record of the request being served; nil outside one.
// Page writers take their buffer as an argument instead (see the top).
THTMLBuffer* CurrentPageBuffer();
void SetCurrentPageBuffer(THTMLBuffer* page);

// The eight page-script slots (0 script block, 1 onLoad, 2 onUnLoad,
// 3 onBlur, 4 onDragStart, 5 onMouseOver, 6 onMouseOut, 7 OnSubmit); a slot's
// buffer is made on first use and emptied per page.
inline constexpr int kScriptSlotCount = 8;
TBuffer* ScriptSlot(int slot);
TBuffer& ScriptSlotForWrite(int slot);
void ClearScriptSlots();
