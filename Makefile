# Two entry points: `make run` builds and starts Quorlinth; `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps build run test sanitize bench resources clean

deps:
	@bash tools/setup-deps.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/quorlinth

test: build
	cd $(BUILD) && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j $(JOBS)

# The tests that need no window, built once more with AddressSanitizer and UBSan.
sanitize: deps
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DQUORLINTH_SANITIZE=ON -DQUORLINTH_BENCH=OFF
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure -j $(JOBS) -L 'unit|integration'

# The Windows resource script compiled with MinGW's windres and read back.
resources: deps
	bash tools/check-resources.sh

bench: build
	bash bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) build-sanitize
