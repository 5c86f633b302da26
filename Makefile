# The two everyday commands: `make run` starts Bifold, `make test` runs every test.
# Both install what is missing first and build in the debug preset.

PRESET ?= debug

.PHONY: run test deps build asan-test format release tidy

deps:
	@scripts/install-deps

build: deps
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build --preset $(PRESET)

run: build
	@build/$(PRESET)/src/BifoldApp/bifold

test: build
	@ctest --preset $(PRESET)

asan-test:
	@$(MAKE) --no-print-directory test PRESET=asan

release:
	@$(MAKE) --no-print-directory build PRESET=release

# clang-tidy over the sources under src/, tests/ and bench/; fails on any warning.
tidy: build
	@scripts/tidy build/$(PRESET)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format-19 -i
