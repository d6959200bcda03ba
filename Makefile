# The two set-up commands of the README: `make run` and `make test`; `make package` builds the
# Debian packages into the build folder.
BUILD ?= build
JOBS  ?= $(shell nproc)
MOVEXA_HOME ?= $(HOME)/.local/share/Movexa
# The demo keeps its simulated lines out of the everyday data folder.
DEMO_HOME ?= $(HOME)/.local/share/Movexa-demo
DEMO ?=
# PROGRAM=reports starts the reports viewer instead of the dispatcher.
PROGRAM ?= dispatcher
ARGS ?=

.PHONY: deps configure build run test demo package clean

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOVEXA_WERROR=ON >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
ifeq ($(PROGRAM),reports)
	@scripts/run-reports.sh $(BUILD) "$(if $(filter 1,$(DEMO)),$(DEMO_HOME),$(MOVEXA_HOME))" $(ARGS)
else ifeq ($(DEMO),1)
	@$(BUILD)/tools/demo/movexa-demo --home "$(DEMO_HOME)" $(ARGS)
else
	@scripts/run-dispatcher.sh $(BUILD) "$(MOVEXA_HOME)" $(ARGS)
endif

demo: build
	@$(BUILD)/tools/demo/movexa-demo --home "$(DEMO_HOME)" $(ARGS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

package: build
	@rm -f $(BUILD)/*.deb
	@cd $(BUILD) && cpack -G DEB
	@ls -1 $(BUILD)/*.deb

clean:
	rm -rf $(BUILD)
