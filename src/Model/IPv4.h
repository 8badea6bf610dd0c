#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

// One set of IPv4 settings. The values live in a map under the keys the network service uses,
// so a received object can be compared with the held one as it stands.
class IPv4 : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(QString gateway READ gateway WRITE setGateway NOTIFY gatewayChanged)
    Q_PROPERTY(QString mask READ mask WRITE setMask NOTIFY maskChanged)
    Q_PROPERTY(QString dns0 READ dns0 WRITE setDns0 NOTIFY dns0Changed)
    Q_PROPERTY(QString dns1 READ dns1 WRITE setDns1 NOTIFY dns1Changed)
public:
    explicit IPv4(QObject* parent = nullptr);

    QString address() const { return text("address"); }
    QString gateway() const { return text("gateway"); }
    QString mask() const { return text("netmask"); }
    QString dns0() const { return text("dns0"); }
    QString dns1() const { return text("dns1"); }

    QVariantMap toMap() const { return m_data; }
    void fromMap(const QVariantMap& map);

public slots:
    void setAddress(const QString& value);
    void setGateway(const QString& value);
    void setMask(const QString& value);
    void setDns0(const QString& value);
    void setDns1(const QString& value);

signals:
    void addressChanged();
    void maskChanged();
    void gatewayChanged();
    void dns0Changed();
    void dns1Changed();

private:
    QString text(const QString& key) const { return m_data.value(key).toString(); }
    bool store(const QString& key, const QString& value);

    QVariantMap m_data;
};
