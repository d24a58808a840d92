# make run   - installs what is missing, builds, starts the source run on port 8090
# make test  - the same set-up, then every test (plain build, sanitizer build, strict-warnings build)
# make bench - loopback load test against this server and nginx (bench/run.sh)
# make fuzz  - every libFuzzer target for FUZZ_SECONDS (default 60), FUZZ_PARALLEL at once (at most 5)
# make windows - the Windows programs and installer in dist/ (cross-built); make test-windows runs them under wine
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PORT ?= 8090
FUZZ_SECONDS ?= 60
FUZZ_PARALLEL ?= 1

.PHONY: all deps build run test test-unit test-asan test-werror test-fuzz test-launcher test-service test-e2e test-bench fuzz bench bench-slow bench-storm install clean windows test-windows

all: build

deps:
	bash scripts/install-deps

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build build -j $(JOBS)

run: build
	./build/ladlewheel $(PORT)

test: build
	cd build && ctest --output-on-failure -j $(JOBS)
	$(MAKE) test-asan
	$(MAKE) test-werror
	$(MAKE) test-fuzz
	$(MAKE) test-launcher
	$(MAKE) test-service
	$(MAKE) test-e2e
	$(MAKE) test-bench
	$(MAKE) test-windows

# The unit and HTTP tests again under AddressSanitizer and UBSan.
test-asan:
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DLW_SANITIZE=ON >/dev/null
	cmake --build build-asan -j $(JOBS) --target unit_tests http_tests ladlewheel
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp ctest --output-on-failure -j $(JOBS)

# Configure and build only, with -Wall -Wextra -Wshadow -Wconversion as errors.
test-werror: deps
	cmake -S . -B build-werror -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLW_WERROR=ON >/dev/null
	cmake --build build-werror -j $(JOBS)

# Every fuzz target replays its committed corpus (the bombs included) and
# fuzzes on for a few seconds.
test-fuzz: deps
	JOBS=$(JOBS) bash fuzz/run.sh 4 2

fuzz: deps
	JOBS=$(JOBS) bash fuzz/run.sh $(FUZZ_SECONDS) $(FUZZ_PARALLEL)

test-launcher:
	@if [ -x tests/launcher/run.sh ]; then tests/launcher/run.sh; fi

# The Debian package's systemd service: the unit verified, the packaged
# server run with the unit's command line and environment.
test-service: build
	tests/service/run.sh

test-e2e:
	@if [ -x tests/e2e/run.sh ]; then tests/e2e/run.sh; fi

# The benchmark's own checks, with a tiny run of every row and instrument.
test-bench:
	python3 bench/selftest.py

# The benchmark table (settings: DURATION ROUNDS CONNECTIONS ROWS BASE PIN_SERVER PIN_WRK ...,
# see bench/bench.py); bench-slow and bench-storm are the slow-client and reconnect instruments.
bench: build
	bash bench/run.sh

bench-slow: build
	bash bench/run.sh slow

bench-storm: build
	bash bench/run.sh storm

install: build
	cmake --install build --prefix $(or $(PREFIX),$(CURDIR)/build/package)

# The Windows programs and their installer, cross-built here: dist/windows/
# and dist/Ladlewheel-Setup.exe. The libraries are built once from Debian's
# source packages into build-win/prefix and reused.
windows:
	JOBS=$(JOBS) bash scripts/windows/build

# The Windows programs under wine: unit tests, Hangul paths, slow requests,
# the browser tests, the launcher window and the installer.
test-windows: windows
	tests/windows/run.sh

clean:
	rm -rf build build-asan build-fuzz build-werror
