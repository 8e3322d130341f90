// What Python's e-mail parser makes of a message file (see inspect_message.py): an
// independent reading of what GMime wrote and of what arrived at the test server.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace quillory::testing {

class MessageSummary {
public:
    // Inspects the message file; `files` get their SHA-256 under "sha256:<path>".
    explicit MessageSummary(const std::string& messagePath, const std::vector<std::string>& files = {});

    // The value, or "<absent>".
    std::string operator[](const std::string& key) const;
    bool Has(const std::string& key) const { return fields_.count(key) != 0; }

private:
    std::map<std::string, std::string> fields_;
};

// A JSON object whose values are all strings.
std::map<std::string, std::string> ParseFlatJson(const std::string& json);

} // namespace quillory::testing
