#pragma once

#include "Model/IPv4.h"
#include "Peripheral/ServiceProxy.h"

#include <QString>

namespace manager {

// The network service's wired interface: its live state and addresses, and the configured method
// and static addresses, which the technician changes and sends back with save().
class Ethernet : public ServiceProxy
{
    Q_OBJECT
    Q_PROPERTY(QString interface READ interface NOTIFY interfaceChanged)
    Q_PROPERTY(QString type READ type NOTIFY typeChanged)
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString reason READ reason NOTIFY reasonChanged)
    Q_PROPERTY(QString mac READ mac NOTIFY macChanged)
    Q_PROPERTY(QString method READ method WRITE setMethod NOTIFY methodChanged)
    Q_PROPERTY(IPv4* ipv4 READ ipv4 NOTIFY ipv4Changed)
    Q_PROPERTY(IPv4* config READ config NOTIFY configChanged)
public:
    Ethernet(MqttClient& mqtt, const QString& base, QObject* parent = nullptr);

    QString interface() const { return m_interface; }
    QString type() const { return m_type; }
    QString state() const { return m_state; }
    QString reason() const { return m_reason; }
    QString mac() const { return m_mac; }
    QString method() const { return m_method; }
    IPv4* ipv4() { return &m_ipv4; }
    IPv4* config() { return &m_config; }

    void setMethod(const QString& method);

public slots:
    void save();
    void reset();

signals:
    void interfaceChanged();
    void typeChanged();
    void stateChanged();
    void reasonChanged();
    void macChanged();
    void methodChanged();
    void ipv4Changed();
    void configChanged();

private:
    void subscribe();
    void onStateReceived(const QJsonObject& object, const QString& topic);
    void onConfigReceived(const QJsonObject& object, const QString& topic);
    // Stores value into field when it differs; logs "<label> changed : value" when a label is given.
    bool update(QString& field, const QString& value, const char* label);

    QString m_interface;
    QString m_type;
    QString m_state;
    QString m_reason;
    QString m_mac;
    QString m_method;
    IPv4 m_ipv4;
    IPv4 m_config;
};

} // namespace manager
