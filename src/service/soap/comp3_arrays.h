// The request arrays of the comp3 operation as C++ sees them. The SOAP code generator is told
// about ArrayOfArrayString as a type with its own serializer (comp3_arrays.cpp), so both arrays
// go on the wire as SOAP-encoded arrays that name their type.
#pragma once

// One matched program: four texts.
struct ArrayOfstring {
  char** __ptr;
  int __size;
};

// The softlist parameter: one ArrayOfstring per matched program.
struct SoftListArray {
  ArrayOfstring* __ptr;
  int __size;
};
