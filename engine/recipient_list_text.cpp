/*
 * Turns the raw bytes of a recipient list into UTF-8 text through a fixed order of checks. First a
 * byte-order mark, or the pattern of NUL bytes, picks UTF-16 or marked UTF-8. Then NUL bytes are
 * refused, valid UTF-8 is taken as it stands, and other bytes go to ListCharsetGuess, which weighs
 * uchardet's answer against how the bytes above ASCII cluster. UTF-16 goes through Utf16Decoder,
 * which carries a leftover byte and a high surrogate from one Decode call to the next, so Finish
 * has to follow the last piece. Every refusal is a RecipientListError whose sentence begins with
 * ListNamed.
 */
#include "engine/recipient_list_text.h"

#include <uchardet/uchardet.h>

#include <array>
#include <cstdint>

#include "engine/charset.h"
#include "engine/text_util.h"

namespace quillory {

namespace {

// RecognizeListStart tests these in this order; the UTF-8 mark is three bytes long and the UTF-16
// marks two.
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeByteOrderMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeByteOrderMark = "\xFE\xFF";

// The charsets uchardet names that a Western code page is not mistaken for, by the name
// iconv reads them by. uchardet's answers among the Latin code pages (ISO-8859-2,
// MAC-CENTRALEUROPE, ...) are often wrong for a short list in Windows-1252, so those are
// read as Windows-1252, as every other list of ours is.
struct OtherScript {
    std::string_view detected;
    std::string_view iconvName;
};
// Matched by exact equality with uchardet's answer. Several answers share one iconv name (EUC-KR
// and UHC both read as cp949, GB2312 as gb18030); a name not listed here falls through to the
// Western path in Result.
constexpr std::array<OtherScript, 30> kOtherScripts = {{
    {"SHIFT_JIS", "cp932"},   {"EUC-JP", "euc-jp"},           {"ISO-2022-JP", "iso-2022-jp"},
    {"EUC-KR", "cp949"},      {"UHC", "cp949"},               {"ISO-2022-KR", "iso-2022-kr"},
    {"GB18030", "gb18030"},   {"GB2312", "gb18030"},          {"HZ-GB-2312", "hz-gb-2312"},
    {"BIG5", "big5-hkscs"},   {"EUC-TW", "euc-tw"},           {"ISO-2022-CN", "iso-2022-cn"},
    {"WINDOWS-1251", "cp1251"}, {"KOI8-R", "koi8-r"},         {"KOI8-U", "koi8-u"},
    {"ISO-8859-5", "iso-8859-5"}, {"IBM855", "ibm855"},       {"IBM866", "ibm866"},
    {"MAC-CYRILLIC", "mac-cyrillic"}, {"ISO-8859-7", "iso-8859-7"}, {"WINDOWS-1253", "cp1253"},
    {"ISO-8859-8", "iso-8859-8"}, {"WINDOWS-1255", "cp1255"}, {"ISO-8859-6", "iso-8859-6"},
    {"WINDOWS-1256", "cp1256"}, {"TIS-620", "tis-620"},        {"ISO-8859-11", "iso-8859-11"},
    {"UTF-16", "utf-16"},     {"UTF-16LE", "utf-16le"},       {"UTF-16BE", "utf-16be"},
}};

}  // namespace

std::string ListNamed(std::string_view fileName) {
    return fileName.empty() ? "The recipient list" : "The list file \"" + std::string(fileName) + "\"";
}

std::string NotTextRefusal(std::string_view fileName) {
    return ListNamed(fileName) +
           " holds NUL bytes, which no text has: it is not a list of addresses. Export the list as CSV or "
           "as text and choose that file.";
}

std::string UndecodableRefusal(std::string_view fileName, std::string_view charset) {
    return ListNamed(fileName) + " is not all " + std::string(charset) + " text: some of its bytes do not read as " +
           std::string(charset) +
           ". It is not read, so that no address goes out wrong. Save it again from the program that wrote "
           "it, as UTF-8.";
}

ListStart RecognizeListStart(std::string_view head) {
    if (head.starts_with(kUtf8ByteOrderMark)) return {ListEncoding::Utf8WithMark, kUtf8ByteOrderMark.size()};
    if (head.starts_with(kUtf16LeByteOrderMark)) return {ListEncoding::Utf16Le, kUtf16LeByteOrderMark.size()};
    if (head.starts_with(kUtf16BeByteOrderMark)) return {ListEncoding::Utf16Be, kUtf16BeByteOrderMark.size()};
    // Without a mark, UTF-16 shows as a NUL beside most ASCII letters: on the odd bytes
    // when little-endian, on the even ones when big-endian.
    std::size_t pairs = head.size() / 2, evenNuls = 0, oddNuls = 0;
    // Only whole pairs are counted; an odd last byte is ignored.
    for (std::size_t i = 0; i + 1 < head.size(); i += 2) {
        evenNuls += head[i] == '\0';
        oddNuls += head[i + 1] == '\0';
    }
    // A side needs NULs in at least a third of the pairs and more than twice as many as the other
    // side, so bytes with NULs in both positions are not taken for UTF-16. Example: "a,b\n" in
    // UTF-16LE is 4 pairs with 4 odd NULs and 0 even ones, and 4*3 >= 4 with 4 > 0 gives Utf16Le
    // with no mark to drop.
    if (pairs > 0 && oddNuls * 3 >= pairs && oddNuls > 2 * evenNuls) return {ListEncoding::Utf16Le, 0};
    if (pairs > 0 && evenNuls * 3 >= pairs && evenNuls > 2 * oddNuls) return {ListEncoding::Utf16Be, 0};
    // Neither pattern: plain bytes, markLength 0.
    return {};
}

void Utf16Decoder::Decode(std::string_view bytes, std::string& utf8) {
    auto take = [&](unsigned char first, unsigned char second) {
        // Assembles one 16-bit code unit from the byte pair in the decoder's byte order.
        unsigned unit = bigEndian_ ? (first << 8 | second) : (second << 8 | first);
        if (highSurrogate_ != 0) {
            if (unit < 0xDC00 || unit > 0xDFFF) throw RecipientListError(UndecodableRefusal(fileName_, "UTF-16"));
            // Example: 0xD83D then 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            AppendUtf8(utf8, 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00));
            highSurrogate_ = 0;
        } else if (unit >= 0xD800 && unit <= 0xDBFF) {
            highSurrogate_ = unit;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            throw RecipientListError(UndecodableRefusal(fileName_, "UTF-16"));
        } else {
            AppendUtf8(utf8, unit);
        }
    };
    std::size_t i = 0;
    // A byte left over from the previous piece pairs with this piece's first byte, and the loop
    // below starts one byte later.
    if (!pending_.empty() && !bytes.empty()) {
        take(static_cast<unsigned char>(pending_[0]), static_cast<unsigned char>(bytes[0]));
        pending_.clear();
        i = 1;
    }
    for (; i + 1 < bytes.size(); i += 2)
        take(static_cast<unsigned char>(bytes[i]), static_cast<unsigned char>(bytes[i + 1]));
    // An odd last byte waits for the next piece, or for Finish to refuse it.
    if (i < bytes.size()) pending_.assign(1, bytes[i]);
}

// A leftover byte or an unpaired high surrogate at the end means the text was cut, so it is
// refused.
void Utf16Decoder::Finish() const {
    if (!pending_.empty() || highSurrogate_ != 0) throw RecipientListError(UndecodableRefusal(fileName_, "UTF-16"));
}

// Besides uchardet, how the bytes above ASCII stand: in Western text they are letters
// between ASCII ones, in the double-byte charsets of East Asia they come in runs.
struct ListCharsetGuess::Detector {
    // Created with the detector and freed by its destructor; ListCharsetGuess forbids copies, so
    // each handle has one owner.
    uchardet_t handle = uchardet_new();
    std::size_t highBytes = 0;
    std::size_t highBytesInRuns = 0;
    std::size_t run = 0;
    ~Detector() { uchardet_delete(handle); }
    // A lone high byte, like an accented letter between ASCII ones, adds nothing; a run of two or
    // more counts in full. Because `run` persists, a run can span Feed calls.
    void EndRun() {
        if (run >= 2) highBytesInRuns += run;
        run = 0;
    }
};

ListCharsetGuess::ListCharsetGuess() : detector_(std::make_unique<Detector>()) {}
ListCharsetGuess::~ListCharsetGuess() = default;

void ListCharsetGuess::Feed(std::string_view bytes) {
    uchardet_handle_data(detector_->handle, bytes.data(), bytes.size());
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) < 0x80) {
            detector_->EndRun();
            continue;
        }
        ++detector_->highBytes;
        ++detector_->run;
    }
}

