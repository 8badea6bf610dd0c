#pragma once

// The real window, in this process, on its idle screen ("ScanScreens"): a private broker, a
// temporary device id, the board reporting the display powered and the ignition on and the
// validator online, all through the broker as the services would send them. The program's logger
// stays installed but writes nowhere, as on a device whose syslog is cheap.

#include "CommandLine.h"
#include "Common/Config.h"
#include "GUIManager.h"
#include "support/BrokerFixture.h"

#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace bench {

// Call before the application object exists: the program's own scene-graph settings and, without
// an X display, drawing offscreen with the software scene graph (figures then say little about a
// device).
inline void chooseRenderingPlatform()
{
    applyRenderingDefaults();
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_QUICK_BACKEND", "software");
    }
}

// Depth-first search of the item tree; Repeater delegates are not QObject children of the window.
inline QQuickItem* findItem(QQuickItem* root, const QString& objectName)
{
    if (!root)
        return nullptr;
    if (root->objectName() == objectName)
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, objectName))
            return found;
    }
    return nullptr;
}

// What the device services publish: a valid period-pass result, and the validator's and the
// board's status as they report a working device.
inline const QByteArray kResult = R"({"transaction": {"result": true, "type": 8, "ticketId": "T-1",
    "fareProductName": "Monthly pass", "passengerTypeName": "Adult", "denyReason": {"id": 0},
    "card": {"periodPass": {"remainingMinutes": 1500, "remainingDays": 12,
    "activationTimestamp": "2026-12-01T08:00:00Z"}}}})";
inline const QByteArray kValidatorStatus =
    R"({"service": true, "state": {"hasRfid": true, "hasRoute": true, "hasQr": true, "hasObu": true}})";
inline const QByteArray kBoardStatus = R"({"service": true, "device": {"active": true, "ignition": true}})";

class IdleWindow
{
public:
    // Returns false with a reason in `error`.
    bool start(QString* error)
    {
        if (!m_broker.start()) {
            *error = "broker: " + m_broker.errorString();
            return false;
        }
        QFile serial(m_dir.filePath("serialnumber"));
        if (!serial.open(QIODevice::WriteOnly) || serial.write("K12345678\n") < 0) {
            *error = "cannot write the serial-number file";
            return false;
        }
        serial.close();
        m_config = std::make_unique<Config>(m_dir.filePath("gui.conf"), GUIManager::Defaults);
        m_config->addOverrides({{"mqtt/host", m_broker.host()},
                                {"mqtt/port", int(m_broker.port())},
                                {"gui/deviceId", m_dir.filePath("serialnumber")},
                                {"log/stderr", false},
                                {"log/syslog", false}});
        m_manager = std::make_unique<GUIManager>(*m_config, m_dir.filePath("events.ini"));
        m_manager->load();
        m_window = m_manager->engine().rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow*>(m_manager->engine().rootObjects().first());
        if (!m_window) {
            *error = "main.qml did not load";
            return false;
        }
        if (!QTest::qWaitFor([this] { return m_manager->mqtt().isConnected(); }, 5000)) {
            *error = "no broker connection";
            return false;
        }
        // The proxies subscribe on connection; give the broker a moment to register that.
        QTest::qWait(200);
        // The display is on, as the board service reports it; else every screen change asks for it.
        m_broker.publish("tessel/board/power", R"({"display": true})");
        m_broker.publish("tessel/board/status", kBoardStatus);
        m_broker.publish("tessel/zuv/status", kValidatorStatus);
        if (!QTest::qWaitFor([this] { return m_manager->screen() == "ScanScreens"; }, 5000)) {
            *error = "the window did not reach ScanScreens (screen: " + m_manager->screen() + ")";
            return false;
        }
        return true;
    }

    GUIManager& manager() { return *m_manager; }
    // The loader of a page ("Valid", "ScanScreens"), or nullptr.
    QQuickItem* page(const QString& name) const
    {
        return findItem(m_window->contentItem(), "screen_" + name);
    }
    QQuickWindow* window() const { return m_window; }
    BrokerFixture& broker() { return m_broker; }
    QString dir() const { return m_dir.path(); }

private:
    // Declared in the order of their dependencies: the manager goes first.
    BrokerFixture m_broker;
    QTemporaryDir m_dir;
    std::unique_ptr<Config> m_config;
    std::unique_ptr<GUIManager> m_manager;
    QQuickWindow* m_window = nullptr;
};

} // namespace bench
