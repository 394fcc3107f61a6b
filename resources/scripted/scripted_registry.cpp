/*
 * Enters the node classes of the scripted resources in the class registry and then registers the
 * text printer protocol through that protocol's own function. One call does it all in a fixed
 * sequence, and nothing is kept here between calls.
 */
#include "resources/scripted/scripted_registry.h"

#include "resources/scripted/diy_resource.h"
#include "resources/scripted/journal_printer.h"
#include "resources/scripted/pop3_resource.h"
#include "resources/scripted/script_driver_resource.h"
#include "resources/scripted/script_vca_resource.h"
#include "resources/scripted/sms_resource.h"
#include "resources/scripted/text_printer_driver.h"
#include "tree/core/class_registry.h"

void RegisterResourcesScriptedClasses() {
  RegisterNodClass(TNodRessDIY::StaticClass());
  RegisterNodClass(TNodRessScript::StaticClass());
  RegisterNodClass(TNodRessScriptVCA::StaticClass());
  RegisterNodClass(TNodRessScriptDriver::StaticClass());
  RegisterNodClass(TNodRessScriptPOP3::StaticClass());
  RegisterNodClass(TNodRessScriptSMS::StaticClass());
  RegisterNodClass(TNodRessPrintJrnl::StaticClass());
  RegisterTextPrinterProtocol();
}
