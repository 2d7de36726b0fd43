# The commands of the project: `make test`, `make run` and `make package`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CTEST_FLAGS = --output-on-failure -j $(JOBS)

.PHONY: test run package bootstrap linux linux-asan linux-tsan windows test-linux test-asan test-tsan test-windows clean

test: bootstrap
	$(MAKE) test-linux
	$(MAKE) test-asan
	$(MAKE) test-tsan
	$(MAKE) test-windows

bootstrap:
	@bash scripts/bootstrap.sh

build/%/CMakeCache.txt:
	cmake --preset $*

linux: build/linux/CMakeCache.txt
	cmake --build --preset linux -j $(JOBS)

linux-asan: build/linux-asan/CMakeCache.txt
	cmake --build --preset linux-asan -j $(JOBS)

# Only the threaded tests' targets (the build preset names them). Configured again each time, so a
# target added to the preset is known to an older build tree.
linux-tsan: build/linux-tsan/CMakeCache.txt
	cmake --preset linux-tsan > /dev/null
	cmake --build --preset linux-tsan -j $(JOBS)

# The Windows end-to-end test runs the Linux build's reference service beside velquist.exe.
windows: build/windows/CMakeCache.txt
	cmake --preset windows -DVELQUIST_LINUX_BUILD=$(CURDIR)/build/linux >/dev/null
	cmake --build --preset windows -j $(JOBS)

test-linux: linux
	ctest --preset linux $(CTEST_FLAGS)

test-asan: linux-asan
	ctest --preset linux-asan $(CTEST_FLAGS)

test-tsan: linux-tsan
	ctest --preset linux-tsan $(CTEST_FLAGS)

test-windows: windows
	ctest --preset windows $(CTEST_FLAGS)

# The build's log goes to a file, the demo to the terminal. KEEP=1 keeps the update service
# running after the demo, until Enter, so the results page it names can be opened.
run: bootstrap
	@mkdir -p build
	@echo "Building the Linux build (the log: build/make-run.log) ..."
	@$(MAKE) --no-print-directory linux >build/make-run.log 2>&1 || \
	  { tail -n 25 build/make-run.log; echo "The build failed; its whole log is build/make-run.log."; exit 1; }
	@bash scripts/demo.sh $(if $(KEEP),--keep)

# The Windows setup program and the Debian packages, into build/packages/.
package: bootstrap build/linux/CMakeCache.txt build/windows/CMakeCache.txt
	cmake --build --preset linux --target package_deb -j $(JOBS)
	cmake --build --preset windows --target package_installer -j $(JOBS)
	mkdir -p build/packages
	rm -f build/packages/velquist_*.deb build/packages/velquist-service_*.deb build/packages/velquist-*-setup.exe
	cp build/linux/packages/velquist_*.deb build/linux/packages/velquist-service_*.deb \
	   build/windows/packages/velquist-*-setup.exe build/packages/
	@ls -l build/packages

clean:
	rm -rf build
