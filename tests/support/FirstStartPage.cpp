/*
 * Finds the first-start page's keyboard and Yes button in a window capture by scanning rows for
 * the share of pixels near a colour, and turns the keyboard's top row into tap points.
 */
#include "support/FirstStartPage.h"

#include "support/ScreenPixels.h"

namespace FirstStartPage {

int keyboardTop(const QImage& capture)
{
    for (int y = 450; y < 790; ++y)
        if (ScreenPixels::share(capture, QRect(0, y, 480, 1), Qt::black, 6) > 0.95 &&
            ScreenPixels::share(capture, QRect(20, y, 440, 800 - y), kKey, 10) > 0.2)
            return y;
    return -1;
}

QPoint key(int top, int row, int x)
{
    static const double rows[] = {0.12, 0.345, 0.575, 0.81};
    // With top 500, row 0 lands at 500 + int(300 * 0.12) = 536.
    return QPoint(x, top + int((800 - top) * rows[row]));
}

QPoint digitKey(int top, int digit)
{
    return key(top, 0, digit == 0 ? 400 : 40 * digit);
}

int yesButtonTop(const QImage& capture)
{
    // The 30-row block test is what rejects the 2 px accent underline, which passes the single-row
    // test.
    for (int y = 250; y < 560; ++y)
        if (ScreenPixels::share(capture, QRect(115, y, 90, 1), kAccent, 12) > 0.8 &&
            ScreenPixels::share(capture, QRect(115, y, 90, 30), kAccent, 12) > 0.6)
            return y;
    return -1;
}

} // namespace FirstStartPage
