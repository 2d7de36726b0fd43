# The customisation sync: pull, poll, push and the poller thread.
velquist_library(velquist_customisation SOURCES customisation.cpp customisation_poller.cpp
                 DEPS velquist_service_address velquist_service velquist_settings velquist_outside velquist_pipeline
                      velquist_platform)

if(NOT VELQUIST_FUZZ_ONLY)
  velquist_test(customisation_test SOURCES customisation_test.cpp customisation_poller_test.cpp
                DEPS velquist_customisation velquist_platform_fake velquist_platform_native velquist_test_support)
endif()
