// Letter body files: an HTML fragment, every line followed by CR LF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// Each of CR, LF and CR LF ends a line; a NUL byte ends the text.
std::vector<std::string> ReadLetterBodyLines(std::string_view bytes);
// Every line followed by CR LF, the last one included; no lines give no bytes.
std::string LetterBodyBytes(const std::vector<std::string>& lines);

// Reads and writes letter body files; FileReadError / FileCreateError name the file.
std::vector<std::string> LoadLetterBody(const std::string& path);
void SaveLetterBody(const std::string& path, const std::vector<std::string>& lines);

} // namespace quillory
