#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace gallery {

// No two captures with the very same pixels, whatever format they come in: a page that did not
// change between two shots (a tap that missed, a language that did not switch) shows up twice.
// Pairs that may look the same are listed with the reason.
class SameCaptures
{
public:
    struct Allowed
    {
        QString first;
        QString second;
        const char* reason;
    };

    explicit SameCaptures(QList<Allowed> allowed = {});

    // The faults of this capture against those added before it.
    QStringList add(const QString& name, const QImage& image);

private:
    bool mayBeSame(const QString& a, const QString& b) const;

    QList<Allowed> m_allowed;
    QHash<QByteArray, QString> m_seen; // the pixels' hash, and the first capture with them
};

} // namespace gallery
