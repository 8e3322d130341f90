#include "mail/message_writer.h"

#include <memory>
#include <optional>
#include <string_view>

#include "engine/file_io.h"
#include "engine/text_util.h"
#include "mail/gmime_support.h"
#include "mail/mail_address.h"
#include "mail/picture_files.h"
#include "mail/send_error.h"

namespace quillory::mail {

namespace {

// Longest line SMTP lets through unchanged, without its CR LF.
constexpr size_t kMaxLineLength = 998;

struct FormatOptionsFree {
    void operator()(GMimeFormatOptions* options) const { g_mime_format_options_free(options); }
};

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

std::string Quoted(std::string_view value) {
    std::string text = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\') text += '\\';
        text += c;
    }
    return text + '"';
}

// name="value", or for a UTF-8 value that is not ASCII the RFC 2231 form
// name*=utf-8''%XX that today's readers decode.
std::string Parameter(std::string_view name, std::string_view value) {
    std::string text(name);
    if (IsAscii(value)) return text + "=" + Quoted(value);
    text += "*=utf-8''";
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

// A text part of LF-ended lines (writing with DOS newlines makes every one CR LF).
// Plain ASCII goes as 7bit without a charset. Other bytes need their charset named and
// quoted-printable, as does a line too long for SMTP.
GObjectPtr<GMimeObject> TextPart(std::string_view subtype, const std::vector<std::string>& lines,
                                 std::string_view charset) {
    std::string content;
    bool ascii = true;
    bool longLine = false;
    for (const auto& line : lines) {
        ascii = ascii && IsAscii(line);
        longLine = longLine || line.size() > kMaxLineLength;
        content += line;
        content += '\n';
    }
    std::string contentType = "text/" + std::string(subtype);
    if (!ascii) contentType += "; charset=" + std::string(charset);
    auto encoding = ascii && !longLine ? GMIME_CONTENT_ENCODING_7BIT : GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE;
    return ContentPart(contentType, content, encoding);
}

// The name parameter of the picture's Content-Type: a name that is not ASCII goes in
// RFC 2047 form, which older readers understand where they do not know RFC 2231.
std::string NameParameter(std::string_view fileName) {
    if (IsAscii(fileName)) return Parameter("name", fileName);
    std::string value(fileName);
    char* encoded = g_mime_utils_header_encode_text(nullptr, value.c_str(), "utf-8");
    std::string text = "name=" + Quoted(encoded);
    g_free(encoded);
    return text;
}

GObjectPtr<GMimeObject> PicturePartOf(const PicturePart& picture) {
    // Read as the judgement before was: the file may have changed since.
    PictureFileRead read = ReadPictureFile(picture.storedPath);
    if (!read.problem.empty())
        throw SendError(SendError::Kind::Picture, "The picture \"" + picture.storedPath + "\" " + read.problem +
                                                      ", so the letter was not sent.");
    auto part = ContentPart(picture.contentType + "; " + NameParameter(picture.fileName), read.bytes,
                            GMIME_CONTENT_ENCODING_BASE64);
    g_mime_object_set_disposition(part.get(), GMIME_DISPOSITION_INLINE);
    SetWrittenValue(part.get(), "Content-Disposition", "inline; " + Parameter("filename", picture.fileName));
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

// An ordinary attachment: its type as found, its name in both the Content-Type's name
// (RFC 2047 where it is not ASCII, for older readers) and the Content-Disposition's
// filename (RFC 2231), its bytes in base64.
GObjectPtr<GMimeObject> AttachmentPartOf(const Attachment& attachment) {
    const std::string type = attachment.contentType.empty() ? "application/octet-stream" : attachment.contentType;
    auto part = ContentPart(type + "; " + NameParameter(attachment.fileName), attachment.bytes,
                            GMIME_CONTENT_ENCODING_BASE64);
    g_mime_object_set_disposition(part.get(), GMIME_DISPOSITION_ATTACHMENT);
    SetWrittenValue(part.get(), "Content-Disposition", "attachment; " + Parameter("filename", attachment.fileName));
    return part;
}

// With pictures: multipart/related holding multipart/alternative (plain, HTML) and
// then the pictures. Without: the multipart/alternative alone.
GObjectPtr<GMimeObject> LetterBody(const LetterMessage& message) {
    auto alternative = Multipart("alternative", "");
    g_mime_multipart_add(alternative.get(), TextPart("plain", SplitLines(message.plainText), "utf-8").get());
    g_mime_multipart_add(alternative.get(), TextPart("html", message.htmlLines, message.charset).get());
    if (message.pictures.empty()) return GObjectPtr<GMimeObject>(GMIME_OBJECT(alternative.release()));

    auto related = Multipart("related", "multipart/alternative");
    g_mime_multipart_add(related.get(), GMIME_OBJECT(alternative.get()));
    for (const auto& picture : message.pictures)
        g_mime_multipart_add(related.get(), PicturePartOf(picture).get());
    return GObjectPtr<GMimeObject>(GMIME_OBJECT(related.release()));
}

// With attachments: multipart/mixed holding the letter and then the attachments.
GObjectPtr<GMimeObject> MessageBody(const LetterMessage& message) {
    auto letter = LetterBody(message);
    if (message.attachments.empty()) return letter;
    auto mixed = Multipart("mixed", "");
    g_mime_multipart_add(mixed.get(), letter.get());
    for (const Attachment& attachment : message.attachments)
        g_mime_multipart_add(mixed.get(), AttachmentPartOf(attachment).get());
    return GObjectPtr<GMimeObject>(GMIME_OBJECT(mixed.release()));
}

// Cc: with each mailbox as mail programs write it. When a text names no mailbox (the
// check before a send names such texts), the header goes as the texts were typed.
void AddCopiesHeader(GMimeMessage* mime, const std::vector<std::string>& copies) {
    std::vector<Mailbox> mailboxes;
    std::string typed;
    for (const std::string& text : copies) {
        typed += (typed.empty() ? "" : ", ") + OnOneLine(text);
        if (std::optional<Mailbox> mailbox = ParseMailbox(OnOneLine(text))) mailboxes.push_back(*mailbox);
    }
    if (mailboxes.size() != copies.size()) {
        AddHeaderAsWritten(GMIME_OBJECT(mime), "Cc", typed);
        return;
    }
    for (const Mailbox& mailbox : mailboxes)
        g_mime_message_add_mailbox(mime, GMIME_ADDRESS_TYPE_CC, mailbox.name.c_str(), mailbox.address.c_str());
}

// From: and To: as mail programs write them: "Name <address>" with the name in RFC 2047
// form where it is not ASCII, and a To: without a name as "<address>". A text that
// names no mailbox goes as it was typed, on one line; an empty one is left out.
void AddAddressHeader(GMimeMessage* mime, GMimeAddressType type, std::string_view text) {
    const char* header = type == GMIME_ADDRESS_TYPE_FROM ? "From" : "To";
    std::optional<Mailbox> mailbox = ParseMailbox(OnOneLine(text));
    if (!mailbox) {
        if (text.find_first_not_of(" \t") != std::string_view::npos)
            AddHeaderAsWritten(GMIME_OBJECT(mime), header, text);
        return;
    }
    if (!mailbox->name.empty() || type == GMIME_ADDRESS_TYPE_FROM) {
        g_mime_message_add_mailbox(mime, type, mailbox->name.c_str(), mailbox->address.c_str());
        return;
    }
    GObjectPtr<InternetAddress> address(internet_address_mailbox_new(nullptr, mailbox->address.c_str()));
    char* written = internet_address_to_string(address.get(), nullptr, TRUE);
    AddHeaderAsWritten(GMIME_OBJECT(mime), header, "<" + std::string(written) + ">");
    g_free(written);
}

// The domain of the sender's address, which makes the Message-ID unique.
std::string MessageIdDomain(std::string_view from) {
    std::string address = EnvelopeAddress(OnOneLine(from));
    size_t at = address.rfind('@');
    if (at != std::string::npos && at + 1 < address.size()) return address.substr(at + 1);
    return g_get_host_name();
}

} // namespace

std::string WriteMessage(const LetterMessage& message, std::time_t date) {
    InitialiseGMimeOnce();
    auto body = MessageBody(message);  // first: an unreadable picture stops here

    GObjectPtr<GMimeMessage> mime(g_mime_message_new(FALSE));
    auto* object = GMIME_OBJECT(mime.get());
    AddAddressHeader(mime.get(), GMIME_ADDRESS_TYPE_FROM, message.from);
    AddAddressHeader(mime.get(), GMIME_ADDRESS_TYPE_TO, message.to);
    if (!message.cc.empty()) AddCopiesHeader(mime.get(), message.cc);  // the blind copies never
    if (!message.subject.empty()) g_mime_message_set_subject(mime.get(), OnOneLine(message.subject).c_str(), "utf-8");
    GDateTime* localDate = g_date_time_new_from_unix_local(static_cast<gint64>(date));
    g_mime_message_set_date(mime.get(), localDate);
    g_date_time_unref(localDate);
    char* messageId = g_mime_utils_generate_message_id(MessageIdDomain(message.from).c_str());
    g_mime_message_set_message_id(mime.get(), messageId);
    g_free(messageId);
    g_mime_message_set_mime_part(mime.get(), body.get());  // adds MIME-Version and Content-Type

    std::unique_ptr<GMimeFormatOptions, FormatOptionsFree> options(g_mime_format_options_new());
    g_mime_format_options_set_newline_format(options.get(), GMIME_NEWLINE_FORMAT_DOS);
    GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(object, options.get(), stream.get());
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
    return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

} // namespace quillory::mail
