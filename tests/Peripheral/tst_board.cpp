// The board proxy driven by broker messages handed straight to it.
#include "Peripheral/Board.h"
#include "support/LogCapture.h"
#include "support/SignalRecorder.h"

#include <QTranslator>
#include <QtTest>

using manager::Board;

namespace {

// Every topic the tests send is this prefix plus a sub-topic such as "/status", so the proxy built
// with the same prefix routes it.
const QString Base = QStringLiteral("tessel/board");

// Calls the proxy's receive slot directly, as if the broker had delivered the payload under Base +
// subTopic, so a test needs no broker and runs synchronously.
void send(Board& board, const QString& subTopic, const QByteArray& payload)
{
    board.onMqttReceived(payload, Base + subTopic);
}

// Marks every label of the board's context, so a test sees which texts went through translation.
class MarkingTranslator : public QTranslator
{
public:
    // Wraps every source text of the "manager::Board" context in angle brackets; an empty result
    // for any other context means no translation, and Qt then keeps the source text.
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (QByteArray(context) == "manager::Board")
            return QString("<%1>").arg(QString::fromUtf8(source));
        return QString();
    }
    // Reports that it holds translations although nothing was loaded into it.
    bool isEmpty() const override { return false; }
};

} // namespace

// Each private slot is one test; a slot with a _data twin runs once per row that the twin adds.
class TestBoard : public QObject
{
    Q_OBJECT
private slots:
    void status_data();
    void status();
    void display_data();
    void display();
    void power_data();
    void power();
    void audio();
    void events_data();
    void events();
    void config();
    void info();
    void peripherals();
    void translatedLabels();
    void badPayload();
    void logLines();
    void connectedRefreshes();
    void monitor();
};

using Messages = QList<QByteArray>;

// The "before" messages are sent ahead of recording, so only the signals caused by "message" are
// compared, in the order they were emitted.
void TestBoard::status_data()
{
    QTest::addColumn<Messages>("before");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QStringList>("signalNames");
    QTest::addColumn<QVariantList>(
        "values"); // status, ignition, poleId, temperature, voltage, uptime, rtcFailed

    // A report that sets every field away from the fresh proxy's value, except ignition, which a
    // fresh proxy already reads as true.
    const QByteArray full =
        R"({"service": true, "device": {"active": true, "ignition": true, "poleId": "P-17",
        "temperature": 41.5, "voltage": 24.1, "uptime": 3600, "hardwareStatus": {"rtcFailed": true}}})";
    const QVariantList fullValues{"online", true, "P-17", 41.5, 24.1, 3600, true};

    // Ignition is absent from the expected signals because it was already true, and the status
    // becomes "online" from service true plus device active.
    QTest::newRow("first full report")
        << Messages() << full << QStringList{"statusChanged",  "poleIdChanged", "temperatureChanged",
                                             "voltageChanged", "uptimeChanged", "rtcFailedChanged"}
        << fullValues;
    QTest::newRow("same report again") << Messages{full} << full << QStringList() << fullValues;
    // With the service down, the device fields in the message (ignition false, poleId "X") are
    // ignored and the previous values stay.
    QTest::newRow("service down changes only the status")
        << Messages{full}
        << QByteArray(R"({"service": false, "device": {"active": true, "ignition": false, "poleId": "X"}})")
        << QStringList{"statusChanged"} << QVariantList{"offline", true, "P-17", 41.5, 24.1, 3600, true};
    // An inactive device gives "error", and again none of the device fields are taken.
    QTest::newRow("device inactive changes only the status")
        << Messages{full}
        << QByteArray(R"({"service": true, "device": {"active": false, "ignition": false}})")
        << QStringList{"statusChanged"} << QVariantList{"error", true, "P-17", 41.5, 24.1, 3600, true};
    // Each absent key reads as false, "", 0.0, 0 or false, and the signals follow this fixed order
    // rather than the order of keys in the payload.
    QTest::newRow("missing keys read as neutral, in fixed order")
        << Messages{full} << QByteArray(R"({"service": true, "device": {"active": true}})")
        << QStringList{"ignitionChanged", "poleIdChanged", "temperatureChanged",
                       "voltageChanged",  "uptimeChanged", "rtcFailedChanged"}
        << QVariantList{"online", false, "", 0.0, 0.0, 0, false};
    // A fresh proxy already holds these neutral values and ignition true, so only the status
    // moves.
    QTest::newRow("neutral values on a fresh proxy signal nothing but the status")
        << Messages() << QByteArray(R"({"service": true, "device": {"active": true, "ignition": true,
            "poleId": "", "temperature": 0}})")
        << QStringList{"statusChanged"} << QVariantList{"online", true, "", 0.0, 0.0, 0, false};
    // The error report kept the fields of the first full report, so sending that report again only
    // moves the status back to "online".
    QTest::newRow("back online after an error")
        << Messages{full, R"({"service": true, "device": {"active": false}})"} << full
        << QStringList{"statusChanged"} << fullValues;
    // A non-boolean service value counts as false, so the status is "offline" and every field
    // keeps its fresh value.
    QTest::newRow("mistyped service flag reads false")
        << Messages() << QByteArray(R"({"service": "yes"})") << QStringList{"statusChanged"}
        << QVariantList{"offline", true, "", 0.0, 0.0, 0, false};
    // An empty payload is not a parse error here: it reads as {} with no service key, which gives
    // "offline" and keeps the fields.
    QTest::newRow("empty payload reads as an empty object")
        << Messages{full} << QByteArray() << QStringList{"statusChanged"}
        << QVariantList{"offline", true, "P-17", 41.5, 24.1, 3600, true};
}

