#include "mail/message_writer.h"

#include <gmime/gmime.h>

#include <memory>
#include <mutex>
#include <string_view>

#include "engine/file_io.h"
#include "mail/send_error.h"

namespace quillory::mail {

namespace {

// Longest line SMTP lets through unchanged, without its CR LF.
constexpr size_t kMaxLineLength = 998;

struct GObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct FormatOptionsFree {
    void operator()(GMimeFormatOptions* options) const { g_mime_format_options_free(options); }
};

void InitialiseGMimeOnce() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

bool IsAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// A line break inside a header value would end the header there.
std::string OnOneLine(std::string_view value) {
    std::string line(value);
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    return line;
}

// Replaces the value GMime would write for an existing header. GMime re-formats what
// it is given (addresses parsed and re-written, parameters unquoted, an unknown
// subtype turned into application/octet-stream); these headers go out as they are.
void SetWrittenValue(GMimeObject* object, const char* name, std::string_view value) {
    GMimeHeader* header = g_mime_header_list_get_header(g_mime_object_get_header_list(object), name);
    // Appended rather than " " + value: GCC 12 warns (-Wrestrict) about its own inlined
    // string insert in that form.
    std::string raw = " ";
    raw += OnOneLine(value);
    raw += '\n';
    g_mime_header_set_raw_value(header, raw.c_str());
}

void AddHeaderAsWritten(GMimeObject* object, const char* name, std::string_view value) {
    g_mime_object_set_header(object, name, "", nullptr);
    SetWrittenValue(object, name, value);
}

// name="value", or the RFC 2231 form name*=charset''%XX for a non-ASCII value.
std::string Parameter(std::string_view name, std::string_view value, std::string_view charset) {
    std::string text(name);
    if (IsAscii(value)) {
        text += "=\"";
        for (char c : value) {
            if (c == '"' || c == '\\') text += '\\';
            text += c;
        }
        return text + '"';
    }
    text += "*=" + std::string(charset) + "''";
    constexpr std::string_view kPlain = "!#$&+-.^_`|~";
    constexpr char kHex[] = "0123456789ABCDEF";
    for (char c : value) {
        auto byte = static_cast<unsigned char>(c);
        bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alphanumeric || kPlain.find(c) != std::string_view::npos) {
            text += c;
        } else {
            text += '%';
            text += kHex[byte >> 4];
            text += kHex[byte & 0xF];
        }
    }
    return text;
}

GObjectPtr<GMimeObject> ContentPart(std::string_view contentType, std::string_view content,
                                    GMimeContentEncoding encoding) {
    GObjectPtr<GMimePart> part(g_mime_part_new());
    SetWrittenValue(GMIME_OBJECT(part.get()), "Content-Type", contentType);
    g_mime_part_set_content_encoding(part.get(), encoding);
    GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(content.data(), content.size()));
    GObjectPtr<GMimeDataWrapper> wrapper(
        g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part.get(), wrapper.get());
    return GObjectPtr<GMimeObject>(GMIME_OBJECT(part.release()));
}

// Lines end in LF here; writing with DOS newlines makes every one CR LF.
GObjectPtr<GMimeObject> PlainTextPart() {
    return ContentPart("text/plain", std::string(kPlainTextLine) + "\n", GMIME_CONTENT_ENCODING_7BIT);
}

// Plain ASCII goes as 7bit without a charset. Other bytes need their charset named and
// quoted-printable, as does a line too long for SMTP.
GObjectPtr<GMimeObject> HtmlPart(const LetterMessage& message) {
    std::string content;
    bool ascii = true;
    bool longLine = false;
    for (const auto& line : message.htmlLines) {
        ascii = ascii && IsAscii(line);
        longLine = longLine || line.size() > kMaxLineLength;
        content += line;
        content += '\n';
    }
    std::string contentType = ascii ? "text/html" : "text/html; charset=" + message.charset;
    auto encoding = ascii && !longLine ? GMIME_CONTENT_ENCODING_7BIT : GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE;
    return ContentPart(contentType, content, encoding);
}

GObjectPtr<GMimeObject> PicturePartOf(const PicturePart& picture, std::string_view charset) {
    auto bytes = ReadFileBytes(picture.storedPath);
    if (!bytes)
        throw SendError(SendError::Kind::Picture,
                        "The picture \"" + picture.storedPath + "\" could not be read, so the letter was not sent.");
    auto part = ContentPart(picture.contentType + "; " + Parameter("name", picture.fileName, charset), *bytes,
                            GMIME_CONTENT_ENCODING_BASE64);
    g_mime_object_set_disposition(part.get(), GMIME_DISPOSITION_INLINE);
    SetWrittenValue(part.get(), "Content-Disposition", "inline; " + Parameter("filename", picture.fileName, charset));
    AddHeaderAsWritten(part.get(), "Content-ID", "<" + picture.contentId + ">");
    return part;
}

GObjectPtr<GMimeMultipart> Multipart(const char* subtype, std::string_view typeParameter) {
    GObjectPtr<GMimeMultipart> multipart(g_mime_multipart_new_with_subtype(subtype));
    g_mime_multipart_set_boundary(multipart.get(), nullptr);
    std::string contentType = std::string("multipart/") + subtype;
    if (!typeParameter.empty()) contentType += "; type=\"" + std::string(typeParameter) + "\"";
    contentType += "; boundary=\"" + std::string(g_mime_multipart_get_boundary(multipart.get())) + "\"";
    SetWrittenValue(GMIME_OBJECT(multipart.get()), "Content-Type", contentType);
    return multipart;
}

// With pictures: multipart/related holding multipart/alternative (plain, HTML) and
// then the pictures. Without: the multipart/alternative alone.
GObjectPtr<GMimeObject> MessageBody(const LetterMessage& message) {
    auto alternative = Multipart("alternative", "");
    g_mime_multipart_add(alternative.get(), PlainTextPart().get());
    g_mime_multipart_add(alternative.get(), HtmlPart(message).get());
    if (message.pictures.empty()) return GObjectPtr<GMimeObject>(GMIME_OBJECT(alternative.release()));

    auto related = Multipart("related", "multipart/alternative");
    g_mime_multipart_add(related.get(), GMIME_OBJECT(alternative.get()));
    for (const auto& picture : message.pictures)
        g_mime_multipart_add(related.get(), PicturePartOf(picture, message.charset).get());
    return GObjectPtr<GMimeObject>(GMIME_OBJECT(related.release()));
}

} // namespace

std::string WriteMessage(const LetterMessage& message, std::time_t date) {
    InitialiseGMimeOnce();
    auto body = MessageBody(message);  // first: an unreadable picture stops here

    GObjectPtr<GMimeMessage> mime(g_mime_message_new(FALSE));
    auto* object = GMIME_OBJECT(mime.get());
    AddHeaderAsWritten(object, "From", message.from);
    AddHeaderAsWritten(object, "To", message.to);
    if (!message.subject.empty()) g_mime_message_set_subject(mime.get(), OnOneLine(message.subject).c_str(), "utf-8");
    GDateTime* localDate = g_date_time_new_from_unix_local(static_cast<gint64>(date));
    g_mime_message_set_date(mime.get(), localDate);
    g_date_time_unref(localDate);
    g_mime_message_set_mime_part(mime.get(), body.get());  // adds MIME-Version and Content-Type

    std::unique_ptr<GMimeFormatOptions, FormatOptionsFree> options(g_mime_format_options_new());
    g_mime_format_options_set_newline_format(options.get(), GMIME_NEWLINE_FORMAT_DOS);
    GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(object, options.get(), stream.get());
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
    return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

} // namespace quillory::mail
