# Two entry points: `make run` builds and starts Quorlinth; `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps build run test sanitize release bench resources clean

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

bench: build
	JOBS=$(JOBS) bash bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD)-startup build-sanitize build-release
