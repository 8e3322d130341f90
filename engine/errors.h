// Typed errors raised by the engine. Each carries a message meant for a person.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace quillory {

class EngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A field directive whose companion value is not a usable label number, and where in
// the template the directive stands when that is known.
class DirectiveError : public EngineError {
public:
    DirectiveError(std::string directive, std::string value, const std::string& reason)
        : DirectiveError(std::move(directive), std::move(value), reason, 0, 0) {}
    const std::string& directive() const { return directive_; }
    const std::string& value() const { return value_; }
    // Byte offset (from 0) and line (from 1) of the directive; line 0 when not known.
    size_t offset() const { return offset_; }
    size_t line() const { return line_; }
    // The same error, placed at `offset` of `text`.
    DirectiveError At(std::string_view text, size_t offset) const {
        size_t line = 1;
        for (size_t i = 0; i < offset && i < text.size(); ++i) line += text[i] == '\n';
        return DirectiveError(directive_, value_, reason_, offset, line);
    }

private:
    DirectiveError(std::string directive, std::string value, const std::string& reason, size_t offset,
                   size_t line)
        : EngineError(
              "Directive \"" + directive + "\"" +
              (line ? " (line " + std::to_string(line) + ", byte " + std::to_string(offset) + ")" : "") +
              ": value \"" + value + "\" " + reason),
          directive_(std::move(directive)),
          value_(std::move(value)),
          reason_(reason),
          offset_(offset),
          line_(line) {}

    std::string directive_;
    std::string value_;
    std::string reason_;
    size_t offset_ = 0;
    size_t line_ = 0;
};

// A template file name too short to carry the two-letter language prefix.
class LanguageVariantError : public EngineError {
public:
    using EngineError::EngineError;
};

// A file operation that failed; the message names the file.
class FileError : public EngineError {
public:
    FileError(const std::string& messageFormat, std::string path)
        : EngineError(Format(messageFormat, path)), path_(std::move(path)) {}
    const std::string& path() const { return path_; }

private:
    static std::string Format(const std::string& format, const std::string& path) {
        auto at = format.find("%s");
        return at == std::string::npos ? format : format.substr(0, at) + path + format.substr(at + 2);
    }
    std::string path_;
};

class FileReadError : public FileError {
public:
    explicit FileReadError(std::string path) : FileError("Cannot open file %s", std::move(path)) {}
};

class FileCreateError : public FileError {
public:
    explicit FileCreateError(std::string path) : FileError("Cannot create file %s", std::move(path)) {}
};

// A settings or companion file that could not be written.
class ProfileWriteError : public FileError {
public:
    explicit ProfileWriteError(std::string path) : FileError("Unable to write to %s", std::move(path)) {}
};

}  // namespace quillory
