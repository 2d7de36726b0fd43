# The service catalogue: announcement, download and reading of "WebUpdate.xml".
velquist_library(velquist_catalogue SOURCES catalogue.cpp catalogue_reader.cpp
                 DEPS velquist_service_address velquist_service velquist_outside velquist_xml velquist_pipeline velquist_platform)

if(NOT VELQUIST_FUZZ_ONLY)
  velquist_test(catalogue_test SOURCES catalogue_test.cpp catalogue_reader_test.cpp
                DEPS velquist_catalogue velquist_platform_fake velquist_platform_native)
endif()
