# The rule file's offer and download, loaded into matching's rule set.
velquist_library(velquist_rule_download SOURCES rule_download.cpp
                 DEPS velquist_service_address velquist_matching velquist_pipeline velquist_platform)

if(NOT VELQUIST_FUZZ_ONLY)
  velquist_test(rule_download_test SOURCES rule_download_test.cpp
                DEPS velquist_rule_download velquist_settings velquist_platform_fake velquist_platform_native)
endif()
