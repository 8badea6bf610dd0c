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

// The on-screen keyboard as drawn: the panel that the window's "keyboardPanel" loader made, wherever
// the input method has put it (Qt Virtual Keyboard lifts it out of its slot, above the pop-ups); the
// window's "keyboard" item when there is no panel. Null when there is neither.
QQuickItem* drawnKeyboard(const QQuickWindow* window);

// The keyboard seen, any part of it, when nothing is being typed.
QStringList idleKeyboardFaults(const QQuickWindow* window);

// The keyboard seen whole and at rest on the window's bottom edge, and the field with the active
// focus seen whole above its top edge.
QStringList typingFaults(QQuickWindow* window);

// A control drawn hovered: no finger hovers, so a capture showing one shows a mouse left behind.
QStringList hoverFaults(const QQuickWindow* window);

// The same for two images with the same pixels, whatever their format.
QByteArray pixelHash(const QImage& image);

// The window as drawn once a change has reached the screen: two swapped frames later (the first
// may still show the state before it), or a second each at most.
QImage grabSettled(QQuickWindow* window);

} // namespace gallery
