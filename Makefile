# Entry points. Each target sets up what is missing first, so a fresh Debian 12 machine needs nothing else.
BUILD ?= build
JOBS ?= $(shell nproc)
# BUILD_TYPE=RelWithDebInfo configures the build with full debug information (the default,
# Release, has none); it reconfigures an existing build folder.
BUILD_TYPE ?=
# Prints a command's elapsed minutes as "-- NAME: M min" (CI logs and scripts/ci-budget read them).
timed = start=$$(date +%s); $(2); rc=$$?; echo "-- $(1): $$(awk -v s=$$(($$(date +%s) - start)) 'BEGIN { printf "%.1f", s / 60 }') min"; exit $$rc
# The compiler cache serves every clone on the machine (CI's fresh clone too): paths under the
# clone's parent folder are hashed relative to the build folder, and the build folder itself is
# left out of the hash.
export CCACHE_BASEDIR ?= $(abspath $(CURDIR)/..)
export CCACHE_NOHASHDIR ?= 1

.PHONY: setup configure build run test test-native test-web test-e2e bench clean

setup:
	@$(call timed,setup,bash scripts/setup)

configure: setup
	@if [ ! -f $(BUILD)/build.ninja ] || [ -n "$(BUILD_TYPE)" ]; then \
	  cmake -S . -B $(BUILD) -G Ninja $(if $(BUILD_TYPE),-DCMAKE_BUILD_TYPE=$(BUILD_TYPE)); fi

build: configure
	@$(call timed,main build,cmake --build $(BUILD) -j $(JOBS))

run: build
	@bash scripts/run $(BUILD)/bin/proselane

test: build
	@bash scripts/test $(BUILD)

test-native: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-web: setup
	@cd web && npx vitest run

test-e2e: build
	@bash tests/e2e/run $(BUILD)

bench: build
	@bash scripts/setup bench
	@cmake --build $(BUILD) --target benchmarks
	@for b in $(BUILD)/bin/bench_*; do echo "== $$b"; "$$b"; done
	@echo "== corpus book in fresh processes, beside pdfLaTeX"; python3 bench/corpus_latex.py $(BUILD)/bench/novel-150k.md $(BUILD)/bench/novel-150k.tex && python3 bench/book_series.py $(BUILD)/bin/bench_pdf_book --latex $(BUILD)/bench/novel-150k.tex
	@echo "== engine start (setmark-dev, one word)"; python3 bench/engine_start.py $(BUILD)/bin/setmark-dev
	@echo "== project store (web)"; cd web && npx vitest run --config ../bench/project_store/vitest.config.mjs
	@echo "== find and replace (web)"; cd web && npx vitest run --config ../bench/find/vitest.config.mjs
	@echo "== export (web)"; cd web && npx vitest run --config ../bench/export/vitest.config.mjs
	@echo "== manuscript analysis (web)"; cd web && npx vitest run --config ../bench/analysis/vitest.config.mjs
	@echo "== insights (web)"; cd web && npx vitest run --config ../bench/insights/vitest.config.mjs
	@echo "== spelling (web)"; cd web && npx vitest run --config ../bench/spelling/vitest.config.mjs
	@echo "== story bible (web)"; cd web && npx vitest run --config ../bench/story_bible/vitest.config.mjs
	@echo "== typing latency (real window)"; bench/editor/run $(BUILD)
	@echo "== start-up, open and save (real window)"; bench/window/run $(BUILD)
	@for f in docx,epub pdf; do echo "== $$f export (real window)"; PROSELANE_BUILD=$(abspath $(BUILD)) xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- node bench/window/export_dialog.mjs $$f; done
	@echo "== cover composition (real window)"; bench/cover/run $(BUILD)

clean:
	@rm -rf $(BUILD)
