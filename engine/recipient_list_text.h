// How the bytes of a recipient list file become text, for both kinds of list. A
// byte-order mark names the charset (UTF-8, UTF-16) and is dropped; without one, UTF-16
// is known by its NUL bytes, bytes that are valid UTF-8 are UTF-8, and anything else is
// what uchardet recognises when that is a charset of another script (Shift-JIS,
// Cyrillic, ...), otherwise Windows-1252, the code page of the letter languages. A file
// that cannot be read as text is refused rather than guessed at: no address is ever sent
// with bytes the file did not mean.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "engine/charset.h"
#include "engine/errors.h"

namespace quillory {

// A recipient list that cannot be read as the list it claims to be.
class RecipientListError : public EngineError {
public:
    using EngineError::EngineError;
};

struct DecodedList {
    std::string text;  // UTF-8, without the byte-order mark
    Charset charset = Charset::Utf8;
    bool byteOrderMark = false;
};

// The list's text. `fileName` names the file in a refusal; without one it is "The
// recipient list". Throws RecipientListError for NUL bytes that are not UTF-16, for bytes
// that do not decode in the charset a byte-order mark names, and for a charset that
// uchardet recognises but iconv cannot read.
DecodedList DecodeRecipientList(std::string_view bytes, std::string_view fileName = {});

// How a file is stored, as its first bytes show: a byte-order mark (dropped) or the NUL
// bytes of UTF-16.
enum class ListEncoding { Bytes, Utf8WithMark, Utf16Le, Utf16Be };
struct ListStart {
    ListEncoding encoding = ListEncoding::Bytes;
    std::size_t markLength = 0;
};
// `head`: the file's first bytes (a few KB are enough).
ListStart RecognizeListStart(std::string_view head);

// Turns UTF-16 into UTF-8 piece by piece: a code unit or surrogate pair cut by the end of
// a piece is finished by the next. Throws RecipientListError (naming `fileName`) for a
// lone surrogate and, in Finish, for an odd byte at the end.
class Utf16Decoder {
public:
    Utf16Decoder(bool bigEndian, std::string fileName) : bigEndian_(bigEndian), fileName_(std::move(fileName)) {}
    void Decode(std::string_view bytes, std::string& utf8);
    void Finish() const;

private:
    bool bigEndian_;
    std::string fileName_;
    std::string pending_;
    unsigned highSurrogate_ = 0;
};

// The charset of bytes that are neither UTF-8 nor marked: fed piece by piece, then asked.
class ListCharsetGuess {
public:
    ListCharsetGuess();
    ~ListCharsetGuess();
    ListCharsetGuess(const ListCharsetGuess&) = delete;
    ListCharsetGuess& operator=(const ListCharsetGuess&) = delete;
    void Feed(std::string_view bytes);
    // The charset of another script that uchardet recognised (Shift-JIS as cp932, the
    // code page Windows writes it in), else Windows-1252. Throws RecipientListError naming
    // `fileName` when uchardet recognised a charset that iconv does not know.
    Charset Result(std::string_view fileName);

private:
    struct Detector;
    std::unique_ptr<Detector> detector_;
};

// "The recipient list" or "The list file "name"", to begin a sentence.
std::string ListNamed(std::string_view fileName);
// The refusals of a file that is not text, and of one with bytes that do not read in the
// charset it is marked with or recognised as.
std::string NotTextRefusal(std::string_view fileName);
std::string UndecodableRefusal(std::string_view fileName, std::string_view charset);

}  // namespace quillory
