// Where the letter names its pictures: the src value of every <img> tag, wherever it
// stands on its line and however it is written.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/charset.h"

namespace quillory::mail {

struct PictureSource {
    size_t start = 0;  // the value's bytes in the letter, without its quotes
    size_t length = 0;
};

// Every <img> tag's src value, in order. Names in any letter case; values in double,
// single or no quotes; tags may run over several lines.
std::vector<PictureSource> FindPictureSources(std::string_view html);

// The file a src value names, as a name of the file system (UTF-8): the value without
// surrounding blanks, taken from the letter's charset, with character references and a
// file: address undone. Nothing for an empty value or for one that names no file here
// (a web address, cid:, data:).
std::optional<std::string> LocalPicturePath(std::string_view value, Charset charset);

}  // namespace quillory::mail
