/*
 * Makes the scripted resources known to the program: one call passes the static classes of seven
 * resource types to the node class registry, then registers the text printer's protocol. A further
 * resource class needs its own RegisterNodClass line here.
 */
#include "logic/scripted/scripted_registry.h"

#include "logic/scripted/diy_resource.h"
#include "logic/scripted/journal_printer.h"
#include "logic/scripted/pop3_resource.h"
#include "logic/scripted/script_driver_resource.h"
#include "logic/scripted/script_vca_resource.h"
#include "logic/scripted/sms_resource.h"
#include "logic/scripted/text_printer_driver.h"
#include "tree/core/class_registry.h"

void RegisterLogicScriptedClasses() {
  RegisterNodClass(TNodRessDIY::StaticClass());
  RegisterNodClass(TNodRessScript::StaticClass());
  RegisterNodClass(TNodRessScriptVCA::StaticClass());
  RegisterNodClass(TNodRessScriptDriver::StaticClass());
  RegisterNodClass(TNodRessScriptPOP3::StaticClass());
  RegisterNodClass(TNodRessScriptSMS::StaticClass());
  RegisterNodClass(TNodRessPrintJrnl::StaticClass());
  RegisterTextPrinterProtocol();
}
