# The two set-up commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS  ?= $(shell nproc)
MOVEXA_HOME ?= $(HOME)/.local/share/Movexa
ARGS ?=

.PHONY: deps configure build run test demo clean

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOVEXA_WERROR=ON >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run-dispatcher.sh $(BUILD) "$(MOVEXA_HOME)" $(ARGS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

clean:
	rm -rf $(BUILD)
