/*
 * Writes and reads the folder that records a list send. WriteSendRecord copies each named file
 * into files/<hash>/, writes letter.record with FieldWriter through a temporary file and a rename,
 * and then removes copies the new record does not name; it tries beside the list first and falls
 * back to the state folder. ReadSendRecord parses with FieldReader, which checks each
 * length-prefixed field, and then rehashes every stored copy, so a changed or missing copy is
 * refused. Both sides build a copy's path through StoredPath from the folder, the hash and the
 * file name.
 */
#include "mail/send_record.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <set>

#include "engine/errors.h"
#include "engine/file_io.h"
#include "mail/send_journal_place.h"

namespace quillory::mail {

namespace {

// The header includes its line break, and FieldReader starts reading fields just after it.
constexpr std::string_view kHeader = "quillory send record 1\n";
constexpr const char* kRecordFile = "/letter.record";
constexpr const char* kFilesFolder = "/files";
constexpr const char* kPdfFolder = "/pdf";

// An empty name, "." or ".." becomes "file", so a copy never lands on its hash folder or that
// folder's parent.
std::string FileNameOf(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    return name.empty() || name == "." || name == ".." ? std::string("file") : name;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    // lstat: a link to a folder does not count as a folder.
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A folder of the record: made when missing; never a link, and one we may write in.
bool UsableFolder(const std::string& path) {
    // Made with mode 0755 when missing, then it must be a real folder that the real user may write
    // in and enter.
    if (!IsFolder(path) && ::mkdir(path.c_str(), 0755) != 0) return false;
    return IsFolder(path) && ::access(path.c_str(), W_OK | X_OK) == 0;
}

// Writes `bytes` to a new file in `path`'s folder and renames it over `path`: a link
// standing at `path` is replaced, never written through.
bool WriteByRenaming(const std::string& path, std::string_view bytes) {
    std::string temporary = path + ".XXXXXX";
    // mkstemp fills in the six X's and creates the file exclusively in the same folder, so the
    // rename stays on one file system.
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    ::fchmod(fd, 0644);
    // fsync comes before the rename so the new bytes are on disk first. A failed close also counts
    // as not written, and on any failure the temporary file goes and the file at `path` stays as
    // it was.
    bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// The bytes of a plain file, not through a link at its end; nothing otherwise.
std::optional<std::string> ReadPlainFile(const std::string& path) {
    // O_NOFOLLOW refuses a link as the last component; O_NONBLOCK keeps open from waiting on a
    // FIFO, which fstat then rejects as not a plain file.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::optional<std::string> bytes;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        std::string read;
        char buffer[65536];
        ssize_t got = 0;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0) read.append(buffer, static_cast<size_t>(got));
        // Only a read that ended at end-of-file counts; a read error gives nullopt even after some
        // bytes arrived.
        if (got == 0) bytes = std::move(read);
    }
    ::close(fd);
    return bytes;
}

void RemoveTree(const std::string& path) {
    std::error_code ignored;
    // Errors are ignored; remove_all removes a symbolic link itself, not what it points to.
    std::filesystem::remove_all(path, ignored);
}

class FieldWriter {
public:
    // Any bytes, line breaks included, may be in a value, since its length and not a delimiter
    // ends it: Add("cc", "a@b") appends "cc 3\na@b\n".
    void Add(const std::string& name, std::string_view value) {
        out_ += name + ' ' + std::to_string(value.size()) + '\n';
        out_.append(value);
        out_ += '\n';
    }
    // Numbers go as decimal text: per-minute 30 becomes "per-minute 2\n30\n".
    void Add(const std::string& name, long long value) { Add(name, std::to_string(value)); }
    std::string Finish() {
        // Appends "end 0\n\n"; the reader needs this to stop.
        Add("end", "");
        return std::move(out_);
    }

private:
    std::string out_ = std::string(kHeader);
};

std::string SizeText(const RecordedPicture& picture) {
    // Width and height share one field, separated by a space, as in "640 480".
    return std::to_string(picture.width) + ' ' + std::to_string(picture.height);
}

class FieldReader {
public:
    // Walks the fields from just after the header; every inconsistency throws SendRecordError
    // through Damaged, naming `where`.
    FieldReader(std::string_view bytes, const std::string& where) : bytes_(bytes), where_(where) {}

