// Typed errors raised by the engine. Each carries a message meant for a person.
#pragma once

#include <stdexcept>
#include <string>

namespace quillory {

class EngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A field directive whose companion value is not a usable label number.
class DirectiveError : public EngineError {
public:
    DirectiveError(std::string directive, std::string value, const std::string& reason)
        : EngineError("Directive \"" + directive + "\": value \"" + value + "\" " + reason),
          directive_(std::move(directive)), value_(std::move(value)) {}
    const std::string& directive() const { return directive_; }
    const std::string& value() const { return value_; }

private:
    std::string directive_;
    std::string value_;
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

} // namespace quillory
