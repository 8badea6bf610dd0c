#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

// JSON text from outside into a document. Qt 5.15's parser leaks the earlier value of a member
// name repeated in one object when that value is an object or an array (the whole value: a
// 256 KB message would leak 256 KB, every time), so such text is refused before Qt reads it.
class JsonText
{
public:
    // The document, or an empty one and the reason in error (empty on success).
    static QJsonDocument parse(const QByteArray& text, QString* error);
    // The first member name repeated within one object, or empty.
    static QString repeatedName(const QByteArray& text);
};
