# The comp3 SOAP client (and the reference service's server side): code generated from
# soap/comp3.h by soapcpp2 at build time, the gSOAP runtime, and the service query on top.
find_program(VELQUIST_SOAPCPP2 soapcpp2 REQUIRED)

# The gSOAP runtime: Debian's libgsoap++ on Linux; on Windows compiled from Debian's source
# package of the same version. Every file that includes stdsoap2.h sees the same definitions.
if(NOT TARGET velquist_gsoap)
  if(CMAKE_CROSSCOMPILING)
    include(DebianSource)
    velquist_debian_source(gsoap libgsoap-dev _gsoap_src)
    add_library(velquist_gsoap STATIC ${_gsoap_src}/gsoap/stdsoap2.cpp)
    target_include_directories(velquist_gsoap SYSTEM PUBLIC ${_gsoap_src}/gsoap)
    target_link_libraries(velquist_gsoap PUBLIC ws2_32)
  else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(GSOAPXX REQUIRED IMPORTED_TARGET gsoap++)
    add_library(velquist_gsoap INTERFACE)
    target_link_libraries(velquist_gsoap INTERFACE PkgConfig::GSOAPXX)
  endif()
endif()

set(_soap_gen ${CMAKE_CURRENT_BINARY_DIR}/soap_gen)
set(_soap_outputs ${_soap_gen}/soapC.cpp ${_soap_gen}/soapClient.cpp ${_soap_gen}/soapServer.cpp
                  ${_soap_gen}/soapH.h ${_soap_gen}/soapStub.h ${_soap_gen}/Multual.nsmap)
add_custom_command(
  OUTPUT ${_soap_outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_soap_gen}
  # -1 SOAP 1.1, -L no sample libraries, -x no sample messages, -w no WSDL/schema files.
  COMMAND ${VELQUIST_SOAPCPP2} -1 -L -x -w -d ${_soap_gen} ${CMAKE_CURRENT_SOURCE_DIR}/soap/comp3.h > /dev/null
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/soap/comp3.h ${CMAKE_CURRENT_SOURCE_DIR}/soap/comp3_arrays.h
  COMMENT "Generating the comp3 SOAP code"
  VERBATIM)

# Generated code and the serializers it calls; the generated files get no warning flags.
add_library(velquist_soap_wire STATIC ${_soap_gen}/soapC.cpp ${_soap_gen}/soapClient.cpp
            soap/comp3_arrays.cpp soap/comp3_namespaces.cpp)
target_include_directories(velquist_soap_wire SYSTEM PUBLIC ${_soap_gen})
target_include_directories(velquist_soap_wire PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(velquist_soap_wire PUBLIC velquist_gsoap)
if(VELQUIST_FUZZ_ONLY)
  # The fuzz targets follow their way through the generated readers too.
  target_compile_options(velquist_soap_wire PRIVATE ${_velquist_sanitize_flags})
endif()

# The service's base address and time-outs, shared by every endpoint's client.
velquist_library(velquist_service_address SOURCES service_address.cpp)

velquist_library(velquist_soap SOURCES soap/comp3_client.cpp service_query.cpp
                 DEPS velquist_service_address velquist_service velquist_platform velquist_pipeline
                 PRIVATE_DEPS velquist_soap_wire)

if(NOT WIN32)
  # The server side, for the reference service (tools/update-service).
  add_library(velquist_soap_server STATIC ${_soap_gen}/soapServer.cpp)
  target_link_libraries(velquist_soap_server PUBLIC velquist_soap_wire)
endif()

if(NOT VELQUIST_FUZZ_ONLY)
  velquist_test(soap_test SOURCES service_query_test.cpp soap/comp3_client_test.cpp
                ${CMAKE_SOURCE_DIR}/tests/support/loopback_server.cpp
                DEPS velquist_soap velquist_platform_fake velquist_platform_native pugixml::pugixml)
endif()
