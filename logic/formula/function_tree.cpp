/*
 * Builds the list of built-in functions that an editor page offers, and writes the browser script
 * that puts the chosen one into the text area. The functions come in table order, pass the context
 * set's filter and go under a folder for their family. Each item's key holds the full text to
 * insert, and the page script later reads that key from the clicked item.
 */
#include "logic/formula/function_tree.h"

#include <string>

#include "kernel/lib/dictionary.h"
#include "logic/formula/function_table.h"
#include "tree/core/node.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

void FillFunctionTree(THTMLTree& tree, uint8_t context_set) {
  TTreeItem* folder = nullptr;
  uint32_t family = 0;
  for (const TEvalFunction& fn : EvalFunctionTable()) {
    if ((context_set & EvalContextBit(fn.Context)) == 0) continue;
    // The family is compared only with that of the last listed function, so the allowed entries of
    // a family must stand together in the table, or its caption would appear on two folders.
    if (folder == nullptr || fn.Family != family) {
      family = fn.Family;
      folder = tree.AddItem(nullptr, GetLangText(family), {}, kIconFolder, false, false, {}, 0);
      if (folder == nullptr) return;
    }
    std::string text(fn.Name);
    if (!fn.Signature.empty()) text += "(" + std::string(fn.Signature) + ")";
    if (tree.AddItem(folder, text, {}, kIconNode, false, false, text, 0) == nullptr) return;
  }
  tree.SortItems(nullptr, false);
}

void AddTreeInsertScript(THTMLBuffer& page, std::string_view tree_name, std::string_view frame,
                         std::string_view field_id) {
  // The tree script marks the chosen item; the item is found from the
  // clicked cell, so a click on a folder (no key) inserts nothing.
  page.AddScriptBlockLine(
      "function WTreeInsertOn(tree,frame,field){"
      "var tb=document.getElementById(\"Menu\"+tree);if(!tb)return;"
      "tb.addEventListener(\"click\",function(e){"
      "var t=window.WTrees&&WTrees[tree],td=e.target.closest?e.target.closest(\"td\"):null;"
      "if(!t||!td)return;var it=null;"
      "for(var i=0;i<t.items.length;i++)if(t.items[i].td===td){it=t.items[i];break;}"
      "if(!it||!it.key||it.kids.length)return;"
      "var w=frame?(parent.frames[frame]||null):window;if(!w)return;"
      "var a=w.document.getElementById(field);if(!a||a.readOnly)return;"
      "var k=it.key.replace(/\\r\\n?/g,\"\\n\"),s=a.selectionStart,n=a.selectionEnd;"
      "if(typeof s!==\"number\"){s=n=a.value.length;}"
      "a.value=a.value.slice(0,s)+k+a.value.slice(n);"
      "a.selectionStart=a.selectionEnd=s+k.length;a.focus();});}");
  // The names become string literals inside the script, so they are escaped: Struct<1> arrives as
  // Struct\x3C1\x3E.
  page.AddOnLoadLine("WTreeInsertOn(\"" + JSEscape(tree_name, false) + "\",\"" +
                     JSEscape(frame, false) + "\",\"" + JSEscape(field_id, false) + "\");");
}
