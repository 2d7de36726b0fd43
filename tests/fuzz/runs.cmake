# Each fuzz target runs for this many seconds as a test of the Linux build.
velquist_fuzz_run(fuzz_json 20)
velquist_fuzz_run(fuzz_registry_file 20)
velquist_fuzz_run(fuzz_pe_file 20)
velquist_fuzz_run(fuzz_shell_link 20)
