/*
 * Turns outside JSON text into a document in two passes: repeatedName() walks the raw bytes for a
 * member name used twice within one object, and only text that passes reaches Qt's parser; parse()
 * gives the reason for either refusal in error.
 */
#include "Common/JsonText.h"

#include <QJsonArray>
#include <QJsonParseError>
#include <QSet>
#include <QVector>

QJsonDocument JsonText::parse(const QByteArray& text, QString* error)
{
    const QString repeated = repeatedName(text);
    if (!repeated.isEmpty()) {
        *error = QStringLiteral("member name repeated in one object");
        return {};
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = parseError.errorString();
        return {};
    }
    error->clear();
    return doc;
}

QString JsonText::repeatedName(const QByteArray& text)
{
    // Only the structure is followed (strings, brackets, colons); the parser judges the rest.
    // A string followed by a colon inside an object is a member name.
    QVector<QSet<QString>> objects;
    // Stack of open brackets, true for '{'; objects holds one name set per true entry, so closing
    // a '[' pops only this stack.
    QVector<bool> isObject;
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const char c = text.at(i);
        if (c == '{' || c == '[') {
            isObject.append(c == '{');
            if (c == '{')
                objects.append(QSet<QString>());
        } else if (c == '}' || c == ']') {
            if (!isObject.isEmpty()) {
                if (isObject.takeLast())
                    objects.removeLast();
            }
        } else if (c == '"') {
            const int start = i + 1;
            bool escaped = false;
            int end = start;
            // A backslash skips the next byte, so an escaped quote does not end the string; an
            // unterminated string runs to the end of the text.
            for (; end < size && text.at(end) != '"'; ++end) {
                if (text.at(end) == '\\') {
                    escaped = true;
                    ++end;
                }
            }
            i = end;
            if (isObject.isEmpty() || !isObject.last())
                continue;
            int next = end + 1;
            while (next < size && (text.at(next) == ' ' || text.at(next) == '\t' || text.at(next) == '\n' ||
                                   text.at(next) == '\r'))
                ++next;
            // Only a string followed by ':' after whitespace is a name; the value "x" in {"a":"x"}
            // is skipped.
            if (next >= size || text.at(next) != ':')
                continue;
            const QByteArray raw = text.mid(start, end - start);
            // Escapes are decoded by Qt itself: an array of one string leaks nothing.
            const QString name = escaped
                                     ? QJsonDocument::fromJson("[\"" + raw + "\"]").array().at(0).toString()
                                     : QString::fromUtf8(raw);
            QSet<QString>& names = objects.last();
            // An empty repeated name comes back as two quote characters, so parse()'s isEmpty()
            // test still refuses {"":1,"":2}.
            if (names.contains(name))
                return name.isEmpty() ? QStringLiteral("\"\"") : name;
            names.insert(name);
        }
    }
    return {};
}
