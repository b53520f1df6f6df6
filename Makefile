# Orvanta: `make run` and `make test` set up a fresh Debian 12 machine themselves.

BUILD_DIR   ?= build
RELEASE_DIR ?= build-release
FUZZ_DIR    ?= build-fuzz
# Seconds each fuzz target runs in `make fuzz`; `make fuzz-smoke` (part of `make test`) runs 5.
FUZZ_SECONDS ?= 60
JOBS        ?= $(shell nproc 2>/dev/null || echo 2)
# Builds on this machine wait for one another (two cores are easily swamped).
LOCK        := flock /tmp/orvanta-build.lock
# The test and sanitizer builds compile their files in batches: from scratch
# (as CI builds) that takes much less time. UNITY=OFF suits a build
# folder that is rebuilt after every small change.
UNITY       ?= ON

.PHONY: all setup build release run test test-unit test-gui test-e2e test-darktable test-command-line test-kill test-copy-signals test-copy-kills test-keys test-windows test-load fuzz fuzz-smoke bench install package clean

all: build

setup:
	scripts/setup

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_UNITY_BUILD=$(UNITY)

build: $(BUILD_DIR)/CMakeCache.txt
	$(LOCK) cmake --build $(BUILD_DIR) -j $(JOBS)

$(RELEASE_DIR)/CMakeCache.txt:
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DORVANTA_BUILD_TESTS=OFF -DORVANTA_BUILD_BENCH=OFF

release: $(RELEASE_DIR)/CMakeCache.txt
	$(LOCK) cmake --build $(RELEASE_DIR) -j $(JOBS) --target orvanta

run: setup release
	$(RELEASE_DIR)/orvanta

test: setup build test-unit test-gui test-e2e test-command-line test-kill test-copy-signals test-copy-kills test-keys test-windows test-load test-darktable fuzz-smoke

test-unit:
	ctest --test-dir $(BUILD_DIR) -L unit -j $(JOBS) --output-on-failure

test-gui:
	scripts/with_x ctest --test-dir $(BUILD_DIR) -L gui --output-on-failure

# The real program in a whole culling session, driven with xdotool; then S and D
# typed while the photos are analysed, every key landing.
test-e2e:
	scripts/with_x tests/e2e/culling_session.py $(BUILD_DIR)/orvanta
	scripts/with_x tests/e2e/analysis_while_culling.py $(BUILD_DIR)/orvanta

# Decisions made by keys arrive in the real darktable (imported into a fresh
# library, read with sqlite3), and darktable's rejection arrives back.
test-darktable:
	scripts/with_x tests/e2e/darktable_roundtrip.py $(BUILD_DIR)/orvanta

# The real program started on a folder and on a project file; its refusals and
# --help/--version without a display.
test-command-line:
	scripts/with_x tests/e2e/command_line.py $(BUILD_DIR)/orvanta

# The real program killed with SIGKILL at 50 random moments while decisions are typed,
# and once part way through an analysis.
test-kill:
	scripts/with_x tests/e2e/kill_session.py $(BUILD_DIR)/orvanta
	scripts/with_x tests/e2e/kill_analysis.py $(BUILD_DIR)/orvanta

# SIGTERM and SIGINT during a copy of 120 large photos: the copy is cancelled,
# the project saved, the log says so, and only whole photos are left.
test-copy-signals:
	scripts/with_x tests/e2e/copy_signals.py $(BUILD_DIR)/orvanta

# The real program killed with SIGKILL at 6 random moments of a copy of 40 large
# photos: every file under a photo's name is whole after each kill (under a minute).
test-copy-kills:
	scripts/with_x tests/e2e/copy_kills.py $(BUILD_DIR)/orvanta

# 300 decisions typed at 30 keys a second in the Pending view, mixed with clicks
# on the filters and the buttons; every key must land, in order (under a minute).
test-keys:
	scripts/with_x tests/e2e/fast_culling.py $(BUILD_DIR)/orvanta

# Two programs on one project: the second opens it read-only, and neither loses
# the other's decisions; a writer that takes no lock is not written over.
test-windows:
	scripts/with_x tests/e2e/two_windows.py $(BUILD_DIR)/orvanta

# 100,000 photos and 10,000 decisions by key with the real program (a few minutes).
test-load: build
	scripts/with_x tests/e2e/large_session.py $(BUILD_DIR)/orvanta

# libFuzzer targets, built with clang in $(FUZZ_DIR) behind the build lock (scripts/fuzz).
fuzz: setup
	FUZZ_BUILD_DIR=$(FUZZ_DIR) scripts/fuzz $(FUZZ_SECONDS)

fuzz-smoke: setup
	FUZZ_BUILD_DIR=$(FUZZ_DIR) scripts/fuzz 5

bench: setup
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DORVANTA_BUILD_TESTS=OFF -DORVANTA_BUILD_BENCH=ON
	$(LOCK) cmake --build $(RELEASE_DIR) -j $(JOBS)
	scripts/bench $(RELEASE_DIR)

# --- make sanitize: every test under AddressSanitizer + UBSan, the threaded parts
# under ThreadSanitizer; each in its own build folder, only the test programs.
ASAN_DIR      ?= build-asan
TSAN_DIR      ?= build-tsan
SANITIZE_CMAKE := -DCMAKE_BUILD_TYPE=Debug -DORVANTA_BUILD_BENCH=OFF -DCMAKE_UNITY_BUILD=$(UNITY)

.PHONY: sanitize sanitize-address sanitize-thread
sanitize: sanitize-address sanitize-thread

$(ASAN_DIR)/CMakeCache.txt:
	cmake -S . -B $(ASAN_DIR) $(SANITIZE_CMAKE) -DORVANTA_SANITIZE=address

$(TSAN_DIR)/CMakeCache.txt:
	cmake -S . -B $(TSAN_DIR) $(SANITIZE_CMAKE) -DORVANTA_SANITIZE=thread

sanitize-address: setup $(ASAN_DIR)/CMakeCache.txt
	$(LOCK) cmake --build $(ASAN_DIR) -j $(JOBS) --target orvanta_unit_tests orvanta_gui_tests
	scripts/sanitize address $(ASAN_DIR)

sanitize-thread: setup $(TSAN_DIR)/CMakeCache.txt
	$(LOCK) cmake --build $(TSAN_DIR) -j $(JOBS) --target orvanta_unit_tests orvanta_gui_tests
	scripts/sanitize thread $(TSAN_DIR)
# --- end of make sanitize

install: release
	cmake --install $(RELEASE_DIR)

# The Debian package, orvanta_<version>-1_<arch>.deb in $(RELEASE_DIR); built by
# the same install rules. scripts/check_package checks, installs and runs it.
package: setup $(RELEASE_DIR)/CMakeCache.txt
	$(LOCK) cmake --build $(RELEASE_DIR) -j $(JOBS)
	cd $(RELEASE_DIR) && cpack -G DEB

clean:
	rm -rf $(BUILD_DIR) $(RELEASE_DIR) $(FUZZ_DIR)