void TestBoard::status()
{
    QFETCH(Messages, before);
    QFETCH(QByteArray, message);
    QFETCH(QStringList, signalNames);
    QFETCH(QVariantList, values);

    manager::MqttClient mqtt;
    Board board(mqtt, Base);
    for (const QByteArray& m : before)
        send(board, "/status", m);
    // The recorder is attached only after the replay, so it sees nothing from the "before"
    // messages.
    SignalRecorder recorder(&board);
    send(board, "/status", message);

    QCOMPARE(recorder.names(), signalNames);
    // Read in the same order as the "values" column comment.
    const QVariantList actual{board.status(),  board.ignition(), board.poleId(),   board.temperature(),
                              board.voltage(), board.uptime(),   board.rtcFailed()};
    QCOMPARE(actual, values);
}

void TestBoard::display_data()
{
    QTest::addColumn<Messages>("before");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QStringList>("signalNames");
    QTest::addColumn<QVariantList>("values"); // brightness, sensor, mode

    const QByteArray full = R"({"brightness": 80, "sensor": 120, "mode": "auto"})";
    QTest::newRow("first report") << Messages() << full
                                  << QStringList{"displayBrightnessChanged", "ambientLightSensorChanged",
                                                 "displayBrightnessModeChanged"}
                                  << QVariantList{80, 120, "auto"};
    QTest::newRow("same report") << Messages{full} << full << QStringList() << QVariantList{80, 120, "auto"};
    // Unlike the status topic, a display report missing brightness and sensor resets both to 0, so
    // all three signals fire.
    QTest::newRow("only mode resets brightness and sensor")
        << Messages{full} << QByteArray(R"({"mode": "manual"})")
        << QStringList{"displayBrightnessChanged", "ambientLightSensorChanged",
                       "displayBrightnessModeChanged"}
        << QVariantList{0, 0, "manual"};
    QTest::newRow("only the sensor moved")
        << Messages{full} << QByteArray(R"({"brightness": 80, "sensor": 7, "mode": "auto"})")
        << QStringList{"ambientLightSensorChanged"} << QVariantList{80, 7, "auto"};
    // Brightness and sensor are already 0 on a fresh proxy, so only the mode signals.
    QTest::newRow("mode alone on a fresh proxy")
        << Messages() << QByteArray(R"({"mode": "auto"})") << QStringList{"displayBrightnessModeChanged"}
        << QVariantList{0, 0, "auto"};
}

void TestBoard::display()
{
    QFETCH(Messages, before);
    QFETCH(QByteArray, message);
    QFETCH(QStringList, signalNames);
    QFETCH(QVariantList, values);

    manager::MqttClient mqtt;
    Board board(mqtt, Base);
    for (const QByteArray& m : before)
        send(board, "/display", m);
    SignalRecorder recorder(&board);
    send(board, "/display", message);

    QCOMPARE(recorder.names(), signalNames);
    QCOMPARE(
        (QVariantList{board.displayBrightness(), board.ambientLightSensor(), board.displayBrightnessMode()}),
        values);
}

