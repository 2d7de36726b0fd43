# How long the Linux build's tests run each fuzz target, in seconds.
velquist_fuzz_run(fuzz_registry_file 20)
velquist_fuzz_run(fuzz_pe_file 20)
velquist_fuzz_run(fuzz_shell_link 20)
