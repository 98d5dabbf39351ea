# Two entry points: `make run` builds and starts Quorlinth; `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps build run test sanitize release bench resources package check-package fuzz format format-check clean

deps:
	@bash tools/setup-deps.sh

# Warnings are errors in every build made here.
build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORLINTH_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/quorlinth

test: build
	cd $(BUILD) && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j $(JOBS)

# The tests that need no window, built once more with AddressSanitizer and UBSan.
sanitize: deps
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DQUORLINTH_SANITIZE=ON -DQUORLINTH_BENCH=OFF \
	  -DQUORLINTH_WERROR=ON
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure -j $(JOBS) -L 'unit|integration'

# The optimised build type, tests and benchmarks included: -O3 brings warnings of its own.
release: deps
	cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DQUORLINTH_WERROR=ON
	cmake --build build-release -j $(JOBS)

# The Windows resource script compiled with MinGW's windres and read back.
resources: deps
	bash tools/check-resources.sh

# The Debian package, build-package/quorlinth_<version>_<arch>.deb: Debian's build flags with
# every hardening option, installed under /usr, no tests (tools/make-deb.sh).
DEB_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
package: deps
	cmake -S . -B build-package -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_BUILD_TYPE=None -DQUORLINTH_WERROR=ON \
	  -DQUORLINTH_TESTS=OFF -DQUORLINTH_BENCH=OFF \
	  -DCMAKE_CXX_FLAGS="$$($(DEB_FLAGS) CXXFLAGS) $$($(DEB_FLAGS) CPPFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)" -DCMAKE_MODULE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)"
	cmake --build build-package --target deb -j $(JOBS)

# The package checked by Debian's tools, installed, started under Xvfb and purged again
# (installs system-wide: root or sudo).
check-package:
	JOBS=$(JOBS) bash tools/check-package.sh

# The doors that read page and server bytes, fuzzed with libFuzzer under ASan and UBSan for
# FUZZ_SECONDS each, FUZZ_JOBS at once; any finding fails. Needs Clang 16, which only this
# target installs.
FUZZ_SECONDS ?= 30
FUZZ_JOBS ?= $(JOBS)
fuzz:
	@bash tools/setup-deps.sh --fuzz
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++-16 -DQUORLINTH_FUZZ=ON -DQUORLINTH_TESTS=OFF -DQUORLINTH_BENCH=OFF \
	  -DQUORLINTH_WERROR=ON
	cmake --build build-fuzz -j $(JOBS) --target fuzzers
	bash fuzz/run.sh build-fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS)

# The C++ sources held to .clang-format by Debian's clang-format 14, which only these two
# targets install: `format-check` fails naming each line that differs, `format` rewrites them.
FORMAT_SOURCES = find src tests fuzz bench tools -name '*.cpp' -o -name '*.h'
format-check:
	@bash tools/setup-deps.sh --format
	$(FORMAT_SOURCES) | xargs clang-format-14 --dry-run --Werror

format:
	@bash tools/setup-deps.sh --format
	$(FORMAT_SOURCES) | xargs clang-format-14 -i

bench: build
	JOBS=$(JOBS) bash bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD)-startup build-sanitize build-release build-package build-fuzz
