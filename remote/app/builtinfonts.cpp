#include "remote/app/builtinfonts.h"

#include "lib_base/bounds.h"

#include <QFontDatabase>
#include <QStringList>

#include <array>
#include <atomic>
#include <mutex>

// The built-in fonts live in a static library: pull their resource in.
static void initFontResources() { Q_INIT_RESOURCE(lf_fonts); }

namespace {

struct BuiltinFont {
    const char* path;      // under ":/remote/images/"
    const char* family;    // the family sessions ask for it by
    const char* declared;  // the family the file itself declares
};

constexpr BuiltinFont kFonts[] = {
#include "builtinfonts_table.inc"
};
constexpr int kCount = int(sizeof kFonts / sizeof kFonts[0]);

std::mutex g_lock;
// Per file: 0 not tried, 1 registered, -1 refused by the toolkit (not tried again).
std::array<std::atomic<int>, kCount> g_state{};
std::array<QString, kCount> g_families;   // under g_lock
std::atomic<int> g_registered{0};
std::atomic<int> g_pending{kCount};       // files not tried yet: 0 makes every call a load and a compare

void registerFile(int i) {
    if (g_state[i].load(std::memory_order_acquire) != 0) return;
    std::lock_guard<std::mutex> g(g_lock);
    if (g_state[i].load(std::memory_order_relaxed) != 0) return;
    static std::once_flag resources;
    std::call_once(resources, initFontResources);
    const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(kFonts[i].path));
    if (id >= 0) {
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        g_families[i] = families.isEmpty() ? QString() : families.first();
        g_registered.fetch_add(1);
    }
    g_state[i].store(id >= 0 ? 1 : -1, std::memory_order_release);
    g_pending.fetch_sub(1);
}

// One family name as a QFont takes it: quotes and a "[foundry]" are not part of the name.
QStringView bareFamily(QStringView name) {
    name = name.trimmed();
    if (const qsizetype bracket = name.indexOf(u'['); bracket >= 0) name = name.left(bracket).trimmed();
    if (name.size() >= 2 && (name.front() == u'"' || name.front() == u'\'') && name.back() == name.front())
        name = name.mid(1, name.size() - 2).trimmed();
    return name;
}

void useOne(QStringView name) {
    name = bareFamily(name);
    if (name.isEmpty()) return;
    for (int i = 0; i < kCount; ++i)
        if (name.compare(QLatin1String(kFonts[i].family), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String(kFonts[i].declared), Qt::CaseInsensitive) == 0)
            registerFile(i);
}

} // namespace

void useBuiltinFontFamily(const QString& families) {
    if (g_pending.load(std::memory_order_acquire) == 0 || families.isEmpty()) return;
    for (QStringView name : QStringView(families).split(u','))
        useOne(name);
}

void useBuiltinFontsNamedIn(const QString& text) {
    if (g_pending.load(std::memory_order_acquire) == 0 || text.isEmpty()) return;
    for (int i = 0; i < kCount; ++i)
        if (text.contains(QLatin1String(kFonts[i].family), Qt::CaseInsensitive) ||
            text.contains(QLatin1String(kFonts[i].declared), Qt::CaseInsensitive))
            registerFile(i);
}

void useAllBuiltinFonts() {
    if (g_pending.load(std::memory_order_acquire) == 0) return;
    for (int i = 0; i < kCount; ++i) registerFile(i);
}

int builtinFontsRegistered() { return g_registered.load(); }

int builtinFontCount() { return kCount; }

QStringList registeredBuiltinFamilies() {
    std::lock_guard<std::mutex> g(g_lock);
    return QStringList(g_families.begin(), g_families.end());
}

void forgetBuiltinFonts() {
    std::lock_guard<std::mutex> g(g_lock);
    QFontDatabase::removeAllApplicationFonts();
    for (int i = 0; i < kCount; ++i) {
        g_state[i].store(0, std::memory_order_release);
        g_families[i].clear();
    }
    g_registered = 0;
    g_pending = kCount;
}

QFont serverFamilyFont(const QString& family, const char* where, const char* what) {
    if (!lfbounds::fontFamilyFits(family.size(), where, what)) return QFont();
    useBuiltinFontFamily(family);
    return QFont(family);
}
