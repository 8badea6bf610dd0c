/*
 * Proxies the wired interface under the base's "/ethernet" topic. State and config messages are
 * routed to their handlers, which copy fields in and emit a change signal only for values that
 * differ. Each broker connect asks for both topics again through reset. Messages naming the USB
 * gadget interface are dropped whole, so they never overwrite the wired data. save() sends the
 * edited method and static addresses back on "/config/set".
 */
#include "Peripheral/Ethernet.h"
#include "Common/Logger.h"

#include <QJsonDocument>

namespace manager {

namespace {

// The interface of the USB gadget link: managed elsewhere, never shown or configured here.
const QString UsbGadget = QStringLiteral("usb0");

// Compact one-line JSON text of a map, for the log lines below.
QString mapText(const QVariantMap& map)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
}

} // namespace

Ethernet::Ethernet(MqttClient& mqtt, const QString& base, QObject* parent)
    : ServiceProxy(mqtt, base + "/ethernet", parent), m_ipv4(this), m_config(this)
{
    Options options;
    options.logTag = "[Network][Ethernet] ";
    // An empty payload reaches the handlers as an empty object, so every field it carries reads as
    // an empty text.
    options.emptyPayloadAsObject = true;
    setOptions(options);
    // Every new broker connection asks for the state and config again.
    QObject::connect(&m_mqtt, &MqttClient::connected, this, &Ethernet::reset);
    subscribe();
}

void Ethernet::subscribe()
{
    addRoute("/state", [this](const QJsonObject& o, const QString& t) { onStateReceived(o, t); });
    addRoute("/config", [this](const QJsonObject& o, const QString& t) { onConfigReceived(o, t); });
    subscribeRoutes();
}

void Ethernet::reset()
{
    logInfo("Refreshing data");
    requestGet("/state");
    requestGet("/config");
}

// Returns whether the field changed, so callers emit their signal only then. With a null label, as
// for the state, the change is stored but not logged.
bool Ethernet::update(QString& field, const QString& value, const char* label)
{
    if (field == value)
        return false;
    field = value;
    if (label)
        logInfo(QString("%1 changed : %2").arg(label, clipped(value)));
    return true;
}

void Ethernet::setMethod(const QString& method)
{
    if (update(m_method, method, "Method"))
        emit methodChanged();
}

void Ethernet::onStateReceived(const QJsonObject& object, const QString& topic)
{
    logInfo("Processing state topic " + clipped(topic));
    const QString interface = object.value("interface").toString();
    // The gadget's report is skipped before any field is touched, so one message never leaves the
    // fields mixed between two interfaces.
    if (interface == UsbGadget)
        return;
    if (update(m_interface, interface, "Interface"))
        emit interfaceChanged();
    if (update(m_type, object.value("typeStr").toString(), "Type"))
        emit typeChanged();
    if (update(m_state, object.value("stateStr").toString(), nullptr))
        emit stateChanged();
    if (update(m_reason, object.value("reasonStr").toString(), "Reason"))
        emit reasonChanged();
    if (update(m_mac, object.value("mac").toString(), "MAC"))
        emit macChanged();
    // A missing or non-object ipv4 value reads as an empty map, which differs from any held
    // addresses and is passed on as it is.
    const QVariantMap ipv4 = object.value("ipv4").toObject().toVariantMap();
    if (ipv4 != m_ipv4.toMap()) {
        logInfo("IPv4 changed : " + clipped(mapText(ipv4)));
        m_ipv4.fromMap(ipv4);
        emit ipv4Changed();
    }
}

void Ethernet::onConfigReceived(const QJsonObject& object, const QString& topic)
{
    logInfo("Processing config topic " + clipped(topic));
    if (object.value("interface").toString() == UsbGadget)
        return;
    // The method goes through setMethod so a reported change is logged and signalled the same way
    // as the technician's own edit.
    setMethod(object.value("method").toString());
    // The whole config object, interface and method included, is compared with and passed to the
    // config object; its change is logged under the IPv4 label.
    const QVariantMap config = object.toVariantMap();
    if (config != m_config.toMap()) {
        logInfo("IPv4 changed : " + clipped(mapText(config)));
        m_config.fromMap(config);
        emit configChanged();
    }
}

void Ethernet::save()
{
    logInfo("Saving configuration");
    logInfo("-------------------------");
    logInfo("Method  : " + clipped(m_method));
    logInfo("Address : " + clipped(m_config.address()));
    logInfo("Netmask : " + clipped(m_config.mask()));
    logInfo("Gateway : " + clipped(m_config.gateway()));
    logInfo("DNS     : " + clipped(m_config.dns0()) + ", " + clipped(m_config.dns1()));
    logInfo("-------------------------");

    // Only a manual configuration carries addresses; any other method clears the static ones.
    const bool manual = m_method == "manual";
    QJsonObject request;
    // The interface last reported on the state topic is the one configured; it stays empty until a
    // state message arrives.
    request.insert("interface", m_interface);
    request.insert("method", m_method);
    request.insert("address", manual ? m_config.address() : QString());
    request.insert("netmask", manual ? m_config.mask() : QString());
    request.insert("gateway", manual ? m_config.gateway() : QString());
    request.insert("dns0", manual ? m_config.dns0() : QString());
    request.insert("dns1", manual ? m_config.dns1() : QString());
    // Sent as indented JSON to base/ethernet/config/set.
    publishJson("/config/set", request);
}

} // namespace manager
