/*
 * Checks on a live Qt Quick window, each returning readable fault sentences, with an empty list
 * meaning all is well. It can check that an item or pop-up is shown whole, that a tap on an item
 * would reach it, that the on-screen keyboard sits right while typing and is down otherwise, and
 * that no control is left hovered. It can also grab a frame once rendering has settled and hash
 * its pixels for comparing captures. Geometry is compared in scene coordinates with half a pixel
 * of slack.
 */
#include "ShotChecks.h"

#include "support/ItemFinder.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace gallery {

namespace {

// Half a pixel either way: scene positions are fractions after scaling and anchoring.
constexpr qreal Slack = 0.5;

// Falls back to the class name so that unnamed items still give a usable label.
QString nameOf(const QObject* object)
{
    if (!object)
        return "nothing";
    return object->objectName().isEmpty() ? QString(object->metaObject()->className()) : object->objectName();
}

QString text(const QRectF& rect)
{
    return QString("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// True when rect lies within area, each edge allowed Slack over, e.g. a right edge of 800.4 still
// fits an 800-wide window.
bool inside(const QRectF& rect, const QRectF& area)
{
    return rect.left() >= area.left() - Slack && rect.top() >= area.top() - Slack &&
           rect.right() <= area.right() + Slack && rect.bottom() <= area.bottom() + Slack;
}

// Gathers every reason the item cannot be seen whole: not in this window (which ends the check),
// hidden, faded, sizeless, off the window or cut by a clipping ancestor.
QStringList itemFaults(QQuickItem* item, const QQuickWindow* window, const QString& name)
{
    if (item->window() != window)
        return {name + " is not in the window"};
    QStringList faults;
    if (!item->isVisible()) {
        // The outermost hidden item is the one that hides the others.
        QQuickItem* hidden = item;
        for (QQuickItem* p = item->parentItem(); p && !p->isVisible(); p = p->parentItem())
            hidden = p;
        faults << name + " is hidden" + (hidden == item ? QString() : " by " + nameOf(hidden));
    }
    // Each faded item from the item up to the root gets its own fault, not just the first one
    // found.
    for (QQuickItem* p = item; p; p = p->parentItem()) {
        if (p->opacity() < 1.0 - 1e-6)
            faults << QString("%1 is faded by %2 (opacity %3)")
                          .arg(name, p == item ? QString("itself") : nameOf(p))
                          .arg(p->opacity(), 0, 'f', 2);
    }
    // Maps the item's own rectangle through all transforms, so a scaled or anchored item is
    // measured as drawn.
    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (rect.width() < 1 || rect.height() < 1)
        faults << name + " has no size";
    if (!inside(rect, QRectF(0, 0, window->width(), window->height())))
        faults << name + " lies outside the window at " + text(rect);
    // Every clipping ancestor is tested, not only the nearest, because an outer clip can cut what
    // an inner one lets through.
    for (QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->clip())
            continue;
        const QRectF clip = p->mapRectToScene(p->clipRect());
        if (!inside(rect, clip))
            faults << QString("%1 at %2 is cut by %3 at %4").arg(name, text(rect), nameOf(p), text(clip));
    }
    return faults;
}

// Whether any of the item can be seen in the window: shown, not transparent, reaching into it.
bool seenAnywhere(QQuickItem* item, const QQuickWindow* window)
{
    if (!item->isVisible())
        return false;
    for (QQuickItem* p = item; p; p = p->parentItem()) {
        if (p->opacity() <= 0)
            return false;
    }
    const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QRectF shown = rect.intersected(QRectF(0, 0, window->width(), window->height()));
    // More than Slack must show in both directions, so a sliver at the edge counts as unseen.
    return shown.width() > Slack && shown.height() > Slack;
}

} // namespace

// The name is taken before the null test because nameOf turns null into "nothing".
QStringList shownFaults(QObject* object, const QQuickWindow* window)
{
    const QString name = nameOf(object);
    if (!object)
        return {"no subject to check"};
    if (auto* item = qobject_cast<QQuickItem*>(object))
        return itemFaults(item, window, name);
    // Pop-ups are not items, so their state is read through properties, and their background and
    // content items are checked as items.
    if (!object->inherits("QQuickPopup"))
        return {name + " is neither an item nor a pop-up"};
    QStringList faults;
    if (!object->property("opened").toBool())
        faults << name + " is not open";
    const qreal opacity = object->property("opacity").toReal();
    if (opacity < 1.0 - 1e-6)
        faults << QString("%1 is faded (opacity %2)").arg(name).arg(opacity, 0, 'f', 2);
    for (const char* part : {"background", "contentItem"}) {
        if (auto* item = object->property(part).value<QQuickItem*>())
            faults << itemFaults(item, window, name + "'s " + part);
        else
            faults << name + " has no " + part;
    }
    return faults;
}

QStringList tapFaults(QQuickItem* item, const QQuickWindow* window)
{
    QStringList faults = shownFaults(item, window);
    // With a null item, shownFaults has already reported it, and nothing below could run.
    if (!item)
        return faults;
    if (!item->isEnabled())
        faults << nameOf(item) + " is disabled";
    // Pop-ups and their dimming lie over the window's items, in the order they are painted.
    QList<QQuickItem*> above;
    // The overlay's children are the pop-ups and dimmings, sorted by z, with stable_sort keeping
    // paint order among equal z.
    for (QQuickItem* child : window->contentItem()->childItems()) {
        if (child->inherits("QQuickOverlay")) {
            above = child->childItems();
            std::stable_sort(above.begin(), above.end(),
                             [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
        }
    }
    // If the item is inside one of the layers, only the layers after it can lie over it.
    for (int i = above.size() - 1; i >= 0; --i) {
        if (above[i]->isAncestorOf(item)) {
            above = above.mid(i + 1);
            break;
        }
    }
    // A tap is judged at the item's centre: a layer covers the item only if it contains that scene
    // point.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    auto covers = [&](QQuickItem* layer) {
        return layer->isVisible() && layer != item && !layer->isAncestorOf(item) &&
               layer->mapRectToScene(QRectF(0, 0, layer->width(), layer->height())).contains(centre);
    };
    for (QQuickItem* layer : qAsConst(above)) {
        // A pop-up's own item has the pop-up for its parent; a dimming has none.
        QObject* owner = layer->parent();
        if (covers(layer))
            faults << nameOf(item) + " is covered by " +
                          (owner && owner->inherits("QQuickPopup") ? nameOf(owner)
                                                                   : QString("a pop-up's dimming"));
    }
    // The keyboard is tested as one more layer over the item.
    QQuickItem* keyboard = drawnKeyboard(window);
    if (keyboard && covers(keyboard))
        faults << nameOf(item) + " is covered by the keyboard";
    return faults;
}

QQuickItem* drawnKeyboard(const QQuickWindow* window)
{
    // A keyboard loaded through the loader named keyboardPanel is preferred, and the item named
    // keyboard is used only if there is none.
    if (QQuickItem* loader = findItem(window->contentItem(), "keyboardPanel")) {
        if (auto* panel = loader->property("item").value<QQuickItem*>())
            return panel;
    }
    return findItem(window->contentItem(), "keyboard");
}

QStringList idleKeyboardFaults(const QQuickWindow* window)
{
    QQuickItem* keyboard = drawnKeyboard(window);
    // A keyboard that is absent or not seen anywhere is no fault here.
    if (!keyboard || !seenAnywhere(keyboard, window))
        return {};
    const QRectF rect = keyboard->mapRectToScene(QRectF(0, 0, keyboard->width(), keyboard->height()));
    return {"the keyboard is up with nothing being typed (at " + text(rect) + ")"};
}

QStringList typingFaults(QQuickWindow* window)
{
    QQuickItem* keyboard = drawnKeyboard(window);
    if (!keyboard)
        return {"no keyboard in the window"};
    QStringList faults;
    if (!seenAnywhere(keyboard, window))
        faults << "the keyboard is down";
    const qreal top = keyboard->mapToScene(QPointF(0, 0)).y();
    // The keyboard's bottom must meet the window's bottom, e.g. top 600 and height 200 in an
    // 800-high window differs by 0 and passes.
    if (std::abs(top + keyboard->height() - window->height()) > Slack)
        faults << QString("the keyboard is not at rest on the window's bottom edge (its top at %1)").arg(top);
    faults << itemFaults(keyboard, window, "the keyboard");

    QQuickItem* field = window->activeFocusItem();
    // Only a focused text input or text edit counts, and without one the field checks below are
    // skipped.
    if (!field || !(field->inherits("QQuickTextInput") || field->inherits("QQuickTextEdit"))) {
        faults << "no text field has the focus (" + nameOf(field) + " has)";
        return faults;
    }
    const QString name = "the focused field " + nameOf(field);
    faults << itemFaults(field, window, name);
    const qreal bottom = field->mapToScene(QPointF(0, field->height())).y();
    // The field's bottom edge must not go below the keyboard's top by more than Slack, e.g. a
    // bottom at 610 against a top at 600 fails.
    if (bottom > top + Slack)
        faults << QString("%1 is covered by the keyboard (its bottom at %2, the keyboard's top at %3)")
                      .arg(name)
                      .arg(bottom)
                      .arg(top);
    return faults;
}

namespace {

void collectHovered(QQuickItem* item, const QQuickWindow* window, QStringList& faults)
{
    // An unseen item's whole subtree is skipped, so hover left on hidden controls is not reported.
    if (!seenAnywhere(item, window))
        return;
    if (item->inherits("QQuickControl") && item->property("hovered").toBool())
        faults << nameOf(item) + " is hovered, as if a mouse were left over it";
    for (QQuickItem* child : item->childItems())
        collectHovered(child, window, faults);
}

} // namespace

QStringList hoverFaults(const QQuickWindow* window)
{
    QStringList faults;
    collectHovered(window->contentItem(), window, faults);
    return faults;
}

QByteArray pixelHash(const QImage& image)
{
    // Converting to one format first makes the same picture hash alike whatever format it came in.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // The size goes into the hash so that pictures of different dimensions with the same bytes do
    // not match.
    hash.addData(QByteArray::number(pixels.width()) + "x" + QByteArray::number(pixels.height()));
    // Row by row: the padding at a row's end is not part of the picture.
    for (int y = 0; y < pixels.height(); ++y)
        hash.addData(reinterpret_cast<const char*>(pixels.constScanLine(y)), pixels.width() * 4);
    return hash.result();
}

QImage grabSettled(QQuickWindow* window)
{
    // Two rounds of update and frameSwapped let a change reach the screen before the grab, each
    // wait ending after at most a second if no frame comes.
    for (int i = 0; i < 2; ++i) {
        QEventLoop loop;
        QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        window->update();
        loop.exec();
    }
    return window->grabWindow();
}

} // namespace gallery
