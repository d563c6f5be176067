# The commands of the project; see README.md.
BUILD  ?= build
JOBS   ?= $(shell nproc)
# Where `make install` puts the installation, as CMake's install takes them: PREFIX is the
# installation's place (/usr/local unless given), DESTDIR a staging root put before it.
PREFIX ?= /usr/local
DESTDIR ?=

FUZZ_BUILD   ?= $(BUILD)-fuzz
FUZZ_SECONDS ?= 120
FUZZ_TARGETS ?= store zip ini

.PHONY: test demo build configure deps bench fuzz fuzz-build fuzz-seeds clean install deb

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo: build
	bash tools/demo.sh $(BUILD)/bin

build: configure
	cmake --build $(BUILD) -j $(JOBS)

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

deps:
	bash tools/deps.sh

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package from this build, in $(BUILD)/package, checked by lintian.
deb:
	bash tools/deps.sh --deb
	$(MAKE) build
	cd $(BUILD) && cpack -G DEB
	lintian --fail-on error $(BUILD)/package/*.deb
	@ls $(BUILD)/package/*.deb

bench:
	bash tools/deps.sh --bench
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DVEXTREL_BENCH=ON
	cmake --build $(BUILD)-bench -j $(JOBS)
	bash bench/run.sh $(BUILD)-bench

# Not part of `make test`: each fuzz target runs for FUZZ_SECONDS (docs/fuzzing.md).
fuzz: fuzz-build
	bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

fuzz-build:
	bash tools/deps.sh --fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXTREL_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS)) fuzz_seeds

# Writes the seed inputs into fuzz/corpus/ (review and commit them).
fuzz-seeds: fuzz-build
	$(FUZZ_BUILD)/bin/fuzz_seeds . fuzz/corpus

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(FUZZ_BUILD)
