# make run   - installs what is missing, builds, starts the source run on port 8090
# make check - checks the format, builds and runs the unit and HTTP tests, installing nothing (the quick loop)
# make test  - the same set-up with the test tools, then every test; the stages run side by side
# make soak  - make test N times (N=3) on a fresh clone beside a CPU load, every run's logs kept
# make bench - loopback load test against this server and nginx (bench/run.sh)
# make fuzz  - every libFuzzer target for FUZZ_SECONDS (default 60), FUZZ_PARALLEL at once (at most 5)
# make windows - the Windows programs and installer in dist/ (cross-built); make test-windows runs them under wine
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PORT ?= 8090
FUZZ_SECONDS ?= 60
FUZZ_PARALLEL ?= 1
# Every test stage keeps its whole output in test-logs/STAGE/ and, when it
# fails, ends with what failed and the last lines (scripts/test-stage).
STAGE = bash scripts/test-stage
# The compile jobs of one build. make test empties it, so that every build of
# its stages draws from make's one pool of JOBS jobs instead.
BUILD_J ?= -j $(JOBS)

.PHONY: all deps deps-test build configure run check test test-stages test-ctest test-unit test-asan test-werror test-fuzz test-launcher test-service test-e2e test-bench fuzz bench bench-slow bench-storm bench-office bench-scale install clean windows test-windows soak

all: build

# What building needs; deps-test adds what the tests need.
deps:
	bash scripts/install-deps build

deps-test:
	bash scripts/install-deps test

build: deps configure
	+cmake --build build $(BUILD_J)

configure:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

# The quick loop: what the unit and HTTP tests need, built and run; no
# package is installed (make deps does that once).
check: configure
	bash scripts/check-format
	cmake --build build -j $(JOBS) --target unit_tests http_tests ladlewheel
	cd build && ctest --output-on-failure -j $(JOBS) -L '^(unit|http)$$'

test-unit: configure
	cmake --build build -j $(JOBS) --target unit_tests
	cd build && ctest --output-on-failure -j $(JOBS) -L '^unit$$'

run: build
	./build/ladlewheel $(PORT)

# Every stage at once, each test stage's output printed whole when it ends
# (the builds print line by line); the builds share JOBS compile jobs (the
# Windows libraries and the fuzz targets build with their own JOBS).
test: deps-test
	+$(MAKE) --no-print-directory --output-sync=target -j $(JOBS) BUILD_J= test-stages

test-stages: test-ctest test-asan test-werror test-fuzz test-launcher test-service test-e2e test-bench test-windows

# The unit, HTTP and attack tests of the plain build.
test-ctest: build
	$(STAGE) ctest ctest --test-dir build --output-on-failure -j $(JOBS)

# The unit and HTTP tests again under AddressSanitizer and UBSan.
test-asan:
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DLW_SANITIZE=ON >/dev/null
	+cmake --build build-asan $(BUILD_J) --target unit_tests http_tests ladlewheel
	ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  $(STAGE) asan ctest --test-dir build-asan --output-on-failure -j $(JOBS)

# Configure and build only, with -Wall -Wextra -Wshadow -Wconversion as errors.
test-werror: deps
	cmake -S . -B build-werror -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLW_WERROR=ON >/dev/null
	+cmake --build build-werror $(BUILD_J)

# Every fuzz target replays its committed corpus (the bombs included) and
# fuzzes on for a few seconds.
test-fuzz: deps-test
	JOBS=$(JOBS) $(STAGE) fuzz fuzz/run.sh 4 2

fuzz: deps-test
	JOBS=$(JOBS) bash fuzz/run.sh $(FUZZ_SECONDS) $(FUZZ_PARALLEL)

test-launcher: build
	$(STAGE) launcher tests/launcher/run.sh

# The Debian package: lintian, dpkg -S owning every file it places (installed
# and removed in a copy of the system), the unit verified and hardened, the
# packaged server run as the unit runs it and under its restrictions.
test-service: build
	$(STAGE) service tests/service/run.sh

test-e2e: build
	$(STAGE) e2e tests/e2e/run.sh

# The benchmark's own checks, with a tiny run of every row and instrument.
test-bench: build
	$(STAGE) bench python3 bench/selftest.py

# The benchmark table (settings: DURATION ROUNDS CONNECTIONS ROWS BASE PIN_SERVER PIN_WRK ...,
# see bench/bench.py), then the office instrument (PHONES SECONDS_EACH PIN_SERVER PIN_LOAD, see
# bench/office.py), then the growth rows (BASE_BIN ROUNDS SCALE_ROWS PIN_SERVER PIN_LOAD, see
# bench/scale.py); bench-slow, bench-storm, bench-office and bench-scale run one instrument alone.
bench: build
	bash bench/run.sh
	bash bench/run.sh office
	bash bench/run.sh scale

# CPU per request as history and lists grow, beside BASE_BIN (an earlier
# build's server) and the floor programs (bench/scale.py --help).
bench-scale: build
	bash bench/run.sh scale

bench-slow: build
	bash bench/run.sh slow

bench-storm: build
	bash bench/run.sh storm

bench-office: build
	bash bench/run.sh office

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
	$(STAGE) windows tests/windows/run.sh

# make test N times (default 3) on a fresh clone of the checked-in commit,
# each run beside a CPU load of its own; every run's logs kept (scripts/soak).
soak:
	bash scripts/soak $(or $(N),3)

clean:
	rm -rf build build-asan build-fuzz build-werror
