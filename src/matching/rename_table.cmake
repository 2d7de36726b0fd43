# The rename table, a library of its own until it joins the matching library.
velquist_library(velquist_rename_table SOURCES rename_table.cpp
                 DEPS velquist_base velquist_xml velquist_platform)

if(NOT VELQUIST_FUZZ_ONLY)
  include(Resources)
  velquist_test(rename_table_test SOURCES rename_table_test.cpp
                DEPS velquist_rename_table velquist_platform_fake velquist_platform_native)
  # The shipped default table, found where the program finds it.
  velquist_copy_resources(rename_table_test data)
endif()
