#pragma once

#include <QMetaType>
#include <QString>

// A technician who may open the settings area with a PIN.
struct User
{
    qint32 id = 0;
    QString name;
    QString surname;
    QString pin;
};

Q_DECLARE_METATYPE(User)
