/*
 * Runs a whole simulated device on the broker. clientFor hands each service its connection: one
 * shared client, or one per login. Once every client is up, the simulator publishes every
 * service's state and emits ready(). Passengers come from a timer or from console lines passed to
 * execute(). m_tapping lets only one tap run at a time, and passenger commands that arrive during
 * a tap wait in m_queued. Shutdown goes through stop(), which disconnects and then calls finish();
 * finish() emits finished() only once, whatever calls it.
 */
#include "DeviceSimulator.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>

#include <cmath>
#include <cstdio>

namespace sim {

namespace {

// An arriving message on this topic makes every service publish its state again.
const char* const kUiInfoTopic = "tessel/ui/info";
const int kHeartbeatMsec = 10000;
// In once mode, the time between publishing everything and stop(0).
const int kOnceLingerMsec = 1000;
// Once mode only: if not every client is connected within 5 s, the run ends with exit code 1.
const int kConnectTimeoutMsec = 5000;
// The longest stop() waits for the disconnects before finishing anyway.
const int kDisconnectWaitMsec = 1000;
// A tap: card found, the verdict a moment later, the card taken away.
const int kVerdictDelayMsec = 150;
// A card tap lasts 150 + 600 = 750 ms from card found to card removed; a barcode scan ends with
// its verdict after 150 ms.
const int kRemoveDelayMsec = 600;

} // namespace

// Members initialise in declaration order, so m_options, m_mqtt and m_otherClients exist before
// the services call clientFor. The device and clock services both ask for "device" and share that
// client. The seed offsets give each random stream a different sequence from a single seed.
DeviceSimulator::DeviceSimulator(const Options& options, QObject* parent)
    : QObject(parent), m_options(options),
      m_validator(clientFor("zuv"), clientFor("rfid"), clientFor("barcode")),
      m_board(clientFor("board"), options.seed + 1), m_inspector(clientFor("inspector"), options.seed + 2),
      m_network(clientFor("network")), m_device(clientFor("device")), m_clock(clientFor("device")),
      m_passengers(options.seed + 3), m_random(options.seed + 4)
{
    // Should the simulator die, the user interface learns that the validator service is gone.
    m_mqtt.setWillTopic(m_validator.base() + "/status");
    // Only m_mqtt carries a last will; the per-login clients get none.
    m_mqtt.setWillMessage(ValidatorService::serviceDownPayload());
    m_mqtt.setWillQoS(1);
    m_mqtt.setWillRetain(false);

    // By now the clientFor calls in the initialiser list have created every per-login client.
    std::vector<manager::MqttClient*> clients{&m_mqtt};
    for (const auto& client : m_otherClients)
        clients.push_back(client.get());
    for (manager::MqttClient* client : clients) {
        connect(client, &manager::MqttClient::connected, this, &DeviceSimulator::onClientConnected);
        connect(client, &manager::MqttClient::disconnected, this, &DeviceSimulator::onClientDisconnected);
        connect(client, &manager::MqttClient::error, this, [](const QString& text) {
            qWarning().noquote() << "[Sim] WARN: Broker connection : " + text;
        });
    }
    // Only m_mqtt's messages reach onReceived, so the user-interface topic is subscribed on that
    // client.
    connect(&m_mqtt, &manager::MqttClient::received, this, &DeviceSimulator::onReceived);

    for (SimulatedService* service :
         std::initializer_list<SimulatedService*>{&m_validator, &m_validator.rfid(), &m_validator.barcode(),
                                                  &m_board, &m_inspector, &m_network, &m_device, &m_clock})
        service->subscribeRequests();
    m_mqtt.subscribe(kUiInfoTopic, 0);

    // Powering a reader off on the board takes it out of the validator's hands.
    connect(&m_board, &BoardService::peripheralPowerChanged, this, [this](const QString& id, bool on) {
        // Power changes for any other peripheral id are ignored.
        if (id == "rfidReader")
            m_validator.rfid().setActive(on);
        else if (id == "qrReader")
            m_validator.barcode().setActive(on);
    });

    // For example, 6.0 s becomes 6000 ms. An interval of 0 leaves start() not starting the timer.
    m_passengerTimer.setInterval(int(std::lround(options.intervalSec * 1000.0)));
    connect(&m_passengerTimer, &QTimer::timeout, this, &DeviceSimulator::onPassengerTimer);
    m_heartbeatTimer.setInterval(kHeartbeatMsec);
    connect(&m_heartbeatTimer, &QTimer::timeout, this, &DeviceSimulator::publishHeartbeat);
    m_connectTimer.setSingleShot(true);
    m_connectTimer.setInterval(kConnectTimeoutMsec);
    connect(&m_connectTimer, &QTimer::timeout, this,
            [this] {
                qCritical().noquote()
                    << QString("[Sim] ERROR: No broker at %1:%2").arg(m_options.host).arg(m_options.port);
                // Calls finish() directly rather than stop(), so no disconnect is attempted.
                finish(1);
            });
}

const QStringList& DeviceSimulator::loginNames()
{
    // The logins clientFor is called with; "zuv" always maps to m_mqtt.
    static const QStringList names{"zuv", "rfid", "barcode", "board", "inspector", "network", "device"};
    return names;
}

manager::MqttClient& DeviceSimulator::clientFor(const QString& login)
{
    manager::MqttClient* client = &m_mqtt;
    // Without logins every service shares m_mqtt. With logins, each login except "zuv" gets its
    // own client, created on the first call and found by objectName on later ones.
    if (!m_options.logins.isEmpty() && login != "zuv") {
        for (const auto& other : m_otherClients) {
            if (other->objectName() == login)
                return *other;
        }
        m_otherClients.push_back(std::make_unique<manager::MqttClient>());
        client = m_otherClients.back().get();
    }
    // For example, pid 4242 gives "kestrel-sim_4242", or "kestrel-sim_4242_board" with logins, so
    // every connection has a distinct id.
    QString id = QString("kestrel-sim_%1").arg(QCoreApplication::applicationPid());
    if (!m_options.logins.isEmpty()) {
        id += "_" + login;
        client->setUsername(login);
        // A login missing from the map gets an empty password, since QMap::value returns a
        // default-constructed value.
        client->setPassword(m_options.logins.value(login));
    }
    // objectName is the key that the lookup above matches. Without logins, every call reconfigures
    // m_mqtt, which ends up named after the last login.
    client->setObjectName(login);
    client->setHostname(m_options.host);
    client->setPort(m_options.port);
    client->setClientId(id);
    return *client;
}

bool DeviceSimulator::connected() const
{
    // True only when every client is connected; anyConnected() below needs just one.
    if (!m_mqtt.isConnected())
        return false;
    for (const auto& client : m_otherClients) {
        if (!client->isConnected())
            return false;
    }
    return true;
}

bool DeviceSimulator::anyConnected() const
{
    if (m_mqtt.isConnected())
        return true;
    for (const auto& client : m_otherClients) {
        if (client->isConnected())
            return true;
    }
    return false;
}

void DeviceSimulator::onClientConnected()
{
    // The services publish once every one of them is on the broker again.
    if (m_allConnected || !connected())
        return;
    // m_allConnected makes the publish happen once per full connection, not once per client that
    // reconnects.
    m_allConnected = true;
    onConnected();
}

void DeviceSimulator::onClientDisconnected()
{
    // While stopping, the last disconnect finishes at once instead of waiting for the time-out.
    // Otherwise only the loss of a full connection is reported, so one warning is logged per loss.
    const bool wasConnected = m_allConnected;
    m_allConnected = false;
    if (m_stopping) {
        if (!anyConnected())
            finish(m_exitCode);
    } else if (wasConnected) {
        onDisconnected();
    }
}

QString DeviceSimulator::commandHelp()
{
    // %1 becomes the list of valid passenger kinds.
    return QStringLiteral(
               "Commands, one per line:\n"
               "  valid [kind]        a valid passenger; kind: %1\n"
               "  invalid [reason]    an invalid passenger with that deny reason (e.g. 101, 103, 207, 200)\n"
               "  retry               a card read that must be tried again\n"
               "  card                a card found and removed without a result\n"
               "  removed             the card taken off the reader\n"
               "  maintenance [json]  a configuration barcode (a sample one without json)\n"
               "  status <word>       validator status: online, degraded, out-of-service, init, offline,\n"
               "                      updating (card reader firmware), no-ntp (clock not synchronised)\n"
               "  ignition <on|off>   vehicle ignition\n"
               "  help                this text\n"
               "  quit                stop the simulator")
        .arg(PassengerFactory::validKinds().join(", "));
}

void DeviceSimulator::start()
{
    qInfo().noquote() << QString("[Sim] Connecting to broker %1:%2").arg(m_options.host).arg(m_options.port);
    // In once mode only the connect time-out runs; there are no passengers and no heartbeat.
    m_mqtt.connect();
    for (const auto& client : m_otherClients)
        client->connect();
    if (m_options.once) {
        m_connectTimer.start();
        return;
    }
    // An interval of 0 means passengers come only on command.
    if (m_passengerTimer.interval() > 0)
        m_passengerTimer.start();
    m_heartbeatTimer.start();
}

void DeviceSimulator::onConnected()
{
    qInfo().noquote() << QString("[Sim] Connected to broker %1:%2").arg(m_options.host).arg(m_options.port);
    // A reconnection while stopping publishes nothing and does not emit ready().
    if (m_stopping)
        return;
    publishEverything();
    emit ready();
    if (m_options.once) {
        m_connectTimer.stop();
        // m_stopping is set before the linger, so console commands and user-interface
        // announcements are ignored during it.
        m_stopping = true;
        QTimer::singleShot(kOnceLingerMsec, this, [this] { stop(0); });
    }
}

void DeviceSimulator::onDisconnected()
{
    qWarning().noquote() << "[Sim] WARN: Disconnected from broker";
}

void DeviceSimulator::stop(int exitCode)
{
    // Stopping the timers first keeps new passengers and heartbeats from starting during the
    // disconnect.
    m_stopping = true;
    m_exitCode = exitCode;
    m_passengerTimer.stop();
    m_heartbeatTimer.stop();
    if (!anyConnected()) {
        finish(exitCode);
        return;
    }
    // Leave cleanly (no last will); the broker's goodbyes end the wait, or the time-out does.
    m_mqtt.disconnect();
    for (const auto& client : m_otherClients)
        client->disconnect();
    QTimer::singleShot(kDisconnectWaitMsec, this, [this] { finish(m_exitCode); });
}

void DeviceSimulator::finish(int exitCode)
{
    // The connect time-out, the last disconnect and the disconnect wait can all call finish();
    // only the first one emits.
    if (m_finished)
        return;
    m_finished = true;
    emit finished(exitCode);
}

void DeviceSimulator::onReceived(const QByteArray&, const QByteArray& from)
{
    // The payload is ignored; only the topic matters.
    if (from == kUiInfoTopic && !m_stopping && connected()) {
        // A user interface came up: every service reports again, as the real ones do when their
        // client sees it, whatever the user interface asks for itself.
        qInfo().noquote() << "[Sim] User interface announced itself";
        publishEverything();
    }
}

void DeviceSimulator::publishEverything()
{
    m_validator.publishAll();
    m_board.publishAll();
    m_inspector.publishAll();
    m_network.publishAll();
    m_device.publishAll();
    m_clock.publishAll();
}

void DeviceSimulator::publishHeartbeat()
{
    // The heartbeat: the states a user interface never asks for.
    if (!connected())
        return;
    // Runs every 10 s, and only while every client is connected.
    m_validator.publishStatus(true);
    m_validator.barcode().publishStatus(true);
    m_network.publishStatus(true);
}

PassengerFactory::Passenger DeviceSimulator::validForReaders()
{
    const bool cards = m_validator.rfid().enabled();
    const bool tickets = m_validator.barcode().enabled();
    // Draws up to eight random valid passengers and takes the first whose medium has an enabled
    // reader. Otherwise it falls back to "journeys" if cards are read, else "barcode", which
    // play() refuses when the barcode reader is off too.
    for (int attempt = 0; attempt < 8; ++attempt) {
        PassengerFactory::Passenger passenger = m_passengers.randomValid();
        const bool card = passenger.medium == PassengerFactory::Passenger::Medium::Card;
        if ((card && cards) || (!card && tickets))
            return passenger;
    }
    return *m_passengers.valid(cards ? "journeys" : "barcode");
}

void DeviceSimulator::onPassengerTimer()
{
    // A tick is skipped during a tap, with the ignition off, or while the validator is not
    // validating.
    if (!connected() || m_tapping || !m_board.ignition() || !m_validator.validating())
        return;
    const bool cards = m_validator.rfid().enabled();
    const bool tickets = m_validator.barcode().enabled();
    if (!cards && !tickets)
        return;
    // Rolls 0 to 64 (65%) play a valid passenger, 65 to 84 (20%) an invalid one, 85 to 94 (10%) an
    // unknown card and 95 to 99 (5%) a retry. A roll that needs the card reader while it is off
    // does nothing this tick.
    const int roll = int(m_random.bounded(100u));
    if (roll < 65) {
        play(validForReaders());
    } else if (roll < 85) {
        // The generator is told whether the barcode reader is enabled; a card passenger it returns
        // is dropped when the card reader is off.
        const PassengerFactory::Passenger passenger = m_passengers.randomInvalid(tickets);
        if (passenger.medium == PassengerFactory::Passenger::Medium::Barcode || cards)
            play(passenger);
    } else if (roll < 95) {
        if (cards)
            tapUnknownCard();
    } else if (cards) {
        tapRetry();
    }
}

bool DeviceSimulator::play(const PassengerFactory::Passenger& passenger)
{
    // A copy, so that the delayed verdict still has the transaction after the caller's passenger
    // is gone.
    const QJsonObject transaction = passenger.transaction;
    if (passenger.medium == PassengerFactory::Passenger::Medium::Barcode) {
        if (!m_validator.barcode().enabled()) {
            qWarning().noquote() << "[Sim] WARN: Barcode reader not reading: no result";
            return false;
        }
        qInfo().noquote() << "[Sim] Passenger : " + passenger.summary;
        // Set before the delay, so timer ticks and passenger commands wait until endTap().
        m_tapping = true;
        m_validator.barcode().publishScanned(passenger.barcodeData);
        QTimer::singleShot(kVerdictDelayMsec, this, [this, transaction] {
            m_validator.publishBarcodeResult(transaction);
            // A barcode has no removal step: the tap ends with its verdict.
            endTap();
        });
        return true;
    }
    if (!m_validator.rfid().enabled()) {
        qWarning().noquote() << "[Sim] WARN: Card reader not reading: no result";
        return false;
    }
    qInfo().noquote() << "[Sim] Passenger : " + passenger.summary;
    m_tapping = true;
    m_validator.rfid().publishCardFound(passenger.cardUid, passenger.cardType);
    QTimer::singleShot(kVerdictDelayMsec, this, [this, transaction] {
        m_validator.publishCardResult(transaction);
        // A card gets its verdict, and 600 ms later its removal, which also ends the tap.
        endTapAfter(kRemoveDelayMsec);
    });
    return true;
}

bool DeviceSimulator::tapUnknownCard()
{
    if (!m_validator.rfid().enabled()) {
        qWarning().noquote() << "[Sim] WARN: Card reader not reading";
        return false;
    }
    qInfo().noquote() << "[Sim] Passenger : card shown and taken away";
    m_tapping = true;
    m_validator.rfid().publishCardFound(m_passengers.randomCardUid(), m_passengers.randomCardType());
    // No verdict at all, only card found and card removed.
    endTapAfter(kRemoveDelayMsec);
    return true;
}

bool DeviceSimulator::tapRetry()
{
    if (!m_validator.rfid().enabled()) {
        qWarning().noquote() << "[Sim] WARN: Card reader not reading";
        return false;
    }
    qInfo().noquote() << "[Sim] Passenger : card taken away too soon, retry";
    m_tapping = true;
    m_validator.rfid().publishCardFound(m_passengers.randomCardUid(), m_passengers.randomCardType());
    QTimer::singleShot(kVerdictDelayMsec, this, [this] {
        m_validator.publishRetry();
        endTapAfter(kRemoveDelayMsec);
    });
    return true;
}

// Does not touch m_tapping; it publishes the removal on both the card reader and the validator.
void DeviceSimulator::removeCard()
{
    qInfo().noquote() << "[Sim] Passenger : card taken off the reader";
    m_validator.rfid().publishCardRemoved();
    m_validator.publishCardRemoved();
}

void DeviceSimulator::scanMaintenanceBarcode(const QString& text)
{
    // A sample that the settings screen can apply: the on-board unit and DHCP on eth0.
    const QString content = text.isEmpty()
                                ? QStringLiteral(R"({"validator": {"obc": "mqtt://obu.local:1883"}, )"
                                                 R"("network": {"eth0": {"method": "auto"}}})")
                                : text;
    // An empty text means the sample above is used.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(content.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qWarning().noquote() << "[Sim] WARN: A configuration barcode is a JSON object";
        return;
    }
    // The raw text goes out as the scanned barcode and the parsed object goes to the validator.
    m_validator.barcode().publishScanned(content);
    m_validator.publishMaintenanceBarcode(doc.object());
}

