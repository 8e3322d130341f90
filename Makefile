# Quillory: `make run` starts the program, `make test` runs the whole suite, `make package`
# builds the Debian package. They install the Debian packages that are missing first; on
# a system without apt-get, or with PACKAGES=no, they install nothing and use what is there.

BUILD_PACKAGES := cmake ninja-build g++ pkg-config libgtest-dev libbenchmark-dev adwaita-icon-theme \
                  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev libqt6webenginecore6-bin libgl-dev \
                  fonts-dejavu-core \
                  libcurl4-openssl-dev libgmime-3.0-dev libxml2-dev qtkeychain-qt6-dev libuchardet-dev libqpdf-dev
TEST_PACKAGES  := xvfb xauth dbus at-spi2-core python3-pyatspi matchbox-window-manager poppler-utils \
                  python3-aiosmtpd openssl python3-xlib desktop-file-utils appstream \
                  spamassassin mblaze gnome-keyring x11-utils dovecot-core dovecot-imapd postfix
# smtp-sink and smtp-source for the mail benchmark.
BENCH_PACKAGES := postfix
# Two CPU hogs for `make test-under-load`.
LOAD_PACKAGES  := stress-ng
# `make package` builds and checks the .deb with these.
PACKAGE_PACKAGES := dpkg-dev file lintian
FUZZ_PACKAGES  := clang libclang-rt-14-dev
FUZZ_SECONDS   ?= 300
FUZZ_TARGETS   := fuzz_template_passes fuzz_profile_document fuzz_substitution_list \
                  fuzz_recipient_list fuzz_table_sniffer fuzz_tab_separated fuzz_letter_body \
                  fuzz_information_page fuzz_vcard fuzz_send_journal

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps test-deps bench-deps build test test-under-load run bench fuzz fuzz-deps clean

all: build

# The libraries the build needs, by their pkg-config names: checked instead of packages
# where there is no apt-get.
BUILD_LIBRARIES := Qt6WebEngineWidgets Qt6PrintSupport libcurl gmime-3.0 gtest benchmark libqpdf uchardet

