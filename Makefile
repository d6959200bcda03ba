# The two set-up commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS  ?= $(shell nproc)
MOVEXA_HOME ?= $(HOME)/.local/share/Movexa
# The demo keeps its simulated lines out of the everyday data folder.
DEMO_HOME ?= $(HOME)/.local/share/Movexa-demo
DEMO ?=
# PROGRAM=reports starts the reports viewer instead of the dispatcher.
PROGRAM ?= dispatcher
ARGS ?=

.PHONY: deps configure build run test demo clean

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

clean:
	rm -rf $(BUILD)
