/*
 * Answers the inspector's get requests with fixed info and status, the internal volume and
 * generated system statistics. The volume is the only state that changes, and only through
 * audio/set. Sound, reboot and shutdown requests are only logged. The statistics come from a
 * generator seeded by the caller, so the same seed gives the same sequence of values.
 */
#include "InspectorService.h"

#include <QDebug>
#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace sim {

InspectorService::InspectorService(manager::MqttClient& mqtt, quint32 seed, QObject* parent)
    : SimulatedService(mqtt, QStringLiteral("tessel/inspector"), parent), m_random(seed)
{
    addGetRoute("/info", [this] { publishInfo(); });
    addGetRoute("/status", [this] { publishStatus(); });
    addGetRoute("/audio", [this] { publishAudio(); });
    addGetRoute("/stats/cpu", [this] { publishCpu(); });
    addGetRoute("/stats/memory", [this] { publishMemory(); });
    addGetRoute("/stats/disk", [this] { publishDisk(); });
    addRoute(m_base + "/audio/set", [this](const QJsonObject& request) { onAudioSet(request); });
    // Missing "device" or "filepath" values are logged as empty strings.
    addRoute(m_base + "/audio/play", [](const QJsonObject& request) {
        qInfo().noquote() << "[Sim] Playing sound (" + request.value("device").toString() +
                                 ") : " + request.value("filepath").toString();
    });
    addRoute(m_base + "/power/reboot/request/1", [](const QJsonObject&) {
        qInfo().noquote() << "[Sim] Reboot requested (the simulated device keeps running)";
    });
    addRoute(m_base + "/power/shutdown/request/1", [](const QJsonObject&) {
        qInfo().noquote() << "[Sim] Shutdown requested (the simulated device keeps running)";
    });
}

// The statistics are left out and published only when requested.
void InspectorService::publishAll()
{
    publishInfo();
    publishStatus();
    publishAudio();
}

void InspectorService::publishInfo()
{
    publish(m_base + "/info", {{"service", QJsonObject{{"version", "2.0.3"}}}});
}

void InspectorService::publishStatus()
{
    publish(m_base + "/status", {{"service", true}});
}

void InspectorService::publishAudio()
{
    publish(m_base + "/audio", {{"internal", QJsonObject{{"volume", m_volume}}}});
}

void InspectorService::publishCpu()
{
    // 8 + [0, 1) * 20 gives usage in [8, 28), rounded to one decimal; a draw of 0.5 gives 18.0.
    const double usage = std::round((8.0 + m_random.generateDouble() * 20.0) * 10.0) / 10.0;
    publish(m_base + "/stats/cpu", {{"usage", usage}, {"cores", 4}, {"load", QJsonArray{0.42, 0.37, 0.31}}});
}

void InspectorService::publishMemory()
{
    const qint64 total = 1024LL * 1024 * 1024;
    // bounded(40) yields 0 to 39, so "used" ranges from 310 to 349 MiB of 1 GiB.
    const qint64 used = 310LL * 1024 * 1024 + m_random.bounded(40) * 1024 * 1024;
    publish(m_base + "/stats/memory", {{"total", total}, {"used", used}, {"free", total - used}});
}

void InspectorService::publishDisk()
{
    const qint64 total = 7LL * 1024 * 1024 * 1024;
    // Disk usage is fixed at 2 GiB + 350 MiB of 7 GiB.
    const qint64 used = 2LL * 1024 * 1024 * 1024 + 350LL * 1024 * 1024;
    publish(m_base + "/stats/disk",
            {{"/", QJsonObject{{"total", total}, {"used", used}, {"free", total - used}}}});
}

void InspectorService::onAudioSet(const QJsonObject& request)
{
    const QJsonValue volume = request.value("internal").toObject().value("volume");
    // isDouble() is true for any JSON number. After rounding and clamping, 55.6 becomes 56, 150
    // becomes 100 and -5 becomes 0.
    if (volume.isDouble()) {
        m_volume = std::clamp(int(std::lround(volume.toDouble())), 0, 100);
        qInfo().noquote() << QString("[Sim] Volume (internal) : %1%").arg(m_volume);
    } else {
        qWarning().noquote() << "[Sim] WARN: Inspector audio: no numeric \"internal\".\"volume\"";
    }
    // Published after a rejected request too, so the requester sees the volume in effect.
    publishAudio();
}

} // namespace sim
