// The library's default namespace table; every exchange installs its own (comp3_client.cpp,
// the reference service) with the service's real namespace.
#include "soapH.h"
#include "Multual.nsmap"