void TestBoard::power_data()
{
    QTest::addColumn<Messages>("before");
    QTest::addColumn<QByteArray>("message");
    // peripheralPowerChanged is written as "id=value" so that both of its arguments are compared;
    // any other signal is written by name.
    QTest::addColumn<QStringList>("emitted"); // "peripheral=value" or the signal name

    const QByteArray some = R"({"usbHub": true, "display": true, "ftdi": false})";
    // Per-peripheral signals come in ascending id order (display, ftdi, usbHub) whatever the key
    // order of the payload, followed by a single peripheralsChanged.
    QTest::newRow("first report, ascending ids")
        << Messages() << some
        << QStringList{"display=true", "ftdi=false", "usbHub=true", "peripheralsChanged"};
    QTest::newRow("same report") << Messages{some} << some << QStringList();
    // A null value is skipped, so display stays true and nothing is signaled, not even
    // peripheralsChanged.
    QTest::newRow("null alone changes nothing")
        << Messages{some} << QByteArray(R"({"display": null})") << QStringList();
    // touch goes from false to true and usbHub from true to false; the skipped null does not stop
    // the list signal.
    QTest::newRow("null beside a change")
        << Messages{some} << QByteArray(R"({"display": null, "touch": true, "usbHub": false})")
        << QStringList{"touch=true", "usbHub=false", "peripheralsChanged"};
    // Power reports merge: keys absent from the message keep their earlier value instead of
    // resetting as display keys do.
    QTest::newRow("keys not named keep their value") << Messages{some} << QByteArray(R"({"ftdi": true})")
                                                     << QStringList{"ftdi=true", "peripheralsChanged"};
}

void TestBoard::power()
{
    QFETCH(Messages, before);
    QFETCH(QByteArray, message);
    QFETCH(QStringList, emitted);

    manager::MqttClient mqtt;
    Board board(mqtt, Base);
    for (const QByteArray& m : before)
        send(board, "/power", m);
    SignalRecorder recorder(&board);
    send(board, "/power", message);

    QStringList actual;
    // The first argument is the peripheral id and the second its new state.
    for (const SignalRecorder::Emission& e : recorder.emissions()) {
        if (e.name == "peripheralPowerChanged")
            actual.append(e.args.at(0).toString() + "=" + (e.args.at(1).toBool() ? "true" : "false"));
        else
            actual.append(e.name);
    }
    QCOMPARE(actual, emitted);
    // The list and the single reads agree with the last report.
    for (const QVariant& entry : board.peripherals()) {
        // Each list entry holds "item", "descr" and "value", and its "value" must equal the single
        // lookup for that id.
        const QVariantMap map = entry.toMap();
        QCOMPARE(map.value("value").toBool(), board.peripheralPower(map.value("item").toString()));
    }
}

void TestBoard::audio()
{
    manager::MqttClient mqtt;
    Board board(mqtt, Base);
    // Audio is enabled on a fresh proxy, and audioEnabled reads as the inverse of the reported
    // "mute" flag.
    QVERIFY(board.audioEnabled());
    SignalRecorder recorder(&board);

    send(board, "/audio", R"({"mute": false})");
    // Mute false matches the starting state, so no signal.
    QCOMPARE(recorder.count("audioEnabledChanged"), 0);
    send(board, "/audio", R"({"mute": true})");
    QVERIFY(!board.audioEnabled());
    send(board, "/audio", R"({"mute": true})");
    // A repeated mute true adds nothing, so the only signal so far is from the first mute.
    QCOMPARE(recorder.count("audioEnabledChanged"), 1);
    // An absent "mute" reads as false, which re-enables audio and gives the second signal.
    send(board, "/audio", "{}");
    QVERIFY(board.audioEnabled());
    QCOMPARE(recorder.names(), (QStringList{"audioEnabledChanged", "audioEnabledChanged"}));
}

