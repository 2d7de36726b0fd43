# pugixml, the XML DOM of the system, as the target pugixml::pugixml on every build.
# Linux links Debian's library; the Windows build compiles Debian's source package of the same
# version. pugixml never loads external entities or DTDs; nothing here changes that.
if(TARGET pugixml::pugixml)
  return()
endif()

if(CMAKE_CROSSCOMPILING)
  include(DebianSource)
  velquist_debian_source(pugixml libpugixml-dev _pugixml_src)
  add_library(velquist_pugixml STATIC ${_pugixml_src}/src/pugixml.cpp)
  target_include_directories(velquist_pugixml SYSTEM PUBLIC ${_pugixml_src}/src)
  set_target_properties(velquist_pugixml PROPERTIES POSITION_INDEPENDENT_CODE ON)
  add_library(pugixml::pugixml ALIAS velquist_pugixml)
else()
  find_package(pugixml REQUIRED CONFIG)
endif()
