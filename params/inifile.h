#pragma once

// Key-by-key access to one settings file below the program folder.

#include "platform/profile.h"

#include <filesystem>
#include <string>
#include <string_view>

class CCfgFile {
public:
    virtual ~CCfgFile() = default;
    virtual std::string GetString(std::string_view section, std::string_view key) = 0;
    virtual int GetInt(std::string_view section, std::string_view key, int fallback) = 0;
    virtual double GetDouble(std::string_view section, std::string_view key) = 0;
    virtual bool WriteDouble(std::string_view section, std::string_view key, double value, int kind) = 0;
    virtual bool WriteInt(std::string_view section, std::string_view key, int value) = 0;
    virtual bool WriteString(std::string_view section, std::string_view key, std::string_view value) = 0;
};

// One settings file, named relative to the program folder ("quillon.ini", "\cfg\a.ini").
//
// The file is read once when the object is made; writes change that copy and reach the disk in one
// piece (temporary file and rename) at Flush() or when the object goes, so a burst of writes costs one
// file write and a failed write leaves the old file whole. A file that does not exist reads as empty
// and is created by the first flush that has something to write; Exists() tells the caller, who
// decides whether a missing file is an error. A file that is there but could not be read (no regular
// file, too large, unreadable) is never written over.
class CIniFile : public CCfgFile {
public:
    explicit CIniFile(std::string_view name);
    // The same below another folder (the calibration sets live in the test folder).
    CIniFile(const std::filesystem::path& folder, std::string_view name);
    ~CIniFile() override;
    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;

    std::string GetString(std::string_view section, std::string_view key) override;
    int GetInt(std::string_view section, std::string_view key, int fallback) override;
    double GetDouble(std::string_view section, std::string_view key) override;
    // "%.2f" for kind 2, "%.4f" for every other kind.
    bool WriteDouble(std::string_view section, std::string_view key, double value, int kind) override;
    bool WriteInt(std::string_view section, std::string_view key, int value) override;
    // False, with nothing written, for a value holding a line break (see IniDocument::Set).
    bool WriteString(std::string_view section, std::string_view key, std::string_view value) override;

    bool DeleteSection(std::string_view section);

    // True when the file was there and readable when the object was made.
    bool Exists() const { return exists_; }
    // Writes pending changes; false when the file could not be written. Also true when nothing changed.
    bool Flush();
    // False once any write was refused or a flush failed.
    bool WritesOk() const { return writesOk_; }

    const std::filesystem::path& Path() const { return path_; }
    // The file as read (and changed since), for the readers' reports of what they did not find.
    const platform::profile::IniDocument& Document() const { return doc_; }

private:
    std::filesystem::path path_;
    platform::profile::IniDocument doc_;
    bool exists_ = false;
    bool dirty_ = false;
    bool writesOk_ = true;
};
