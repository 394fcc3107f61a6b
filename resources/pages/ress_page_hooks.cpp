/*
 * Keeps one pointer for each interface that higher layers provide to the resource pages. Each
 * starts null, a later Set call replaces the earlier pointer, and setting null withdraws it.
 * Nothing here deletes an object, so it must live as long as it is registered.
 */
#include "resources/pages/ress_page_hooks.h"

namespace {

TRessExchangePages* g_exchange = nullptr;
TRessSpritePages* g_sprites = nullptr;
TRessUnitTags* g_units = nullptr;
TRessFolderPages* g_folder = nullptr;
TRessCurveGraphs* g_graphs = nullptr;

}  // namespace

void SetRessExchangePages(TRessExchangePages* pages) { g_exchange = pages; }
TRessExchangePages* RessExchangePages() { return g_exchange; }
void SetRessSpritePages(TRessSpritePages* pages) { g_sprites = pages; }
TRessSpritePages* RessSpritePages() { return g_sprites; }
void SetRessUnitTags(TRessUnitTags* tags) { g_units = tags; }
TRessUnitTags* RessUnitTags() { return g_units; }
void SetRessFolderPages(TRessFolderPages* pages) { g_folder = pages; }
TRessFolderPages* RessFolderPages() { return g_folder; }
void SetRessCurveGraphs(TRessCurveGraphs* graphs) { g_graphs = graphs; }
TRessCurveGraphs* RessCurveGraphs() { return g_graphs; }
