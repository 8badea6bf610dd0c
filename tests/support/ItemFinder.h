#pragma once

#include <QQuickItem>
#include <QString>

// The first item named `name` in the visual tree under `item`. Loaders made by a repeater are
// visual children only, so QObject::findChild does not reach them.
inline QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}
