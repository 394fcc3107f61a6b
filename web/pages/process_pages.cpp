/*
 * Hands the process node's page over to the GUI node, which writes into the same buffer; with no
 * GUI node, the buffer is left untouched.
 */
#include "web/pages/process_pages.h"

#include "tree/system/process_node.h"
#include "web/gui/gui_node.h"
#include "web/pages/folder_link_pages.h"
#include "web/pages/page_registry.h"
#include "web/toolkit/html_buffer.h"

void WriteProcessPage(TNod& node, THTMLBuffer& page) {
  (void)node;
  if (TNodGUI* gui = GUINode()) gui->HtmlPage(page);
}

void RegisterProcessPages() {
  RegisterNodePage(TNodProcess::StaticClass(), &WriteProcessPage);
  // The process node's link chooser ("LINK").
  RegisterFolderLinkPages();
}
