// Letter assembly on a directive-dense template of about 10 KB (27 fields, a date, a
// letter body and four pictures), beside a memcpy of the same bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "engine/assemble.h"
#include "engine/preprocess.h"

namespace {

using namespace quillory;

// Builds one template and the inputs it needs, once for the whole program, from the entry tags of
// every page. Each tag gets a named field in the companion text, a stored entry text and a
// paragraph that carries the field's directive.
struct Fixture {
    Fixture() {
        std::string companion = "[Template]\r\nTITLE=Bench\r\n";
        std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Bench</title>"
                           "<style>body { font-family: Georgia, serif; margin: 2em; }</style></head><body>\n";
        html += "<p><!-- IMG1 width=\"120\" height=\"90\" --> <!-- IMG2 width=\"120\" height=\"90\" --></p>\n";
        int field = 0;
        for (int page = 0; page < kEntryPageCount; ++page) {
            for (int tag : EntryTagsOfPage(page)) {
                std::string name = "Field" + std::to_string(++field);
                // The companion maps a field name to the tag less kEntryTagOffset, while the entry
                // text is stored under the full tag.
                companion += name + "=" + std::to_string(tag - kEntryTagOffset) + "\r\n";
                inputs.entries.SetText(tag, "Entry text number " + std::to_string(field));
                html += "<p class=\"line\">A paragraph of ordinary letter text with <b>markup</b>, "
                        "<i>emphasis</i> and a field: <!-- " + name + " --> that goes on a little.</p>\n";
                // Every fourth field (the 4th, 8th, 12th and so on) also adds a small table, so
                // the template mixes block markup in with the directives.
                if (field % 4 == 0) html += "<table><tr><td>cell</td><td>cell</td></tr></table>\n";
            }
        }
        html += "<p><!-- Date --></p>\n<div><!-- Letter Body --></div>\n";
        html += "<p><!-- IMG3 width=\"120\" height=\"90\" --> <!-- IMG4 width=\"120\" height=\"90\" --></p>\n";
        while (html.size() < 10'000) html += "<p>Closing words of the letter, <span>kindly</span> written.</p>\n";
        html += "</body></html>\n";
        substitutions.LoadFromBytes(companion);
        // Only the preprocessed text is kept. Both benchmarks use it and so does the size printed
        // by main, so their byte counts agree.
        working = PreprocessTemplate(html);

        bodyPath = (std::filesystem::temp_directory_path() / "quillory-bench-body.txt").string();
        // The letter body lives in a temporary file because the inputs point to it by path; the
        // destructor removes that file.
        std::ofstream(bodyPath, std::ios::binary) << "<p>Dear friend,</p>\r\n<p>The body of the letter.</p>\r\n";
        inputs.letterBodyPath = bodyPath;
        // Picture sizes grow with the slot: slot 0 is 120 by 90 and slot 3 is 120+270 by 90+120,
        // which is 390 by 210.
        for (int slot = 0; slot < 4; ++slot)
            inputs.pictures[slot] = {"/opt/quillory/templates/picture" + std::to_string(slot) + ".jpg",
                                     120 + slot * 90, 90 + slot * 40};
    }
    ~Fixture() { std::filesystem::remove(bodyPath); }

    SubstitutionList substitutions;
    LetterInputs inputs;
    std::string working;
    std::string bodyPath;
};

// A function-local static, built on the first call, so the fixture's cost is never counted in a
// timed loop and every caller shares one instance.
Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_AssembleLetter(benchmark::State& state) {
    Fixture& f = Shared();
    // The maxima and the output string are declared outside the loop, so they persist from one
    // iteration to the next.
    PictureMaxima maxima;
    std::string output;
    for (auto _ : state) {
        AssembleLetter(f.working, output, {f.substitutions, f.inputs, true, maxima});
        benchmark::DoNotOptimize(output.data());
    }
    // Throughput is counted in template bytes rather than output bytes, so the figure can be
    // compared directly with the memcpy benchmark.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.working.size()));
    state.counters["template_bytes"] = static_cast<double>(f.working.size());
}
BENCHMARK(BM_AssembleLetter);

void BM_MemcpySameBytes(benchmark::State& state) {
    Fixture& f = Shared();
    // The buffer is sized ahead of the loop, so each iteration only copies and never allocates.
    std::string output(f.working.size(), '\0');
    for (auto _ : state) {
        std::memcpy(output.data(), f.working.data(), f.working.size());
        benchmark::DoNotOptimize(output.data());
        // Makes the compiler treat memory as read and written, so the copy into output cannot be
        // removed as dead.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.working.size()));
}
BENCHMARK(BM_MemcpySameBytes);

// Keeps each benchmark's time per iteration so the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // When repetitions are on, only the median aggregate is kept. Entries are keyed by function
    // name, so a later run overwrites an earlier one. With no unit set, the adjusted time is in
    // nanoseconds.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                nanoseconds[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> nanoseconds;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // operator[] yields 0 for a benchmark that did not run, for example one excluded by a filter,
    // and the check below then skips the summary.
    double assemble = reporter.nanoseconds["BM_AssembleLetter"];
    double copy = reporter.nanoseconds["BM_MemcpySameBytes"];
    // For example, 50,000 ns against 500 ns prints 50.0 us, 0.500 us and a ratio of 100 : 1.
    if (assemble > 0 && copy > 0)
        std::printf("\nAssembleLetter: %.1f us per letter of %zu bytes; memcpy of the same bytes: %.3f us; "
                    "ratio %.0f : 1\n",
                    assemble / 1000.0, Shared().working.size(), copy / 1000.0, assemble / copy);
    benchmark::Shutdown();
    return 0;
}
