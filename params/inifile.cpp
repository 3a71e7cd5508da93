/*
 * Keeps one settings file as a document in memory: getters read it, setters change it and mark it
 * dirty, and Flush() saves the whole of it. The typed writers go through WriteString(), so its
 * handling of refused values holds for them too.
 */
#include "params/inifile.h"

#include "params/textutil.h"
#include "platform/programfolder.h"

CIniFile::CIniFile(std::string_view name) : path_(platform::PathBelow(platform::ProgramFolder(), name)) {
    exists_ = doc_.Load(path_);
}

CIniFile::CIniFile(const std::filesystem::path& folder, std::string_view name)
    : path_(platform::PathBelow(folder, name)) {
    exists_ = doc_.Load(path_);
}

CIniFile::~CIniFile() {
    // The result is lost here; a caller who must know whether the save worked calls Flush() first.
    Flush();
}

std::string CIniFile::GetString(std::string_view section, std::string_view key) {
    auto v = doc_.Get(section, key);
    return v ? *v : std::string();
}

int CIniFile::GetInt(std::string_view section, std::string_view key, int fallback) {
    auto v = doc_.Get(section, key);
    // A key that is present but empty counts as missing.
    if (!v || v->empty())
        return fallback;
    return platform::profile::ParseProfileInt(*v);
}

double CIniFile::GetDouble(std::string_view section, std::string_view key) {
    return TextToDouble(GetString(section, key));
}

bool CIniFile::WriteDouble(std::string_view section, std::string_view key, double value, int kind) {
    return WriteString(section, key, FormatDouble(value, kind == 2 ? 2 : 4));
}

bool CIniFile::WriteInt(std::string_view section, std::string_view key, int value) {
    return WriteString(section, key, FormatInt(value));
}

bool CIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    // A refused value leaves dirty_ alone, so earlier changes are still saved.
    if (!doc_.Set(section, key, value)) {
        writesOk_ = false;
        return false;
    }
    dirty_ = true;
    return true;
}

bool CIniFile::DeleteSection(std::string_view section) {
    if (!doc_.DeleteSection(section))
        return false;
    dirty_ = true;
    return true;
}

bool CIniFile::Flush() {
    if (!dirty_)
        return true;
    // a file that is there but was not read would lose every line the writes did not touch
    if (!exists_ && doc_.LoadFault() != platform::FileReadFault::Missing) {
        writesOk_ = false;
        return false;
    }
    // dirty_ stays set after a failure, so the next Flush(), the destructor's included, tries
    // again.
    if (!doc_.Save(path_)) {
        writesOk_ = false;
        return false;
    }
    dirty_ = false;
    exists_ = true;
    return true;
}
