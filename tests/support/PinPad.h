#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

class KestrelWindow;

// The PIN page's keys and LOGIN as the window lays them out, for tests that tap like a finger.
// The pad is centred on the page, so its place is given by the top row of keys; the rows are 77 px
// apart, the columns at 115, 239 and 363, "0" under "8", LOGIN below the pad.
class PinPad
{
public:
    explicit PinPad(int topRow) : m_top(topRow) {}

    QPoint key(int digit) const;
    QRect loginButton() const { return QRect(70, m_top + 283, 340, 50); }
    QPoint login() const { return QPoint(239, m_top + 309); }
    // Taps each digit of the PIN.
    bool type(KestrelWindow& window, const QString& pin) const;

private:
    int m_top;
};