void TestBoard::events_data()
{
    QTest::addColumn<Messages>("messages");
    QTest::addColumn<int>("changes");
    QTest::addColumn<bool>("ignition");

    // Both the number 0 and the text "0" switch ignition off.
    QTest::newRow("number 0 switches off")
        << Messages{R"({"name": "IgnitionChanged", "data": 0})"} << 1 << false;
    QTest::newRow("text 0 switches off")
        << Messages{R"({"name": "IgnitionChanged", "data": "0"})"} << 1 << false;
    QTest::newRow("off, then 1 switches on")
        << Messages{R"({"name": "IgnitionChanged", "data": 0})", R"({"name": "IgnitionChanged", "data": 1})"}
        << 2 << true;
    QTest::newRow("repeated off signals once") << Messages{R"({"name": "IgnitionChanged", "data": 0})",
                                                           R"({"name": "IgnitionChanged", "data": "0"})"}
                                               << 1 << false;
    QTest::newRow("on while on signals nothing")
        << Messages{R"({"name": "IgnitionChanged", "data": 1})"} << 0 << true;
    // A missing "data" field is not 0, so ignition switches back on: two changes.
    QTest::newRow("anything but 0 is on")
        << Messages{R"({"name": "IgnitionChanged", "data": 0})", R"({"name": "IgnitionChanged"})"} << 2
        << true;
    // Only an event named exactly "IgnitionChanged" touches ignition; other names leave it at its
    // starting value of true.
    QTest::newRow("other events are only logged")
        << Messages{R"({"name": "DoorOpened", "data": 0})"} << 0 << true;
    QTest::newRow("name is case-sensitive")
        << Messages{R"({"name": "ignitionchanged", "data": 0})"} << 0 << true;
}

void TestBoard::events()
{
    QFETCH(Messages, messages);
    QFETCH(int, changes);
    QFETCH(bool, ignition);

    manager::MqttClient mqtt;
    Board board(mqtt, Base);
    QVERIFY(board.ignition());
    SignalRecorder recorder(&board);
    for (const QByteArray& m : messages)
        send(board, "/event", m);
    QCOMPARE(recorder.count("ignitionChanged"), changes);
    // Matching the total of all recorded signals with the ignition count proves that events emit
    // no other signals.
    QCOMPARE(recorder.names().size(), changes);
    QCOMPARE(board.ignition(), ignition);
}

void TestBoard::config()
{
    manager::MqttClient mqtt;
    Board board(mqtt, Base);
    SignalRecorder recorder(&board);

    send(board, "/config", R"({"device": {"delayShutdownFor": 360}})");
    QCOMPARE(board.delayShutdownFor(), 360);
    // The same delay with an unknown extra key is not a change and signals nothing.
    send(board, "/config", R"({"device": {"delayShutdownFor": 360}, "other": 1})");
    // An absent delay reads as 0, which is the second change.
    send(board, "/config", "{}");
    QCOMPARE(board.delayShutdownFor(), 0);
    QCOMPARE(recorder.names(), (QStringList{"delayShutdownForChanged", "delayShutdownForChanged"}));
}

void TestBoard::info()
{
    manager::MqttClient mqtt;
    Board board(mqtt, Base);
    SignalRecorder recorder(&board);

    const QByteArray message = R"({"device": {"firmwareVersion": "2.4.1", "hardwareId": "HW-9",
        "hardwareVersion": "rev C"}, "service": {"version": "1.7.0"}})";
    send(board, "/info", message);
    // The nested keys are renamed: device firmwareVersion to "firmware", hardwareVersion to
    // "hardware", and service version to "version".
    QCOMPARE(
        board.info(),
        (QVariantMap{
            {"firmware", "2.4.1"}, {"hardwareId", "HW-9"}, {"hardware", "rev C"}, {"version", "1.7.0"}}));
    send(board, "/info", message);
    // Missing device fields become empty strings rather than keeping their earlier values.
    send(board, "/info", R"({"service": {"version": "1.8.0"}})");
    QCOMPARE(board.info(),
             (QVariantMap{{"firmware", ""}, {"hardwareId", ""}, {"hardware", ""}, {"version", "1.8.0"}}));
    // Three sends give three infoChanged signals, so info is signaled even when a report repeats
    // the last one.
    QCOMPARE(recorder.names(), (QStringList{"infoChanged", "infoChanged", "infoChanged"}));
}

