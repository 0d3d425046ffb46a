#pragma once
// The images that browse and grid cells and headers name, loaded once through the image repository
// (theme variant first) and made transparent at their corner colour. Bounded: the least recently
// used go first.
#include <QPixmap>
#include <QString>

#include <list>
#include <unordered_map>

class TImageCache {
public:
    // The cache keeps at most this many images.
    static constexpr size_t kLimit = 1000;

    // The named image; the null pixmap when it does not load (not cached, so an image the server
    // sends later is found).
    const QPixmap& image(const QString& name);
    size_t size() const { return m_cache.size(); }
    void clear() {
        m_cache.clear();
        m_lru.clear();
    }

private:
    using Lru = std::list<std::pair<QString, QPixmap>>;
    Lru m_lru;
    std::unordered_map<QString, Lru::iterator> m_cache;
    QPixmap m_null;
};
