#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QStringList>

class QQuickItem;
class QQuickWindow;

// What a person would not see of a capture's subject. Each returns one line per fault, empty when
// there is none.
namespace gallery {

// An item or a pop-up, seen whole: shown, not faded by itself or anything above it, not cut by a
// clipping ancestor and wholly inside the window; a pop-up also fully opened.
QStringList shownFaults(QObject* object, const QQuickWindow* window);

// An item a finger could tap: seen whole and enabled.
QStringList tapFaults(QQuickItem* item, const QQuickWindow* window);

// The window's "keyboard" up and at rest, and the field with the active focus seen whole above its
// top edge.
QStringList typingFaults(QQuickWindow* window);

// The same for two images with the same pixels, whatever their format.
QByteArray pixelHash(const QImage& image);

// The window as drawn once a change has reached the screen: two swapped frames later (the first
// may still show the state before it), or a second each at most.
QImage grabSettled(QQuickWindow* window);

} // namespace gallery
