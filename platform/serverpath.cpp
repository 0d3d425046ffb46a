#include "platform/serverpath.h"

#include <cctype>
#include <dirent.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/winerror.h"

namespace platform {

namespace {

std::mutex g_tableLock;
DriveTable g_table;

bool isSep(char c) { return c == '\\' || c == '/'; }

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// The next character of UTF-8 text folded to lower case: ASCII and the accented capitals of Latin-1
// (U+00C0..U+00DE, not U+00D7), which is what names in Portuguese and Spanish need; any other
// byte stands for itself.
unsigned foldNext(std::string_view s, size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == 0xC3 && i + 1 < s.size()) {
        const auto d = static_cast<unsigned char>(s[i + 1]);
        if (d >= 0x80 && d <= 0xBF) {
            i += 2;
            unsigned cp = 0xC0 + (d - 0x80);
            if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) cp += 0x20;
            return cp | 0x10000u;  // apart from the single bytes
        }
    }
    ++i;
    return static_cast<unsigned char>(lower(static_cast<char>(c)));
}

bool equalNoCase(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size())
        if (foldNext(a, i) != foldNext(b, j)) return false;
    return i == a.size() && j == b.size();
}

bool exists(const std::string& p) {
    struct stat st{};
    return ::lstat(p.c_str(), &st) == 0;
}

std::string stripTrailingSlash(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::string join(const std::string& base, const std::string& name) {
    if (base.empty()) return name;
    if (base.back() == '/') return base + name;
    return base + "/" + name;
}

std::string cwd() {
    std::string buf(4096, '\0');
    if (!::getcwd(buf.data(), buf.size())) return "/";
    buf.resize(std::char_traits<char>::length(buf.c_str()));
    return buf;
}

// Letter -> folder with trailing slashes removed; letters with no usable folder are left out.
std::map<char, std::string> folders() {
    std::map<char, std::string> out;
    for (const auto& [letter, folder] : driveTable().folders)
        if (!folder.empty()) out[letter] = stripTrailingSlash(folder);
    return out;
}

std::string folderOf(const std::map<char, std::string>& table, char letter) {
    auto it = table.find(lower(letter));
    return it == table.end() ? std::string("/") : it->second;
}

} // namespace

bool DriveTable::set(std::string_view key, std::string_view value) {
    std::string k;
    for (char c : key) k += lower(c);
    if (k.size() == 1 && k[0] >= 'a' && k[0] <= 'z') {
        folders[k[0]] = std::string(value);
        return true;
    }
    if (k == "prn") k = "lpt1";
    if (k.size() == 4 && (k.compare(0, 3, "lpt") == 0 || k.compare(0, 3, "com") == 0) && k[3] >= '1' &&
        k[3] <= '9') {
        devices[k] = std::string(value);
        return true;
    }
    return false;
}

void setDriveTable(const DriveTable& table) {
    std::lock_guard<std::mutex> g(g_tableLock);
    g_table = table;
}

DriveTable driveTable() {
    std::lock_guard<std::mutex> g(g_tableLock);
    return g_table;
}

std::string deviceName(std::string_view p) {
    std::string s;
    for (char c : p) s += lower(c);
    if (!s.empty() && s.back() == ':') s.pop_back();
    if (s == "prn") return "lpt1";
    if (s.size() == 4 && (s.compare(0, 3, "lpt") == 0 || s.compare(0, 3, "com") == 0) && s[3] >= '1' &&
        s[3] <= '9')
        return s;
    return {};
}

std::string devicePath(const std::string& name) {
    auto table = driveTable();
    auto it = table.devices.find(name);
    if (it != table.devices.end() && !it->second.empty()) return it->second;
    if (name.size() != 4) return {};
    std::string n(1, static_cast<char>(name[3] - 1));
    if (name.compare(0, 3, "lpt") == 0) {
        std::string plain = "/dev/lp" + n;
        return exists(plain) ? plain : "/dev/usb/lp" + n;
    }
    if (name.compare(0, 3, "com") == 0) return "/dev/ttyS" + n;
    return {};
}

std::string currentDriveFolder() {
    std::string server = toServerPath(cwd());
    return folderOf(folders(), server[0]);
}

