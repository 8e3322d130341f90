// A contact file of 20,000 cards, as an address book exports it (two addresses, a postal
// address, a phone, a folded note and a small picture per card), read as a recipient
// list, beside the same people as a CSV list read in the same run: the ratio of the two
// is the figure to watch.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/recipient_table.h"
#include "engine/vcard_reader.h"

namespace {

using namespace quillory;

constexpr int kPeople = 20'000;

struct Lists {
    std::string vcf;
    std::string csv = "Email,RecipientName,First Name,Last Name,Street,Town,Postal Code,Country\r\n";

    Lists() {
        for (int i = 0; i < kPeople; ++i) {
            const std::string n = std::to_string(i);
            vcf += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Person " + n + "\r\nN:Person;" + n +
                   ";;;\r\nEMAIL;TYPE=HOME:p" + n + "@example.org\r\nEMAIL;TYPE=WORK,PREF:w" + n +
                   "@example.org\r\nADR;TYPE=HOME:;;" + n +
                   " Rose Street;Millbrook;;MB2 4RT;United Kingdom\r\nTEL;TYPE=CELL:+44 1632 960123\r\n"
                   "NOTE:Met at the garden show\\, likes roses and tulips\\; call after ten in the mo\r\n"
                   " rning\\, never on Sundays.\r\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgc\r\n"
                   " GBQgHBwcJCQgKDBQNDAsLDBkSEw8UHRofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4z\r\n"
                   "END:VCARD\r\n";
            csv += "w" + n + "@example.org,Person " + n + "," + n + ",Person," + n +
                   " Rose Street,Millbrook,MB2 4RT,United Kingdom\r\n";
        }
    }
};

const Lists& Shared() {
    static const Lists lists;
    return lists;
}

void BM_ReadCsvList(benchmark::State& state) {
    const Lists& lists = Shared();
    for (auto _ : state) benchmark::DoNotOptimize(ReadRecipientTable(lists.csv).rows.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * lists.csv.size()));
}
BENCHMARK(BM_ReadCsvList)->Unit(benchmark::kMillisecond);

void BM_ReadContactFile(benchmark::State& state) {
    const Lists& lists = Shared();
    for (auto _ : state) benchmark::DoNotOptimize(ReadRecipientTable(lists.vcf).rows.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * lists.vcf.size()));
}
BENCHMARK(BM_ReadContactFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