    [[noreturn]] void Damaged(const std::string& what) const {
        throw SendRecordError(
            "The send record \"" + where_ + "\" is damaged (" + what +
            "), so the letter as it was when the send began is not known. Nothing was sent; "
            "start the send again from the top to send the letter as it stands now.");
    }

    // The next field; false after "end".
    bool Next(std::string& name, std::string_view& value) {
        const size_t lineEnd = bytes_.find('\n', at_);
        if (lineEnd == std::string_view::npos) Damaged("it is cut short");
        const std::string_view line = bytes_.substr(at_, lineEnd - at_);
        // The length follows the last space of the line; a space at position 0 leaves no name.
        const size_t space = line.rfind(' ');
        if (space == std::string_view::npos || space == 0) Damaged("a field without a name or a length");
        size_t length = 0;
        const std::string_view digits = line.substr(space + 1);
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
        if (error != std::errc() || end != digits.data() + digits.size())
            Damaged("a field with a bad length");
        name.assign(line.substr(0, space));
        at_ = lineEnd + 1;
        // The value and its closing line break must both fit in what remains. The test is written
        // with subtractions so a huge length cannot overflow; with 10 bytes left, a length of 10
        // is cut short because no byte is left for the break.
        if (length > bytes_.size() - at_ || bytes_.size() - at_ - length < 1) Damaged("it is cut short");
        value = bytes_.substr(at_, length);
        at_ += length;
        // Reading this byte is in range, since the check above left at least one byte after the
        // value.
        if (bytes_[at_] != '\n') Damaged("a field longer than it says");
        ++at_;
        // The "end" field is consumed too, so Position then points just past it.
        return name != "end";
    }

    long long Number(std::string_view text) const {
        long long number = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error != std::errc() || end != text.data() + text.size()) Damaged("a number that cannot be read");
        return number;
    }

    // The tag after the dot of "entry.1101".
    int Tag(const std::string& name) const {
        // "entry.12" gives 12.
        return static_cast<int>(Number(std::string_view(name).substr(name.find('.') + 1)));
    }

    size_t Position() const { return at_; }

private:
    std::string_view bytes_;
    std::string where_;
    size_t at_ = kHeader.size();
};

bool StartsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// glib returns a newly allocated lower-case hex string, which is copied and then freed.
std::string ContentHash(std::string_view bytes) {
    gchar* hex = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()),
                                             bytes.size());
    std::string hash(hex);
    g_free(hex);
    return hash;
}

std::string ListIdentity(std::string_view bytes) {
    // Three bytes give "3:" followed by 64 hex digits.
    return std::to_string(bytes.size()) + ':' + ContentHash(bytes);
}

std::string SendRecord::StoredPath(const std::string& folder, const RecordedFile& file) const {
    // A file without a hash goes under "missing"; writing and checking both use this, as in
    // "<folder>/files/<hash>/body.html".
    return folder + kFilesFolder + '/' + (file.hash.empty() ? std::string("missing") : file.hash) + '/' +
           FileNameOf(file.path);
}

