# The two commands of the project: `make test` and `make run`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CTEST_FLAGS = --output-on-failure -j $(JOBS)

.PHONY: test run bootstrap linux linux-asan linux-tsan windows test-linux test-asan test-tsan test-windows clean

test: bootstrap
	$(MAKE) test-linux
	$(MAKE) test-asan
	$(MAKE) test-tsan
	$(MAKE) test-windows

bootstrap:
	bash scripts/bootstrap.sh

build/%/CMakeCache.txt:
	cmake --preset $*

linux: build/linux/CMakeCache.txt
	cmake --build --preset linux -j $(JOBS)

linux-asan: build/linux-asan/CMakeCache.txt
	cmake --build --preset linux-asan -j $(JOBS)

# Only the threaded tests' targets (the build preset names them).
linux-tsan: build/linux-tsan/CMakeCache.txt
	cmake --build --preset linux-tsan -j $(JOBS)

windows: build/windows/CMakeCache.txt
	cmake --build --preset windows -j $(JOBS)

test-linux: linux
	ctest --preset linux $(CTEST_FLAGS)

test-asan: linux-asan
	ctest --preset linux-asan $(CTEST_FLAGS)

test-tsan: linux-tsan
	ctest --preset linux-tsan $(CTEST_FLAGS)

test-windows: windows
	ctest --preset windows $(CTEST_FLAGS)

run: bootstrap linux
	bash scripts/demo.sh

clean:
	rm -rf build
