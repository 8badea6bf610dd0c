#pragma once

#include <QObject>
#include <QVariantMap>

class Config;

// Central object of the application. For now it carries the table of every configuration key the
// system knows; the wiring of the user interface and services joins it later.
class GUIManager : public QObject
{
    Q_OBJECT
public:
    static const QVariantMap Defaults;
};
