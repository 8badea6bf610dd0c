/*
 * Finds captures whose pixels repeat an earlier one: each image's pixelHash keys a table of the
 * first name seen with it, and a repeat is a fault unless the allowed list pairs the two names.
 */
#include "SameCaptures.h"

#include "ShotChecks.h"

namespace gallery {

SameCaptures::SameCaptures(QList<Allowed> allowed) : m_allowed(std::move(allowed)) {}

QStringList SameCaptures::add(const QString& name, const QImage& image)
{
    // A null image is neither checked nor recorded, so it can never match a later capture.
    if (image.isNull())
        return {};
    const QByteArray hash = pixelHash(image);
    const auto first = m_seen.constFind(hash);
    if (first == m_seen.constEnd()) {
        m_seen.insert(hash, name);
        return {};
    }
    // Only the first name per hash is kept, so a third copy is also checked against the first.
    if (mayBeSame(first.value(), name))
        return {};
    return {"has the very pixels of " + first.value()};
}

bool SameCaptures::mayBeSame(const QString& a, const QString& b) const
{
    for (const Allowed& same : m_allowed) {
        if ((same.first == a && same.second == b) || (same.first == b && same.second == a))
            return true;
    }
    return false;
}

} // namespace gallery
