// Reading a send journal of arbitrary bytes against a list: whatever the journal holds,
// the counts stay within the list and the lines read, and a failure written back out
// reads back as the same outcome. Input: the list's addresses one a line, 0xFF, the journal.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "mail/send_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillory::mail;
    auto parts = quillory::fuzzing::SplitInput(data, size, 2);
    ListAddresses list;
    for (std::string_view rest = parts[0]; !rest.empty();) {
        std::size_t end = rest.find('\n');
        list.Add(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    list.Seal();
    std::string_view journal = parts[1];
    JournalState state = JournalState::FromBytes(journal, list);

    std::size_t lines = 0;
    for (char c : journal) lines += c == '\n' ? 1 : 0;
    if (state.SentCount() + state.FailedCount() + state.UnknownCount() > list.Count()) __builtin_trap();
    if (state.EntryCount() + state.ForeignCount() + state.DamagedCount() > lines) __builtin_trap();
    if (state.Failures().size() != state.FailedCount() || state.Unknowns().size() != state.UnknownCount())
        __builtin_trap();
    if (state.ForeignExamples().size() > 3) __builtin_trap();
    for (std::size_t number = 1; number <= list.Count(); ++number) {
        std::size_t first = list.FirstWithAddressOf(number);
        if (first > number || (first == 0 && state.OutcomeAt(number))) __builtin_trap();
    }
    for (const auto& entries : {state.Failures(), state.Unknowns()})
        for (const JournalEntry& entry : entries) {
            JournalState again = JournalState::FromBytes(FormatJournalLine(entry), list);
            if (again.EntryCount() != 1 || again.OutcomeAt(list.FirstWith(entry.address)) != entry.outcome)
                __builtin_trap();
        }
    return 0;
}
