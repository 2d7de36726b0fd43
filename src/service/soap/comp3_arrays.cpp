// The serializer of ArrayOfArrayString. The library's own array writer names no xsi:type on
// arrays; the service expects softlist and each inner array as
//   <softlist xsi:type="SOAP-ENC:Array" SOAP-ENC:arrayType="xsd:string[][N]">
//     <item xsi:type="SOAP-ENC:Array" SOAP-ENC:arrayType="xsd:string[4]"><item>..</item>...</item>
// Nothing is marked for multi-reference, so no element carries id or href.
#include <cstdio>

#include "soapH.h"

namespace {

int BeginArray(struct soap* soap, const char* tag, const char* itemType, int count) {
  char arrayType[48];
  std::snprintf(arrayType, sizeof arrayType, "%s[%d]", itemType, count);
  if (soap_element(soap, tag, -1, "SOAP-ENC:Array") || soap_attribute(soap, "SOAP-ENC:arrayType", arrayType) ||
      soap_element_start_end_out(soap, nullptr))
    return soap->error;
  return SOAP_OK;
}

int OutText(struct soap* soap, const char* text) {
  if (soap_element_begin_out(soap, "item", -1, nullptr) || soap_string_out(soap, text ? text : "", 0))
    return soap->error;
  return soap_element_end_out(soap, "item");
}

}  // namespace

SOAP_FMAC1 void SOAP_FMAC2 soap_default_ArrayOfArrayString(struct soap* soap, struct SoftListArray* a) {
  soap_default_SoftListArray(soap, a);
}

SOAP_FMAC1 void SOAP_FMAC2 soap_serialize_ArrayOfArrayString(struct soap*, const struct SoftListArray*) {}

SOAP_FMAC3 int SOAP_FMAC4 soap_out_ArrayOfArrayString(struct soap* soap, const char* tag, int, const struct SoftListArray* a,
                                                      const char*) {
  const int rows = a->__ptr ? a->__size : 0;
  if (BeginArray(soap, tag, "xsd:string[]", rows)) return soap->error;
  for (int i = 0; i < rows; ++i) {
    const ArrayOfstring& row = a->__ptr[i];
    const int texts = row.__ptr ? row.__size : 0;
    if (BeginArray(soap, "item", "xsd:string", texts)) return soap->error;
    for (int j = 0; j < texts; ++j)
      if (OutText(soap, row.__ptr[j])) return soap->error;
    if (soap_element_end_out(soap, "item")) return soap->error;
  }
  return soap_element_end_out(soap, tag);
}

// Reading (the reference service) is the library's own array reader: any item names, sparse
// positions and offsets.
SOAP_FMAC3 struct SoftListArray* SOAP_FMAC4 soap_in_ArrayOfArrayString(struct soap* soap, const char* tag,
                                                                        struct SoftListArray* a, const char* type) {
  return soap_in_SoftListArray(soap, tag, a, type);
}
