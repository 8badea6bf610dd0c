#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantList>

// Records every signal an object emits, in order, so a test can say "exactly these signals".
class SignalRecorder : public QObject
{
public:
    struct Emission
    {
        QString name;
        QVariantList args;
    };

    explicit SignalRecorder(QObject* target, QObject* parent = nullptr);

    QStringList names() const;
    const QList<Emission>& emissions() const { return m_emissions; }
    // Arguments of the first emission of that signal (empty when it never fired).
    QVariantList argsOf(const QString& name) const;
    int count(const QString& name) const;
    void clear() { m_emissions.clear(); }

    int qt_metacall(QMetaObject::Call call, int id, void** args) override;

private:
    QObject* m_target;
    QList<int> m_signalIndexes;
    QList<Emission> m_emissions;
};
