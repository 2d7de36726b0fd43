# Each fuzz target runs for this many seconds as a test of the Linux build.
velquist_fuzz_run(fuzz_json 20)