void TestBoard::peripherals()
{
    manager::MqttClient mqtt;
    Board board(mqtt, Base);

    // The list always holds these nine ids in ascending order, each with its display label.
    const QStringList ids{"display",    "ftdi",  "mPCIe1",   "mPCIe2", "qrReader",
                          "rfidReader", "touch", "usbHost1", "usbHub"};
    const QStringList labels{"Display",     "FTDI",  "mPCIe #1", "mPCIe #2", "QR Reader",
                             "RFID Reader", "Touch", "USB Host", "USB Hub"};
    QVariantList expected;
    for (int i = 0; i < ids.size(); ++i)
        expected.append(QVariantMap{{"item", ids[i]}, {"descr", labels[i]}, {"value", false}});
    QCOMPARE(board.peripherals(), expected);

    // "modem" is not one of the nine ids: the list stays the same length, yet the single lookup
    // below still reports it as on.
    send(board, "/power", R"({"rfidReader": true, "modem": true})");
    // rfidReader is the sixth id, so index 5.
    expected[5] = QVariantMap{{"item", "rfidReader"}, {"descr", "RFID Reader"}, {"value", true}};
    QCOMPARE(board.peripherals(), expected);
    QVERIFY(board.peripheralPower("modem"));
    QVERIFY(!board.peripheralPower("touch"));

    // Writing the list is refused with a warning.
    LogCapture log;
    SignalRecorder recorder(&board);
    // A write through the property system is refused: no signal, the list is unchanged, and
    // exactly one warning is logged.
    board.setProperty("peripherals", QVariantList{QVariantMap{{"item", "touch"}, {"value", true}}});
    QCOMPARE(recorder.names(), QStringList());
    QCOMPARE(board.peripherals(), expected);
    QCOMPARE(log.texts(QtWarningMsg).size(), 1);
    QVERIFY(log.texts(QtWarningMsg).first().startsWith("[Board] --- SET PERIPHERALS : "));
}

void TestBoard::translatedLabels()
{
    // The translator stays installed until the list has been read, so its labels pass through
    // translation under the manager::Board context.
    MarkingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    manager::MqttClient mqtt;
    Board board(mqtt, Base);
    const QVariantList list = board.peripherals();
    QCoreApplication::removeTranslator(&translator);

    QCOMPARE(list.first().toMap().value("descr").toString(), QString("<Display>"));
    QCOMPARE(list.last().toMap().value("descr").toString(), QString("<USB Hub>"));
    // Only the label is translated; the id stays as it is.
    QCOMPARE(list.first().toMap().value("item").toString(), QString("display"));
}

void TestBoard::badPayload()
{
    manager::MqttClient mqtt;
    Board board(mqtt, Base);
    // Brightness is seeded at 50 so that the test can show the broken message left it there.
    send(board, "/display", R"({"brightness": 50})");
    SignalRecorder recorder(&board);
    LogCapture log;

    // The closing brace is missing, so parsing fails: one critical line, no signal, and the old
    // value kept.
    send(board, "/display", R"({"brightness": 90)");
    QCOMPARE(recorder.names(), QStringList());
    QCOMPARE(board.displayBrightness(), 50);
    QCOMPARE(log.lines().size(), 1);
    QCOMPARE(log.lines().first().type, QtCriticalMsg);
    QVERIFY(log.lines().first().text.startsWith("[Board] Failed to parse JSON message: "));

    // Other services' topics and unknown sub-topics are not even parsed.
    log.clear();
    // A topic outside the board prefix, and below it an unknown sub-topic, are dropped before any
    // parsing, so even invalid JSON logs nothing.
    board.onMqttReceived("not json", "tessel/inspector/status");
    send(board, "/unknown", "not json");
    QCOMPARE(log.lines().size(), 0);
}

