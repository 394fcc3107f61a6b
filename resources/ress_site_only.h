// Resource classes that work only below a site of their protocol (the
// address ranges of a Modbus or IEC site): the add panel does not offer
// them at the top of the resource folder, the site's own "add a range"
// button makes them where they belong. Each protocol layer names its own
// classes at registration.
#pragma once

class TNodClass;

void RegisterRessSiteOnlyClass(const TNodClass& cls);
bool RessClassIsSiteOnly(const TNodClass& cls);
