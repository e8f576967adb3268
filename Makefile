# Thin entry points; the work lives in scripts/ and CMake.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
SETTINGS ?= $(CURDIR)/config/sandbox.json
RELEASE_DIR ?= build-release

.PHONY: setup build demo check bench release package clean

setup:
	@scripts/setup.sh

build: setup
	@scripts/build.sh "$(BUILD_DIR)" "$(SETTINGS)" $(JOBS)

demo: build
	@scripts/demo.sh "$(BUILD_DIR)"

check: build
	@scripts/check.sh "$(BUILD_DIR)"

bench: build
	@scripts/bench.sh "$(BUILD_DIR)"

# The shop build: no test hooks, stripped, checked for hook strings.
release: setup
	@scripts/release.sh "$(RELEASE_DIR)" "$(SETTINGS)" $(JOBS)

# The Debian package of the shop build: $(RELEASE_DIR)/norvek-desktop_<version>_<arch>.deb.
package: setup
	@scripts/package.sh "$(RELEASE_DIR)" "$(SETTINGS)" $(JOBS)

clean:
	rm -rf "$(BUILD_DIR)"
