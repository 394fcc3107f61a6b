/*
 * Builds and destroys the page object, appends escaped text to it, and holds two process-wide
 * records: the current page and the script slots. Both escaping writers alternate between copying
 * a plain run and handling the one byte that ended it. Slots live outside the page object, so
 * their text stays until ClearScriptSlots runs.
 */
#include "web/toolkit/html_buffer.h"

#include <array>

#include "kernel/lib/dictionary.h"
#include "web/toolkit/html_text.h"

namespace {

THTMLBuffer* g_current_page = nullptr;
std::array<std::unique_ptr<TBuffer>, kScriptSlotCount> g_script_slots;

}  // namespace

THTMLBuffer::THTMLBuffer() : TBuffer(kRequestBufferSize, kRequestBufferSize) {
  PageLanguage = CurrentLanguage();
  SavedLanguage = PageLanguage;
  Head = std::make_unique<TBuffer>(4096, 4096);
}

THTMLBuffer::~THTMLBuffer() {
  FreeControls();
  // Another page may be registered by now; its record must survive this destructor.
  if (g_current_page == this) g_current_page = nullptr;
}

std::unique_ptr<TBuffer> THTMLBuffer::NewBuffer(uint32_t min_capacity, uint32_t granule) const {
  // Pieces cut out of a request (header, pairs) are plain byte buffers.
  return std::make_unique<TBuffer>(min_capacity, granule);
}

void THTMLBuffer::WriteText(std::string_view text) {
  // Runs of bytes that stay as they are go in at once.
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = HtmlPlainRunEnd(text, at);
    if (end > at) AppendBytes(text.data() + at, uint32_t(end - at));
    // Must precede the escape, since text[end] would lie past the view.
    if (end == text.size()) break;
    AppendStr(HtmlEscapeChar(uint8_t(text[end])));
    at = end + 1;
  }
}

void THTMLBuffer::WriteAttrValue(std::string_view value) {
  size_t at = 0;
  while (at < value.size()) {
    const size_t end = HtmlAttrPlainRunEnd(value, at);
    if (end > at) AppendBytes(value.data() + at, uint32_t(end - at));
    if (end == value.size()) break;
    const std::string_view entity = HtmlAttrEscapeChar(uint8_t(value[end]));
    // A byte without an entity is copied from 32 up; lower ones are dropped.
    if (!entity.empty()) AppendStr(entity);
    else if (uint8_t(value[end]) >= 32) AppendBytes(value.data() + end, 1);
    at = end + 1;
  }
}

THTMLBuffer* CurrentPageBuffer() { return g_current_page; }
void SetCurrentPageBuffer(THTMLBuffer* page) { g_current_page = page; }

TBuffer* ScriptSlot(int slot) {
  if (slot < 0 || slot >= kScriptSlotCount) return nullptr;
  return g_script_slots[size_t(slot)].get();
}

TBuffer& ScriptSlotForWrite(int slot) {
  // Slot 9 writes into slot 0, whereas ScriptSlot(9) gives null.
  if (slot < 0 || slot >= kScriptSlotCount) slot = 0;
  auto& b = g_script_slots[size_t(slot)];
  if (!b) b = std::make_unique<TBuffer>(256, 256);
  return *b;
}

void ClearScriptSlots() {
  // Buffers are emptied, not freed, so pointers from ScriptSlot stay valid.
  for (auto& b : g_script_slots)
    if (b) b->Clear();
}
