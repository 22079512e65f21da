# Plovik: `make run` builds and starts the app, `make test` builds and runs every test.
BUILD ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: all deps web build run test clean

all: build

deps:
	@scripts/deps

web: deps
	cd web && npm run build

build: web
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/plovik

test: build
	scripts/test

clean:
	rm -rf $(BUILD) web/dist