// The optional fields cc, bcc, pdf and the field choices are left out when empty or unset, and the
// reader then keeps their defaults. Picture slots are written as picture1 to picture4, and
// "fields.chosen" comes before its fieldbox and field fields because the reader needs it first.
std::string WriteSendRecordBytes(const SendRecord& record) {
    FieldWriter out;
    out.Add("started", static_cast<long long>(record.started));
    out.Add("template.path", record.templatePath);
    out.Add("template.title", record.templateTitle);
    out.Add("template.bytes", record.workingTemplate);
    out.Add("substitutions", record.substitutions);
    out.Add("charset", record.charset);
    out.Add("companion.charset", record.companionCharset);
    for (const auto& [tag, text] : record.entries) out.Add("entry." + std::to_string(tag), text);
    for (const auto& [tag, caption] : record.captions) out.Add("caption." + std::to_string(tag), caption);
    out.Add("body.path", record.letterBody.path);
    out.Add("body.hash", record.letterBody.hash);
    for (size_t slot = 0; slot < record.pictures.size(); ++slot) {
        const RecordedPicture& picture = record.pictures[slot];
        const std::string name = "picture" + std::to_string(slot + 1);
        out.Add(name + ".path", picture.file.path);
        out.Add(name + ".hash", picture.file.hash);
        out.Add(name + ".size", SizeText(picture));
        out.Add(name + ".chosen", picture.chosenByPerson ? 1 : 0);
    }
    out.Add("subject", record.subject);
    out.Add("from", record.from);
    out.Add("subject.filled", record.fillSubject ? 1 : 0);
    if (!record.cc.empty()) out.Add("cc", record.cc);
    if (!record.bcc.empty()) out.Add("bcc", record.bcc);
    if (record.asPdf) {
        out.Add("pdf", 1);
        out.Add("pdf-message.path", record.pdfMessage.path);
        out.Add("pdf-message.hash", record.pdfMessage.hash);
    }
    out.Add("list.path", record.listPath);
    out.Add("list.identity", record.listIdentity);
    if (record.fieldChoices) {
        out.Add("fields.chosen", 1);
        for (const auto& [tag, titles] : *record.fieldChoices) {
            // An empty "fieldbox.<tag>" marks the tag, so a tag with no titles is still read back
            // as present.
            out.Add("fieldbox." + std::to_string(tag), "");
            for (const std::string& title : titles) out.Add("field." + std::to_string(tag), title);
        }
    }
    out.Add("server.host", record.server.host);
    out.Add("server.port", record.server.port);
    out.Add("server.user", record.server.user);
    out.Add("server.ca", record.server.caFile);
    out.Add("limit.connect", record.server.limits.connect);
    out.Add("limit.reply", record.server.limits.reply);
    out.Add("limit.message", record.server.limits.message);
    out.Add("keep-connection", record.keepConnection ? 1 : 0);
    out.Add("repeats-too", record.repeatsToo ? 1 : 0);
    out.Add("per-minute", record.messagesPerMinute);
    out.Add("retry-pause", record.retryPauseSeconds);
    return out.Finish();
}

