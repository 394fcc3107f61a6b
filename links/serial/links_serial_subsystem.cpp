/*
 * Publishes the serial and modem node classes to the class registry as one subsystem that names
 * links_core and links_tcpip as its needs. The descriptor at the end holds a plain callback, which
 * forwards to the public registration function.
 */
#include "links/serial/links_serial_subsystem.h"

#include "links/serial/auto_conf.h"
#include "links/serial/hayes.h"
#include "links/serial/net_com.h"
#include "links/serial/net_modem.h"
#include "links/serial/ppp_protocol.h"
#include "tree/core/class_registry.h"

namespace {

constexpr std::string_view kNeeds[] = {"links_core", "links_tcpip"};

void Register() { RegisterLinksSerialClasses(); }

}  // namespace

void RegisterLinksSerialClasses() {
  RegisterNodClass(TNodNetCom::StaticClass());
  RegisterNodClass(TNodNetModemLS::StaticClass());
  RegisterNodClass(TNodNetDORLELWan::StaticClass());
  RegisterNodClass(TNodConnexionCOM::StaticClass());
  RegisterNodClass(TNodNetU::StaticClass());
  RegisterNodClass(TNodNetModemEmbedded::StaticClass());
  RegisterNodClass(TNodNetModemGSM::StaticClass());
  RegisterNodClass(TNodProtocolHayes::StaticClass());
  RegisterNodClass(TNodProtocolAutoConf::StaticClass());
  RegisterNodClass(TNodProtocolPPP::StaticClass());
  RegisterNodClass(TNodConnexionTCPNetU::StaticClass());
}

// Initialised at compile time, so code that runs during static initialisation elsewhere can
// already read it.
constinit const TSubsystem kLinksSerialSubsystem{"links_serial", kNeeds, &Register};
