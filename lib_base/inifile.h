#pragma once
// tIniFile: the base library's reader of INI files in the profile format ("[section]" lines and
// "key=value" lines). The application uses it to list the sections of a file in file order.
#include "lib_base/critsec.h"
#include "lib_base/list.h"

#include <string>

class tStringList;

class tIniKey {
public:
    tIniKey(std::string name, std::string value) : m_name(std::move(name)), m_value(std::move(value)) {}
    const std::string& name() const { return m_name; }
    const std::string& value() const { return m_value; }

private:
    std::string m_name;
    std::string m_value;
};

class tIniSection {
public:
    explicit tIniSection(std::string name) : m_name(std::move(name)) {}
    const std::string& name() const { return m_name; }
    tAutoArray<tIniKey>& keys() { return m_keys; }
    const tAutoArray<tIniKey>& keys() const { return m_keys; }

private:
    tAutoArray<tIniKey> m_keys;
    std::string m_name;
};

class tIniFile {
public:
    // Either name may be null.
    tIniFile(const char* fileName, const char* sectionName);
    virtual ~tIniFile();
    tIniFile(const tIniFile&) = delete;
    tIniFile& operator=(const tIniFile&) = delete;

    // Stores the names that are not null.
    void setNames(const char* fileName, const char* sectionName);
    // Appends every section name of the file to the list, in file order, each once (names compared
    // without regard to case, spelled as first found). A missing file appends nothing. Returns the
    // number appended.
    int GetSections(tStringList& names);

    const std::string& fileName() const { return m_fileName; }
    const std::string& sectionName() const { return m_sectionName; }
    // The sections read by the last GetSections, with their keys.
    const tAutoArray<tIniSection>& sections() const { return m_sections; }

private:
    void read();

    std::string m_fileName;
    std::string m_sectionName;
    tAutoArray<tIniSection> m_sections;
    tCriticalSection m_lock;
};