// Fields may come in any order, and a later field of the same name overwrites an earlier one,
// except captions and "field.<tag>", which accumulate.
SendRecord ReadSendRecordBytes(std::string_view bytes, const std::string& where) {
    FieldReader in(bytes, where);
    if (bytes.substr(0, kHeader.size()) != kHeader) in.Damaged("it does not begin as a send record");
    SendRecord record;
    std::string name;
    std::string_view value;
    auto number = [&] { return in.Number(value); };
    auto slot = [&]() -> RecordedPicture& {
        // The single character after "picture" picks the slot: '1' to '4' become 0 to 3, and
        // anything else, such as "picture5.path", is damage. The caller has checked that name[8]
        // exists.
        const int n = name[7] - '1';
        if (n < 0 || n > 3) in.Damaged("a picture slot that does not exist");
        return record.pictures[static_cast<size_t>(n)];
    };
    while (in.Next(name, value)) {
        const std::string text(value);
        if (name == "started")
            record.started = static_cast<std::time_t>(number());
        else if (name == "template.path")
            record.templatePath = text;
        else if (name == "template.title")
            record.templateTitle = text;
        else if (name == "template.bytes")
            record.workingTemplate = text;
        else if (name == "substitutions")
            record.substitutions = text;
        else if (name == "charset")
            record.charset = text;
        else if (name == "companion.charset")
            record.companionCharset = text;
        else if (StartsWith(name, "entry."))
            record.entries[in.Tag(name)] = text;
        else if (StartsWith(name, "caption."))
            record.captions.emplace_back(in.Tag(name), text);
        else if (name == "body.path")
            record.letterBody.path = text;
        else if (name == "body.hash")
            record.letterBody.hash = text;
        else if (StartsWith(name, "picture") && name.size() > 8 && name[8] == '.') {
            RecordedPicture& picture = slot();
            // The part after "pictureN."; an unknown part is passed over.
            const std::string field = name.substr(9);
            if (field == "path")
                picture.file.path = text;
            else if (field == "hash")
                picture.file.hash = text;
            else if (field == "chosen")
                picture.chosenByPerson = number() != 0;
            else if (field == "size") {
                // The first space splits width from height: "640 480" gives 640 and 480.
                const size_t space = text.find(' ');
                if (space == std::string::npos) in.Damaged("a picture size that cannot be read");
                picture.width = static_cast<int>(in.Number(std::string_view(text).substr(0, space)));
                picture.height = static_cast<int>(in.Number(std::string_view(text).substr(space + 1)));
            }
        } else if (name == "subject")
            record.subject = text;
        else if (name == "from")
            record.from = text;
        else if (name == "subject.filled")
            record.fillSubject = number() != 0;
        else if (name == "cc")
            record.cc = text;
        else if (name == "bcc")
            record.bcc = text;
        else if (name == "pdf")
            record.asPdf = number() != 0;
        else if (name == "pdf-message.path")
            record.pdfMessage.path = text;
        else if (name == "pdf-message.hash")
            record.pdfMessage.hash = text;
        else if (name == "list.path")
            record.listPath = text;
        else if (name == "list.identity")
            record.listIdentity = text;
        else if (name == "fields.chosen")
            record.fieldChoices.emplace();
        else if (StartsWith(name, "fieldbox.") && record.fieldChoices)
            (*record.fieldChoices)[in.Tag(name)];
        else if (StartsWith(name, "field.") && record.fieldChoices)
            (*record.fieldChoices)[in.Tag(name)].push_back(text);
        else if (name == "server.host")
            record.server.host = text;
        else if (name == "server.port")
            record.server.port = text;
        else if (name == "server.user")
            record.server.user = text;
        else if (name == "server.ca")
            record.server.caFile = text;
        else if (name == "limit.connect")
            record.server.limits.connect = static_cast<int>(number());
        else if (name == "limit.reply")
            record.server.limits.reply = static_cast<int>(number());
        else if (name == "limit.message")
            record.server.limits.message = static_cast<int>(number());
        else if (name == "keep-connection")
            record.keepConnection = number() != 0;
        else if (name == "repeats-too")
            record.repeatsToo = number() != 0;
        else if (name == "per-minute")
            record.messagesPerMinute = static_cast<int>(number());
        else if (name == "retry-pause")
            record.retryPauseSeconds = static_cast<int>(number());
        // A field of a later version is passed over.
    }
    // Nothing may follow the "end" field.
    if (in.Position() != bytes.size()) in.Damaged("bytes after its end");
    // Only these two fields are required; every other field keeps its default when absent.
    if (record.workingTemplate.empty() || record.listPath.empty())
        in.Damaged("it names no template or no list");
    return record;
}

std::string SendRecordPlaces::Current() const {
    // The kept record wins whenever it is a real folder; a link there does not count.
    return !kept.empty() && IsFolder(kept) ? kept : beside;
}

SendRecordPlaces SendRecordPlacesFor(const std::string& listPath) {
    const JournalPlaces journal = JournalPlacesFor(listPath);
    SendRecordPlaces places;
    places.beside = listPath + ".send";
    if (!journal.kept.empty())  // "<name>-<print>.journal" -> "<name>-<print>.send"
        places.kept =
            journal.kept.substr(0, journal.kept.size() - std::string_view(".journal").size()) + ".send";
    return places;
}

