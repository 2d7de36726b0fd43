// The update service's SOAP interface, the input of the SOAP code generator (soapcpp2), which
// turns it into the client and server code at build time. RPC style, SOAP 1.1 encoding.
// The namespace, endpoint and action below are placeholders: every exchange sets the real ones
// from the service's base address (Comp3Namespaces, InvokeComp3).

//gsoap ns1 service name: Multual
//gsoap ns1 service style: rpc
//gsoap ns1 service encoding: encoded
//gsoap ns1 service namespace: http://localhost/Multual/
//gsoap ns1 service location: http://localhost/server.php
//gsoap ns1 service method-action: comp3 "http://localhost/Multual/NewOperation"
//gsoap ns1 service method-action: comp2 "http://localhost/Multual/NewOperation"
//gsoap ns1 service method-action: comp "http://localhost/Multual/NewOperation"

#include "service/soap/comp3_arrays.h"

// One matched program's four texts: the item type of ArrayOfArrayString.
volatile struct ArrayOfstring {
  char** __ptr;
  int __size;
};

// Written and read by comp3_arrays.cpp: arrays of "xsd:string[]" items, each an array of
// "xsd:string" items; both carry xsi:type="SOAP-ENC:Array" and their arrayType.
extern typedef volatile struct SoftListArray {
  struct ArrayOfstring* __ptr;
  int __size;
} ArrayOfArrayString;

// The answer: a SOAP-encoded array of strings, read whatever its items are named.
struct ArrayOfString {
  char** __ptr;
  int __size;
  int __offset;
};

int ns1__comp3(ArrayOfArrayString softlist, char* code, struct ArrayOfString* comp3Response);
int ns1__comp2(ArrayOfArrayString softlist, char* code, struct ArrayOfString* comp2Response);
int ns1__comp(ArrayOfArrayString softlist, char* code, struct ArrayOfString* compResponse);
