/*
 * Simulates the contactless card reader under "tessel/rfid" as a small state machine. While the
 * reader is powered, enable and disable requests move it between Searching and Idle. Powering it
 * off forces Idle, and card publications switch between Searching and CardFound. enabled() is
 * derived from the state alone. While unpowered, statusJson reports state Error with an error text
 * and no SAMs; the validator embeds infoJson and statusJson. Every enable or disable request and
 * every power change emits reportNeeded, including an ignored enable.
 */
#include "CardReaderService.h"

#include <QDebug>

namespace sim {

CardReaderService::CardReaderService(manager::MqttClient& mqtt, QObject* parent)
    : SimulatedService(mqtt, QStringLiteral("tessel/rfid"), parent)
{
    // The request carries {"autoread": true}; reading stays automatic either way.
    addRoute(m_base + "/enable", [this](const QJsonObject&) {
        // An enable while unpowered is refused and logged, yet reportNeeded still fires so the
        // reader's current status is reported again.
        if (m_active)
            setState(Searching);
        else
            qWarning().noquote() << "[Sim] WARN: Card reader is powered off, enable ignored";
        emit reportNeeded();
    });
    addRoute(m_base + "/disable", [this](const QJsonObject&) {
        // A disable while unpowered needs no action, because setActive(false) has already forced
        // Idle.
        if (m_active)
            setState(Idle);
        emit reportNeeded();
    });
}

void CardReaderService::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    qInfo().noquote() << "[Sim] Card reader " + QString(active ? "powered on" : "powered off");
    // Forcing Idle makes enabled() false, so a reader that was searching also logs "disabled".
    if (!active)
        setState(Idle);
    emit reportNeeded();
}

void CardReaderService::setState(State state)
{
    if (m_state == state)
        return;
    // Logs only when enabled() changes: Idle to Searching logs "enabled", while Searching to
    // CardFound logs nothing because both count as enabled.
    const bool wasEnabled = enabled();
    m_state = state;
    if (wasEnabled != enabled())
        qInfo().noquote() << "[Sim] Card reader " + QString(enabled() ? "enabled" : "disabled");
}

QJsonObject CardReaderService::infoJson() const
{
    return {
        {"firmware", "4.2.7"}, {"model", "KR-420"}, {"manufacturer", "Tessel"}, {"uid", "KR420-00A3F19C"}};
}

QJsonObject CardReaderService::statusJson() const
{
    // While inactive, state 5 (Error) is reported although m_state stays Idle, so powering back on
    // reports Idle again. The four slot flags are fixed.
    return {{"active", m_active},
            {"error", m_active ? "" : "Reader not responding"},
            {"state", m_active ? int(m_state) : int(Error)},
            {"slots", QJsonArray{true, true, false, false}},
            {"sams", m_active ? sams() : QJsonArray()}};
}

// A fixed list of two SAMs in slots 0 and 1, the second locked; it is reported only while the
// reader is active.
QJsonArray CardReaderService::sams()
{
    const QJsonObject first{
        {"slot", 0},
        {"enabled", true},
        {"unlocked", true},
        {"atr", "3B DF 18 FF 81 F1 FE 43 00 3F 03 83 4D 49 46 41 52 45 20 50 6C 75 73 20 53 41 4D 3B"},
        {"batch", "B2021-0417"},
        {"mode", "AV3"},
        {"name", "Transit SAM"},
        {"production", "2021-04-17"},
        {"uid", "04A2B7C91D6F80"},
        {"vendor", "NXP"},
        {"version", "3.0"}};
    const QJsonObject second{{"slot", 1},
                             {"enabled", true},
                             {"unlocked", false},
                             {"atr", "3B 8F 80 01 80 4F 0C A0 00 00 03 06 0A 00 1C 00 00 00 00 7D"},
                             {"batch", "B2019-0715"},
                             {"mode", "AV2"},
                             {"name", "Operator SAM"},
                             {"production", "2019-07-15"},
                             {"uid", "04C8131A22E581"},
                             {"vendor", "NXP"},
                             {"version", "2.6"}};
    return {first, second};
}

void CardReaderService::publishCardFound(const QString& uid, int type)
{
    // Writes m_state directly, with no log. In any state other than Searching the card is still
    // published but the state does not change.
    if (m_state == Searching)
        m_state = CardFound;
    publish(m_base + "/card/found", {{"uid", uid}, {"type", type}});
}

void CardReaderService::publishCardRemoved()
{
    // Only CardFound returns to Searching; the removal is published in every state.
    if (m_state == CardFound)
        m_state = Searching;
    publishEmpty(m_base + "/card/removed");
}

} // namespace sim