void TestBoard::logLines()
{
    manager::MqttClient mqtt;
    Board board(mqtt, Base);
    LogCapture log;

    send(board, "/status", R"({"service": true, "device": {"active": true, "ignition": false, "poleId": "P-1",
        "temperature": 36.5, "voltage": 12, "uptime": 90, "hardwareStatus": {"rtcFailed": true}}})");
    send(board, "/config", R"({"device": {"delayShutdownFor": 120}})");
    send(board, "/display", R"({"brightness": 40, "sensor": 3, "mode": "auto"})");
    send(board, "/power", R"({"touch": true})");
    send(board, "/event", R"({"name": "IgnitionChanged", "data": 1})");
    // A structured event payload is logged as compact JSON text.
    send(board, "/event", R"({"name": "Tamper", "data": {"door": 2}})");
    board.setDelayShutdownFor(180);
    board.setPeripheralPower("qrReader", false);
    board.setDisplayBrightness(70);
    board.setDisplayBrightnessMode("manual");
    board.setAudioEnabled(true);
    board.setLedValid();
    board.setLedInvalid();
    board.setLedTestPattern();
    board.setLedOff();
    board.playBuzzer(100, 200, 3);

    // Value changes are logged at debug level, except the status, shutdown delay and peripheral
    // power changes, which are logged at info level with the requests.
    const QStringList debugLines{
        "[Board] Processing status topic tessel/board/status",
        "[Board] Ignition changed : false",
        "[Board] Pole Id changed : P-1",
        "[Board] Temperature changed : 36.5",
        "[Board] Voltage changed : 12",
        "[Board] Uptime changed : 90",
        "[Board] RTC Status changed : FAIL",
        "[Board] Display brightness changed : 40",
        "[Board] Display sensor changed : 3",
        "[Board] Display brightness mode changed : auto",
        "[Board] Ignition changed : true",
    };
    const QStringList infoLines{
        "[Board] Status changed : online",
        "[Board] Processing config topic tessel/board/config",
        "[Board] Board shutdown delay changed : 120 sec(s)",
        "[Board] Peripheral power changed 'touch' : true",
        "[Board] Event received : IgnitionChanged [1]",
        "[Board] Event received : Tamper [{\"door\":2}]",
        "[Board] Setting board shutdown delay : 180 sec(s)",
        "[Board] Setting peripheral power: qrReader (false)",
        "[Board] Setting display brightness : 70",
        "[Board] Setting display brightness mode : manual",
        "[Board] Setting audio enabled : true",
        "[Board] Setting LEDs to : VALID",
        "[Board] Setting LEDs to : INVALID",
        "[Board] Setting LEDs to : TEST",
        "[Board] Playing buzzer : on=100 msec, off=200 msec, repeat=3",
    };
    QCOMPARE(log.texts(QtDebugMsg), debugLines);
    QCOMPARE(log.texts(QtInfoMsg), infoLines);
    // No line other than the two lists above may appear, at any level.
    QCOMPARE(log.lines().size(), debugLines.size() + infoLines.size());
}

void TestBoard::connectedRefreshes()
{
    manager::MqttClient mqtt;
    Board board(mqtt, Base);
    LogCapture log;
    // The client's connected signal makes the proxy refresh, and that refresh logs nothing but
    // this single line.
    emit mqtt.connected();
    QCOMPARE(log.texts(), QStringList{"[Board] Refreshing data"});
}

void TestBoard::monitor()
{
    manager::MqttClient mqtt;
    Board board(mqtt, Base);
    LogCapture log;

    // Starting the monitor refreshes at once, before the first 20 msec period has elapsed.
    board.monitor(20);
    QCOMPARE(log.texts(), (QStringList{"[Board] Monitor started : 20 msec(s)", "[Board] Refreshing data"}));
    // At least three refreshes must show that the timer keeps repeating.
    QTRY_VERIFY(log.texts().count("[Board] Refreshing data") >= 3);
    // A period of 0 stops the monitor and logs that it stopped.
    board.monitor(0);
    const int refreshes = log.texts().count("[Board] Refreshing data");
    QCOMPARE(log.texts().last(), QString("[Board] Monitor stopped"));
    // Sixty msec is three periods; the count must stay the same, so no tick remains after
    // stopping.
    QTest::qWait(60);
    QCOMPARE(log.texts().count("[Board] Refreshing data"), refreshes);
}

// Runs the tests under a QCoreApplication, which the translator install and the monitor's timer
// rely on.
QTEST_GUILESS_MAIN(TestBoard)
#include "tst_board.moc"
