// The 24-character date of letters and of the status bar clock, such as
// "Sun Mar 07 09:05:03 2004"; names are English whatever the language.
#pragma once

#include <ctime>
#include <string>

namespace quillory {

std::string DateText(const std::tm& localTime);
std::string DateTextNow();

} // namespace quillory
