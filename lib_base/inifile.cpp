#include "lib_base/inifile.h"

#include "lib_base/stringlist.h"

#include <cstdio>
#include <strings.h>

namespace {

std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

} // namespace

tIniFile::tIniFile(const char* fileName, const char* sectionName) {
    setNames(fileName, sectionName);
}

tIniFile::~tIniFile() = default;

void tIniFile::setNames(const char* fileName, const char* sectionName) {
    tWaiting guard(&m_lock);
    if (fileName) m_fileName = fileName;
    if (sectionName) m_sectionName = sectionName;
}

void tIniFile::read() {
    m_sections.Clear();
    FILE* f = m_fileName.empty() ? nullptr : std::fopen(m_fileName.c_str(), "rb");
    if (!f) return;
    tIniSection* current = nullptr;
    std::string line;
    int c = 0;
    do {
        c = std::fgetc(f);
        if (c != EOF && c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        const std::string text = trimmed(line);
        line.clear();
        if (text.empty() || text[0] == ';') continue;
        if (text[0] == '[') {
            const size_t end = text.find(']');
            const std::string name = trimmed(end == std::string::npos ? text.substr(1) : text.substr(1, end - 1));
            current = nullptr;
            if (name.empty()) continue;   // a nameless section holds nothing that can be asked for
            for (tIniSection* s : m_sections)
                if (strcasecmp(s->name().c_str(), name.c_str()) == 0) current = s;
            if (!current) {
                current = new tIniSection(name);
                m_sections.Add(current);
            }
            continue;
        }
        if (!current) continue;
        const size_t eq = text.find('=');
        if (eq == std::string::npos) current->keys().Add(new tIniKey(text, std::string()));
        else current->keys().Add(new tIniKey(trimmed(text.substr(0, eq)), trimmed(text.substr(eq + 1))));
    } while (c != EOF);
    std::fclose(f);
}

int tIniFile::GetSections(tStringList& names) {
    tWaiting guard(&m_lock);
    read();
    for (const tIniSection* s : m_sections) names.Add(s->name().c_str());
    return m_sections.Count();
}