// `record` is taken by value because copy fills in its hashes. writeIn may run twice, and copy
// clears each hash first, so a failed first attempt leaves none behind.
std::string WriteSendRecord(const SendRecordPlaces& places, SendRecord record) {
    auto writeIn = [&](const std::string& folder) {
        const std::string files = folder + kFilesFolder;
        if (!UsableFolder(folder) || !UsableFolder(files)) return false;
        // Every hash the new record names, so that the clean-up below removes only other copies.
        std::set<std::string> kept;
        auto copy = [&](RecordedFile& file) {
            file.hash.clear();
            if (file.path.empty()) return true;
            const std::optional<std::string> bytes = ReadFileBytes(file.path);
            if (!bytes) return true;  // the letter leaves it out now, and will then
            file.hash = ContentHash(*bytes);
            kept.insert(file.hash);
            const std::string stored = record.StoredPath(folder, file);
            // A copy already holding the same bytes is left alone; otherwise it is written by
            // renaming into its own hash folder.
            if (ReadPlainFile(stored) == bytes) return true;
            return UsableFolder(files + '/' + file.hash) && WriteByRenaming(stored, *bytes);
        };
        if (!copy(record.letterBody) || !copy(record.pdfMessage)) return false;
        RemoveTree(folder + kPdfFolder);  // the letters of an earlier send of this list
        for (RecordedPicture& picture : record.pictures)
            if (!copy(picture.file)) return false;
        // The record file comes after all copies, so it never names a copy not yet in place. Old
        // copies are removed only afterwards, so a kill in between leaves extra copies, not
        // missing ones.
        if (!WriteByRenaming(folder + kRecordFile, WriteSendRecordBytes(record))) return false;
        // Copies of an earlier record of this list that this one does not name.
        if (DIR* dir = ::opendir(files.c_str())) {
            std::vector<std::string> old;
            while (const dirent* entry = ::readdir(dir)) {
                const std::string entryName = entry->d_name;
                if (entryName != "." && entryName != ".." && !kept.contains(entryName))
                    old.push_back(entryName);
            }
            ::closedir(dir);
            for (const std::string& name : old) RemoveTree(files + '/' + name);
        }
        return true;
    };
    // Beside the list first; success drops the state folder's record so that Current picks the
    // beside one.
    if (writeIn(places.beside)) {
        if (!places.kept.empty()) RemoveTree(places.kept);  // the one beside the list is the latest again
        return places.beside;
    }
    // With no state folder there is nowhere else to go, and the error names the beside record
    // file.
    if (places.kept.empty()) throw FileCreateError(places.beside + kRecordFile);
    std::error_code ignored;
    const std::filesystem::path parent = std::filesystem::path(places.kept).parent_path();
    // The state folder is made and kept to its owner (0700), as for journals; if it is not a real
    // folder, the error names the kept record file.
    std::filesystem::create_directories(parent, ignored);
    ::chmod(parent.c_str(), 0700);
    if (!IsFolder(parent.string()) || !writeIn(places.kept)) throw FileCreateError(places.kept + kRecordFile);
    return places.kept;
}

std::optional<SendRecord> ReadSendRecord(const std::string& folder) {
    const std::string path = folder + kRecordFile;
    struct stat info {};
    // nullopt only when the folder or its record file cannot be looked up at all; a record entry
    // that exists but is no plain file is an error.
    if (::lstat(folder.c_str(), &info) != 0 || ::lstat(path.c_str(), &info) != 0) return std::nullopt;
    const std::optional<std::string> bytes = ReadPlainFile(path);
    if (!bytes)
        throw SendRecordError(
            "The send record \"" + path +
            "\" cannot be read (it is not a plain file, or it may not be read), so the letter "
            "as it was when the send began is not known. Nothing was sent.");
    SendRecord record = ReadSendRecordBytes(*bytes, path);
    // A file with an empty hash was never copied and is not checked; any other must be a plain
    // file whose bytes hash to the recorded value.
    auto check = [&](const RecordedFile& file, const std::string& what) {
        if (file.hash.empty()) return;
        const std::string stored = record.StoredPath(folder, file);
        const std::optional<std::string> copy = ReadPlainFile(stored);
        if (!copy || ContentHash(*copy) != file.hash)
            throw SendRecordError(
                "The send record in \"" + folder + "\" lacks its copy of " + what + " \"" + file.path +
                "\" (\"" + stored +
                "\" is missing or was changed), so the letter as it was when the send began "
                "cannot be made. Nothing was sent; start the send again from the top to send "
                "the letter as it stands now.");
    };
    check(record.letterBody, "the letter body");
    check(record.pdfMessage, "the message that goes with the PDF");
    for (const RecordedPicture& picture : record.pictures) check(picture.file, "the picture");
    return record;
}

std::string SendRecordPdfFolder(const std::string& folder) {
    const std::string pdfs = folder + kPdfFolder;
    // Made when missing, and it must be a real folder the user can write in.
    if (!UsableFolder(pdfs)) throw FileCreateError(pdfs);
    return pdfs;
}

void RemoveSendRecord(const std::string& folder) {
    // Only a real folder is removed; a link standing at that place is left.
    if (IsFolder(folder)) RemoveTree(folder);
}

}  // namespace quillory::mail
