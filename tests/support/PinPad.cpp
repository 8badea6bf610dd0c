/*
 * Maps PIN digits to tap points from the pad's top row and taps them in order.
 */
#include "support/PinPad.h"

#include "support/KestrelWindow.h"

QPoint PinPad::key(int digit) const
{
    if (digit == 0)
        return QPoint(239, m_top + 3 * 77);
    const int index = digit - 1;
    // Digit 5 gives index 4: column 1, row 1, so (239, top + 77).
    return QPoint(115 + (index % 3) * 124, m_top + (index / 3) * 77);
}

bool PinPad::type(KestrelWindow& window, const QString& pin) const
{
    for (const QChar digit : pin) {
        const QPoint at = key(digit.digitValue());
        if (!window.tap(at.x(), at.y()))
            return false;
    }
    return true;
}
