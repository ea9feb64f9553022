# make run    installs what is missing, builds, and starts Tolvane
# make test   installs what is missing, builds, and runs every test
# make build  only builds (build/tolvane)
BUILD   ?= build
TYPE    ?= RelWithDebInfo
NODE    ?= node

.PHONY: run test build deps bench-deps configure bench clean

deps:
	@tools/install-deps.sh

bench-deps:
	@tools/install-deps.sh bench

configure:
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(TYPE)

build: configure
	@cmake --build $(BUILD)

run: deps build
	@tools/run.sh $(BUILD)/tolvane

test: deps build
	cd $(BUILD) && ctest --output-on-failure
	$(NODE) tests/page/run.mjs $(BUILD)/tolvane
	@if [ -x tests/app/run.sh ]; then tests/app/run.sh $(BUILD)/tolvane; fi

bench: bench-deps build
	bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD)