std::string resolveCase(const std::string& localPath) {
    if (localPath.empty() || exists(localPath)) return localPath;
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < localPath.size()) {
        size_t j = localPath.find('/', i);
        if (j == std::string::npos) j = localPath.size();
        if (j > i) parts.emplace_back(localPath.substr(i, j - i));
        i = j + 1;
    }
    std::string cur = localPath[0] == '/' ? "/" : "";
    for (size_t k = 0; k < parts.size(); ++k) {
        const std::string& part = parts[k];
        std::string candidate = join(cur, part);
        if (part == "." || part == ".." || exists(candidate)) {
            cur = candidate;
            continue;
        }
        std::string found;
        int matches = 0;
        if (DIR* d = ::opendir(cur.empty() ? "." : cur.c_str())) {
            while (dirent* e = ::readdir(d)) {
                if (equalNoCase(e->d_name, part)) {
                    ++matches;
                    found = e->d_name;
                }
            }
            ::closedir(d);
        }
        if (matches != 1) {
            // not there, or ambiguous: the rest stays as written
            for (; k < parts.size(); ++k) cur = join(cur, parts[k]);
            break;
        }
        cur = join(cur, found);
    }
    if (localPath.back() == '/' && !cur.empty() && cur.back() != '/') cur += '/';
    return cur;
}

LocalPath mapServerPath(std::string_view p) {
    LocalPath out;
    if (p.empty()) {
        out.error = win32::kPathNotFound;
        return out;
    }
    if (p.size() >= 2 && isSep(p[0]) && isSep(p[1])) {
        out.error = win32::kPathNotFound; // UNC paths are not mapped
        return out;
    }
    std::string dev = deviceName(p);
    if (!dev.empty()) {
        out.path = devicePath(dev);
        out.device = true;
        return out;
    }
    std::string base;
    std::string_view rest = p;
    if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
        base = folderOf(folders(), p[0]);
        rest = p.substr(2);
    } else if (isSep(p[0])) {
        base = currentDriveFolder();
    }
    std::string local = base;
    size_t i = 0;
    while (i < rest.size()) {
        size_t j = i;
        while (j < rest.size() && !isSep(rest[j])) ++j;
        if (j > i) local = join(local, std::string(rest.substr(i, j - i)));
        i = j + 1;
    }
    if (local.empty()) local = ".";
    out.path = resolveCase(local);
    return out;
}

std::string toServerPath(const std::string& localPath) {
    namespace fs = std::filesystem;
    fs::path path(localPath.empty() ? "." : localPath);
    if (path.is_relative()) path = fs::path(cwd()) / path;
    std::string abs = stripTrailingSlash(path.lexically_normal().string());
    auto table = folders();
    char best = 0;
    size_t bestLen = 0;
    for (const auto& [letter, folder] : table) {
        bool match = folder == "/" || abs == folder ||
                     (abs.size() > folder.size() && abs.compare(0, folder.size(), folder) == 0 &&
                      abs[folder.size()] == '/');
        if (match && (best == 0 || folder.size() > bestLen)) {
            best = letter;
            bestLen = folder.size();
        }
    }
    std::string rest;
    if (best == 0) {
        // Only "/" holds it: a letter without a folder of its own maps there, C when it can.
        for (char c : std::string_view("cdefghijklmnopqrstuvwxyzab")) {
            if (!table.count(c)) {
                best = c;
                break;
            }
        }
        if (best == 0) best = 'c';
        rest = abs;
    } else {
        rest = bestLen == 1 ? abs : abs.substr(bestLen);
    }
    std::string out(1, static_cast<char>(std::toupper(static_cast<unsigned char>(best))));
    out += ':';
    for (char c : rest) out += c == '/' ? '\\' : c;
    if (out.size() == 2) out += '\\';
    return out;
}

bool wildcardMatch(std::string_view pattern, std::string_view name) {
    auto match = [](std::string_view pat, std::string_view s) {
        size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
        while (n < s.size()) {
            if (p < pat.size() && (pat[p] == '?' || lower(pat[p]) == lower(s[n]))) {
                ++p;
                ++n;
            } else if (p < pat.size() && pat[p] == '*') {
                starP = p++;
                starN = n;
            } else if (starP != std::string_view::npos) {
                p = starP + 1;
                n = ++starN;
            } else {
                return false;
            }
        }
        while (p < pat.size() && pat[p] == '*') ++p;
        return p == pat.size();
    };
    if (match(pattern, name)) return true;
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos)
        return match(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

} // namespace platform
