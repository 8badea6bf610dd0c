#include "Common/MqttClient.h"
#include "support/BrokerFixture.h"

#include <QSignalSpy>
#include <QTest>

using manager::MqttClient;

class TestMqttClient : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip();
};

void TestMqttClient::roundTrip()
{
    BrokerFixture broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    MqttClient client;
    client.setPort(broker.port());
    client.setClientId("kestrel-test");
    QSignalSpy received(&client, &MqttClient::received);
    client.subscribe("a/#", 0);
    client.connect();
    QTRY_VERIFY(client.isConnected());
    BrokerSubscriber sub(broker, "a/#");
    QVERIFY(sub.start());
    QVERIFY(broker.publish("a/one", "hello"));
    QTRY_COMPARE(received.count(), 1);
    QVERIFY(client.publish("x\ny", "a/two", 0, false));
    QTRY_COMPARE(received.count(), 2);
    QVERIFY(sub.waitForCount(2));
    QCOMPARE(sub.messages().at(1).payload, QByteArray("x\ny"));
    QCOMPARE(received.at(1).at(1).toByteArray(), QByteArray("a/two"));
}

QTEST_GUILESS_MAIN(TestMqttClient)
#include "tst_mqttclient.moc"