Charset ListCharsetGuess::Result(std::string_view fileName) {
    // Tells uchardet the data is complete before its answer is read.
    uchardet_data_end(detector_->handle);
    const char* found = uchardet_get_charset(detector_->handle);
    // No answer becomes the empty name, which matches no entry in kOtherScripts.
    std::string detected = found ? found : "";
    for (const OtherScript& script : kOtherScripts) {
        if (detected != script.detected) continue;
        Charset charset{std::string(script.iconvName)};
        // Converting the empty text only probes whether iconv knows the charset.
        if (!ToUtf8Strictly("", charset))
            throw RecipientListError(ListNamed(fileName) + " is written in " + detected +
                                     ", which this computer cannot convert. Save it from its program as "
                                     "UTF-8 and choose it again.");
        return charset;
    }
    // Closes a run that the last bytes left open.
    detector_->EndRun();
    // Example: 6 high bytes, 4 of them in runs, gives 4*2 >= 6, so the file is refused. Fewer than
    // 4 high bytes are never refused here.
    if (detector_->highBytes >= 4 && detector_->highBytesInRuns * 2 >= detector_->highBytes)
        throw RecipientListError(ListNamed(fileName) +
                                 " is not UTF-8, and its letters beyond ASCII are not those of Western text "
                                 "either; which character set it is written in cannot be told. It is not "
                                 "read, so that no address goes out wrong. Save it from its program as UTF-8 "
                                 "and choose it again.");
    return Charset::Windows1252;
}

