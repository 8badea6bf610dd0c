#pragma once

#include <QPoint>
#include <QRect>

// The settings menu as a finger finds it in the 480 x 800 window: eight rows share the page
// between the title bar with the shipped PIN's warning line and the version text's strip.
namespace SettingsMenu {

constexpr int kTop = 70 + 40;
constexpr int kBottom = 800 - 30;
constexpr double kRow = (kBottom - kTop) / 8.0;

inline QPoint row(int index)
{
    return QPoint(240, int(kTop + (index + 0.5) * kRow));
}

// The title of a row.
inline QRect text(int index)
{
    return QRect(90, int(kTop + index * kRow) + 20, 200, 40);
}

} // namespace SettingsMenu
