// TSerialEndpointOwner: a node that gives the serial networks below it their
// port instead of a host device (a field-bus module's serial port carries
// the bytes inside its module's frames).
//
// A COM or modem network asks its parent when it opens its line: an owner
// hands back an endpoint, the network polls it as it polls a local port and
// never learns where the bytes go. Line settings stay the owner's business
// (it reads them from the network when it needs them).
//
// Main thread only.
#pragma once

#include <memory>

#include "kernel/host/serial.h"

class TNod;
class TNodNet;

class TSerialEndpointOwner {
 public:
  virtual ~TSerialEndpointOwner() = default;
  // A new endpoint for net, already open; nil when none can be given now.
  virtual std::unique_ptr<TSerial> CreateEndpoint(TNodNet& net, TSerial::TDataArrived on_data) = 0;
};

// The endpoint owner above node (its parent), nil when the parent is none.
TSerialEndpointOwner* SerialEndpointOwnerOf(const TNod* node);
