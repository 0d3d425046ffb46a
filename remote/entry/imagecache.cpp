#include "remote/entry/imagecache.h"

#include "remote/app/imagerepository.h"
#include "remote/app/tapplication.h"

#include <QBitmap>

const QPixmap& TImageCache::image(const QString& name) {
    if (auto it = m_cache.find(name); it != m_cache.end()) {
        m_lru.splice(m_lru.begin(), m_lru, it->second);
        return it->second->second;
    }
    QPixmap loaded;
    TImageRepository* images = imageRepository();
    if (name.isEmpty() || !images || !images->loadThemedPixmap(&loaded, name) || loaded.isNull()) return m_null;
    loaded.setMask(loaded.createHeuristicMask());
    m_lru.emplace_front(name, std::move(loaded));
    m_cache[name] = m_lru.begin();
    while (m_cache.size() > kLimit) {
        m_cache.erase(m_lru.back().first);
        m_lru.pop_back();
    }
    return m_lru.front().second;
}