void DeviceSimulator::endTapAfter(int msec)
{
    // Each call arms its own single-shot timer.
    QTimer::singleShot(msec, this, [this] {
        m_validator.rfid().publishCardRemoved();
        endTap();
    });
}

void DeviceSimulator::endTap()
{
    // The loop stops as soon as a queued command starts a new tap. Commands that start no tap,
    // such as "removed", run one after another.
    m_tapping = false;
    // Passengers called up meanwhile step forward one at a time.
    while (!m_tapping && !m_queued.isEmpty())
        execute(m_queued.takeFirst());
}

QString DeviceSimulator::checkCommand(const QString& line)
{
    // simplified() collapses runs of blanks, so "valid   adult" splits into two words.
    const QStringList words = line.simplified().split(' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("empty command");
    const QString command = words.first().toLower();
    const QString argument = words.value(1);
    // Interactive or from a file, a stray word is a typing mistake worth pointing at.
    const auto tooMany = [&](int arguments) {
        // For example, "valid adult x" has three words, more than 1 + 1, so it is refused as
        // taking one argument.
        if (words.size() <= arguments + 1)
            return QString();
        return "\"" + command + "\" takes " + (arguments == 0 ? "no argument" : "one argument");
    };
    // "exit" is accepted like "quit" although the help text does not list it.
    static const QStringList bare{"retry", "card", "removed", "help", "quit", "exit"};
    if (bare.contains(command))
        return tooMany(0);
    if (command == "valid") {
        if (!argument.isEmpty() && !PassengerFactory::validKinds().contains(argument))
            return "unknown kind \"" + argument + "\"; kinds: " + PassengerFactory::validKinds().join(", ");
        return tooMany(1);
    }
    if (command == "invalid") {
        bool ok = true;
        // "abc" fails the conversion and "0" or "-3" are not positive; a missing reason is allowed
        // and means a random one.
        if (!argument.isEmpty() && (argument.toInt(&ok) <= 0 || !ok))
            return QStringLiteral("deny reason must be a positive number");
        return tooMany(1);
    }
    if (command == "maintenance") {
        // The rest of the line as typed: JSON keeps its blanks.
        const QString json = line.trimmed().mid(words.first().size()).trimmed();
        if (json.isEmpty())
            return QString();
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            return QStringLiteral("a configuration barcode is a JSON object");
        return QString();
    }
    if (command == "status") {
        // The status word is required and compared in lower case.
        if (!ValidatorService::statusWords().contains(argument.toLower()))
            return "status must be one of: " + ValidatorService::statusWords().join(", ");
        return tooMany(1);
    }
    if (command == "ignition") {
        // The argument is required; "ON" and "Off" are accepted because of the lower-casing.
        if (argument.toLower() != "on" && argument.toLower() != "off")
            return QStringLiteral("ignition must be \"on\" or \"off\"");
        return tooMany(1);
    }
    return "unknown command \"" + command + "\" (try help)";
}

void DeviceSimulator::execute(const QString& line)
{
    const QStringList words = line.simplified().split(' ', Qt::SkipEmptyParts);
    // Blank lines, and any line after stopping has begun, are dropped without a warning.
    if (words.isEmpty() || m_stopping)
        return;
    const QString problem = checkCommand(line);
    if (!problem.isEmpty()) {
        // The first letter is capitalised, so "empty command" is logged as "Empty command".
        qWarning().noquote() << "[Sim] WARN: " + problem.left(1).toUpper() + problem.mid(1);
        return;
    }
    const QString command = words.first().toLower();
    const QString argument = words.value(1);
    static const QStringList passengerCommands{"valid", "invalid", "retry", "card", "removed"};
    // The raw line is queued, and endTap() runs it through execute() again, checks included.
    // Non-passenger commands such as "status" run at once, even during a tap.
    if (m_tapping && passengerCommands.contains(command)) {
        qInfo().noquote() << "[Sim] Command : " + words.join(' ') + " (after the current passenger)";
        m_queued.append(line);
        return;
    }
    qInfo().noquote() << "[Sim] Command : " + words.join(' ');
    if (command == "help") {
        std::fprintf(stdout, "%s\n", qPrintable(commandHelp()));
        std::fflush(stdout);
        return;
    }
    if (command == "quit" || command == "exit") {
        // A clean disconnect sends no last will, so "service down" has to be published explicitly
        // before stop().
        if (m_mqtt.isConnected())
            m_validator.publishServiceDown();
        stop(0);
        return;
    }
    // "help" and "quit" work without a broker; every command below needs all clients connected.
    if (!connected()) {
        qWarning().noquote() << "[Sim] WARN: Not connected to the broker";
        return;
    }
    if (command == "valid") {
        // If valid() returns nothing for a kind, no passenger plays.
        if (argument.isEmpty())
            play(validForReaders());
        else if (const auto passenger = m_passengers.valid(argument))
            play(*passenger);
    } else if (command == "invalid") {
        if (argument.isEmpty())
            play(m_passengers.randomInvalid(m_validator.barcode().enabled()));
        else
            play(m_passengers.invalid(argument.toInt(), m_validator.barcode().enabled()));
    } else if (command == "retry") {
        tapRetry();
    } else if (command == "card") {
        tapUnknownCard();
    } else if (command == "removed") {
        removeCard();
    } else if (command == "maintenance") {
        // Takes the same rest of the line as checkCommand; an empty rest scans the sample barcode.
        scanMaintenanceBarcode(line.trimmed().mid(words.first().size()).trimmed());
    } else if (command == "status") {
        m_validator.setStatus(argument.toLower());
    } else if (command == "ignition") {
        m_board.setIgnition(argument.toLower() == "on");
    }
}

} // namespace sim
