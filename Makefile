# make run    installs what is missing, builds, and starts Tolvane
# make test   installs what is missing, builds, and runs every test
# make build  only builds (build/tolvane)
# make install PREFIX=/usr/local   installs the program, its desktop entry, icons and AppStream metadata
# make package                     makes the Debian package build/tolvane_<version>_amd64.deb
BUILD   ?= build
TYPE    ?= RelWithDebInfo
NODE    ?= node
PREFIX  ?= /usr/local

.PHONY: run test test-threads build deps bench-deps configure bench clean install package

deps:
	@tools/install-deps.sh

bench-deps:
	@tools/install-deps.sh bench

configure:
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(TYPE)

build: configure
	@test -d node_modules || { echo "make build: the page's npm packages are missing; run make deps first." >&2; exit 1; }
	@cmake --build $(BUILD)

run: deps build
	@tools/run.sh $(BUILD)/tolvane

test: deps build
	cd $(BUILD) && ctest --output-on-failure
	@$(MAKE) --no-print-directory test-threads
	$(NODE) --test tests/page/logic/*.test.mjs
	$(NODE) tests/page/run.mjs $(BUILD)/tolvane
	@if [ -x tests/app/run.sh ]; then tests/app/run.sh $(BUILD)/tolvane; fi
	tests/package/run.sh $(BUILD)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

package: deps build
	cd $(BUILD) && cpack -G DEB

# The shell tests once more, built with ThreadSanitizer in a folder of their own (only the test binary).
# The recognizer's tests are left out there: its threads are GStreamer's and GLib's, whose locks the
# sanitizer cannot see in libraries not built with it, so it reports every hand-off as a race.
test-threads:
	@test -f $(BUILD)-threads/build.ninja || cmake -S . -B $(BUILD)-threads -G Ninja -DCMAKE_BUILD_TYPE=$(TYPE) -DTOLVANE_TEST_SANITIZERS=thread >/dev/null
	@cmake --build $(BUILD)-threads --target shell_tests
	TSAN_OPTIONS=suppressions=$(CURDIR)/tests/shell/thread-sanitizer.supp setarch $$(uname -m) -R $(BUILD)-threads/shell_tests --gtest_brief=1 --gtest_filter=-Recognizer.*

bench: bench-deps build
	bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD)-threads
