#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <random>

// Random and mutated broker messages from a list of real ones: bit flips, inserted, removed and
// repeated bytes, cut payloads, JSON values swapped for hostile ones, random bytes, empty payloads.
class MessageMutator
{
public:
    using Message = QPair<QString, QByteArray>;

    MessageMutator(const QList<Message>& seeds, quint32 seed);

    // The seeds of a file of "topic<TAB>payload" lines ('#' starts a comment).
    static QList<Message> readSeeds(const QString& path, QString* error);

    Message next();

private:
    QByteArray mutate(const QByteArray& payload);
    QByteArray hostileValue();
    // A change of the program's configuration that keeps it on this broker, these topics and this log.
    bool keepsConnection(const Message& message) const;
    int below(int bound);

    QList<Message> m_seeds;
    std::mt19937 m_random;
};