DecodedList DecodeRecipientList(std::string_view bytes, std::string_view fileName) {
    // Only the first 4096 bytes decide the encoding.
    ListStart start = RecognizeListStart(bytes.substr(0, 4096));
    std::string_view body = bytes.substr(start.markLength);
    DecodedList list;
    list.byteOrderMark = start.markLength > 0;
    if (start.encoding == ListEncoding::Utf16Le || start.encoding == ListEncoding::Utf16Be) {
        bool bigEndian = start.encoding == ListEncoding::Utf16Be;
        Utf16Decoder decoder(bigEndian, std::string(fileName));
        decoder.Decode(body, list.text);
        decoder.Finish();
        list.charset = Charset(bigEndian ? "utf-16be" : "utf-16le");
    } else if (Contains(body, std::string_view("\0", 1))) {
        throw RecipientListError(NotTextRefusal(fileName));
    } else if (IsValidUtf8(body)) {
        list.text = body;
    } else if (start.encoding == ListEncoding::Utf8WithMark) {
        throw RecipientListError(UndecodableRefusal(fileName, "UTF-8"));
    } else {
        ListCharsetGuess guess;
        guess.Feed(body);
        list.charset = guess.Result(fileName);
        // Strict conversion: any byte that does not decode in the guessed charset refuses the
        // whole list.
        std::optional<std::string> text = ToUtf8Strictly(body, list.charset);
        if (!text) throw RecipientListError(UndecodableRefusal(fileName, list.charset.Name()));
        list.text = std::move(*text);
    }
    return list;
}

}  // namespace quillory
