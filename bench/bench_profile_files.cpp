// Profile files of two million keys: the fields of a template saved to and restored
// from its companion file, and the settings written at close, each beside reading (or
// reading and rewriting) the same bytes in the same run.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/file_io.h"
#include "engine/profile_file.h"
#include "engine/template_fields.h"

namespace {

using namespace quillory;

constexpr int kKeys = 2'000'000;

std::string ManyKeys(std::string_view prefix) {
    std::string lines;
    for (int n = 0; n < kKeys; ++n) {
        lines += prefix;
        lines += std::to_string(n);
        lines += "=A value for key number ";
        lines += std::to_string(n);
        lines += "\r\n";
    }
    return lines;
}

struct Fixture {
    Fixture() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillory-bench-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        // A companion file whose caption and directive keys run into the millions,
        // followed by the fields section.
        std::string fields = "[Fields]\r\n";
        for (int page = 0; page < kEntryPageCount; ++page)
            for (int tag : EntryTagsOfPage(page)) fields += std::to_string(tag) + "=Stored text\r\n";
        companion = folder + "/ENHuge.ini";
        WriteFileAtomically(companion, "[Template]\r\nTITLE=Huge\r\n" + ManyKeys("Directive") + fields);
        // A settings file whose "Fields" section itself holds the millions of keys.
        settings = folder + "/qlr.ini";
        WriteFileAtomically(settings, "[Fields]\r\n1101=Anna\r\n" + ManyKeys("Extra") +
                                          "[Email]\r\n501=mail.example.org\r\n[Run]\r\nNumber=1\r\n");
        copy = folder + "/copy.ini";
    }
    ~Fixture() { std::filesystem::remove_all(folder); }

    std::string folder, companion, settings, copy;
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void Sized(benchmark::State& state, const std::string& path) {
    auto bytes = static_cast<int64_t>(std::filesystem::file_size(path));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
    state.counters["file_bytes"] = static_cast<double>(bytes);
}

void BM_ReadSameBytes(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) benchmark::DoNotOptimize(ReadFileBytes(f.companion)->size());
    Sized(state, f.companion);
}
BENCHMARK(BM_ReadSameBytes)->Unit(benchmark::kMillisecond);

void BM_RestoreTemplateFields(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        EntryTable entries;
        RestoreTemplateFields(f.companion, entries);
        benchmark::DoNotOptimize(entries.Text(1201).size());
    }
    Sized(state, f.companion);
}
BENCHMARK(BM_RestoreTemplateFields)->Unit(benchmark::kMillisecond);

void BM_ReadAndRewriteSameBytes(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) WriteFileAtomically(f.copy, *ReadFileBytes(f.companion));
    Sized(state, f.companion);
}
BENCHMARK(BM_ReadAndRewriteSameBytes)->Unit(benchmark::kMillisecond);

void BM_SaveTemplateFields(benchmark::State& state) {
    Fixture& f = Shared();
    int round = 0;
    for (auto _ : state) {
        EntryTable entries;  // texts differ from round to round, so every save writes
        for (int page = 0; page < kEntryPageCount; ++page)
            for (int tag : EntryTagsOfPage(page)) entries.SetText(tag, "Text " + std::to_string(++round));
        SaveTemplateFields(f.companion, entries);
    }
    Sized(state, f.companion);
}
BENCHMARK(BM_SaveTemplateFields)->Unit(benchmark::kMillisecond);

// What closing the program writes: the texts of 34 boxes and the other settings.
void BM_SaveSettings(benchmark::State& state) {
    Fixture& f = Shared();
    int round = 0;
    for (auto _ : state) {
        ++round;
        ProfileFile(f.settings).Update([&](ProfileDocument& ini) {
            for (int page = 0; page < kEntryPageCount; ++page)
                for (int tag : EntryTagsOfPage(page))
                    ini.WriteString("Fields", std::to_string(tag), "Text " + std::to_string(round));
            for (int tag : {501, 502, 503, 504, 505, 506, 508})
                ini.WriteString("Email", std::to_string(tag), "Mail " + std::to_string(round));
            ini.WriteInteger("Panel", "Active", round % 7);
            ini.WriteString("Templates", "last", "/opt/quillory/templates/ENBirthday.htm");
            ini.WriteBool("Preferences", "Diagnostics", false);
            ini.WriteBool("Preferences", "Pips", true);
            ini.WriteInteger("Preferences", "Refresh", 1);
            ini.WriteString("Letters", "last", "/opt/quillory/letters/letter.txt");
            ini.WriteInteger("Run", "Number", ini.ReadInteger("Run", "Number", 0) + 1);
            ini.WriteString("Templates", "ListBoxData", "191,191,191");
            return true;
        });
    }
    Sized(state, f.settings);
}
BENCHMARK(BM_SaveSettings)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
