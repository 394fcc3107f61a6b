#include "meters/enocean/enocean_address.h"

#include "meters/enocean/enocean_decode.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessIEEnOceanAdd, TNodPropIEAddress)

void TNodRessIEEnOceanAdd::Describe(TNodDescriptor& d) { NodDescribe(d, kVtString, 0); }

std::string TNodRessIEEnOceanAdd::AddressText() const { return EnOceanAddressText(id_); }

void TNodRessIEEnOceanAdd::SetAddressText(std::string_view text) { id_ = EnOceanAddressFromText(text); }