# Installs whatever of the given Debian packages is missing; nothing with PACKAGES=no or
# without apt-get.
define install_missing
	@if [ "$(PACKAGES)" = no ] || ! command -v apt-get >/dev/null; then exit 0; fi; \
	missing=$$(for p in $(1); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing missing packages:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi
endef

deps:
	@if [ "$(PACKAGES)" != no ] && ! command -v apt-get >/dev/null; then \
	  missing=$$(for m in $(BUILD_LIBRARIES); do pkg-config --exists $$m 2>/dev/null || echo $$m; done); \
	  for t in cmake ninja pkg-config; do command -v $$t >/dev/null || missing="$$missing $$t"; done; \
	  if [ -n "$$missing" ]; then \
	    echo "Missing:" $$missing; \
	    echo "Install them with your distribution's packages (README, \"Other distributions\"), or use PACKAGES=no."; \
	    exit 1; \
	  fi; \
	fi
	$(call install_missing,$(BUILD_PACKAGES))

# The tests start Postfix instances of their own: the package is installed without a
# configuration of the machine's mail (and so with no Postfix of its own running).
define no_mail_configuration
	@if [ "$(PACKAGES)" = no ] || ! command -v debconf-set-selections >/dev/null; then exit 0; fi; \
	dpkg-query -W -f='$${Status}\n' postfix 2>/dev/null | grep -q 'install ok installed' || \
	  echo "postfix postfix/main_mailer_type select No configuration" | $(SUDO) debconf-set-selections
endef

test-deps:
	$(no_mail_configuration)
	$(call install_missing,$(TEST_PACKAGES))

build: deps
	cmake --preset default
	cmake --build --preset default

# ctest prints each test's time as it ends; at the end the slowest five are named, also
# when some failed.
TEST_REPORT := $(CURDIR)/build/test-report.xml
SUITE = ctest --preset default --output-junit $(TEST_REPORT) || status=$$?; \
	python3 tests/slowest_tests.py $(TEST_REPORT)

test: test-deps build
	@status=0; $(SUITE); exit $$status

# The whole suite while both cores are kept busy, as on a machine that is building or
# testing something else at the same time.
test-under-load: test-deps build
	$(call install_missing,$(LOAD_PACKAGES))
	@stress-ng --cpu 2 --timeout 3h --quiet & hogs=$$!; \
	trap 'kill $$hogs 2>/dev/null; wait $$hogs 2>/dev/null' EXIT; \
	started=$$(date +%s); status=0; $(SUITE); \
	echo "The suite under load took $$(( $$(date +%s) - started )) s."; exit $$status

# Starts Quillory from RUN_DIR, a folder of its own that neither a rebuild nor `make clean`
# touches: the program is copied there each time, the delivered files only when missing,
# so the letters, settings and changed templates there stay. Builds the program alone.
# Without a display it runs under Xvfb, saves a screenshot once the start-up letter is
# shown, and says where it is.
RUN_DIR ?= $(CURDIR)/run
SCREENSHOT := $(CURDIR)/build/quillory-screenshot.png
run: deps
	cmake --preset default
	cmake --build --preset default --target quillory
	@mkdir -p "$(RUN_DIR)"
	@cmake -DSOURCE=$(CURDIR)/data -DDESTINATION="$(RUN_DIR)" -DONLY_MISSING=ON -P cmake/CopyData.cmake
	@install -m 755 build/bin/quillory "$(RUN_DIR)/quillory"
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  "$(RUN_DIR)/quillory"; \
	else \
	  $(MAKE) --no-print-directory test-deps >/dev/null; \
	  rm -f $(SCREENSHOT); \
	  QUILLORY_SCREENSHOT=$(SCREENSHOT) xvfb-run -a -s "-screen 0 1280x900x24" "$(RUN_DIR)/quillory" >/dev/null 2>&1; \
	  if [ -f $(SCREENSHOT) ]; then echo "No display: Quillory ran under Xvfb from $(RUN_DIR); its window is in $(SCREENSHOT)"; \
	  else echo "Quillory did not show its window"; exit 1; fi; \
	fi

# Builds quillory_<version>_<arch>.deb in build-release/ with the distribution's compiler
# flags, and checks it with lintian.
.PHONY: package
package: deps
	$(call install_missing,$(PACKAGE_PACKAGES))
	CXXFLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	  LDFLAGS="$$(dpkg-buildflags --get LDFLAGS)" cmake --preset release --fresh
	cmake --build --preset release
	rm -f build-release/quillory_*.deb
	cd build-release && cpack
	lintian --fail-on error build-release/quillory_*.deb
	@echo "Package: $$(ls build-release/quillory_*.deb)"

# Postfix is installed without configuring a mail system: only its test tools are used.
bench-deps:
	$(no_mail_configuration)
	$(call install_missing,$(BENCH_PACKAGES))

# The list the main window sends in bench_list_send; a long one: BENCH_LIST_LINES=100000
# (about eight minutes: the window sends it twice, the core's list sender twice).
BENCH_LIST_LINES ?= 500
# Letters printed into one PDF by bench_print_all, and four times as many after them.
BENCH_PRINT_LETTERS ?= 100
bench: bench-deps build
	./build/bench/bench_assemble_letter --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
	./build/bench/bench_profile_files
	QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 ./build/bench/app/bench_load_template 20
	QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 ./build/bench/app/bench_typing
	QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 ./build/bench/app/bench_list_send --lines $(BENCH_LIST_LINES)
	QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 ./build/bench/app/bench_open_letter
	QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 ./build/bench/app/bench_recipient_preview
	QT_QPA_PLATFORM=offscreen ./build/bench/app/bench_table_editor
	QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 ./build/bench/app/bench_print_all $(BENCH_PRINT_LETTERS)
	QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 ./build/bench/app/bench_startup
	./build/bench/mail/bench_send_letters --messages 500
	./build/bench/mail/bench_cancel

fuzz-deps:
	$(call install_missing,$(FUZZ_PACKAGES))

# Runs every fuzz target for FUZZ_SECONDS, then merges inputs that reach new code into
# the committed corpus.
fuzz: fuzz-deps
	cmake --preset fuzz
	cmake --build --preset fuzz
	@set -e; for t in $(FUZZ_TARGETS); do \
	  work=build-fuzz/corpus/$$t; mkdir -p $$work fuzz/crashes; \
	  echo "== $$t for $(FUZZ_SECONDS) s"; \
	  ./build-fuzz/fuzz/$$t -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=fuzz/crashes/$$t- $$work fuzz/corpus/$$t; \
	  ./build-fuzz/fuzz/$$t -merge=1 fuzz/corpus/$$t $$work; \
	done

clean:
	rm -rf build build-fuzz build-release
