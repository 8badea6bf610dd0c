// The IPv4 settings model: map-backed properties that signal only on a real change.
#include "Model/IPv4.h"
#include "support/SignalRecorder.h"

#include <QtTest>

class TestIPv4 : public QObject
{
    Q_OBJECT
private slots:
    void fromMap_data();
    void fromMap();
    void setters();
};

void TestIPv4::fromMap_data()
{
    QTest::addColumn<QVariantMap>("before");
    QTest::addColumn<QVariantMap>("applied");
    QTest::addColumn<QStringList>("signalNames");
    QTest::addColumn<QStringList>("values"); // address, mask, gateway, dns0, dns1

    const QVariantMap full{{"address", "10.0.0.5"},
                           {"netmask", "255.255.255.0"},
                           {"gateway", "10.0.0.1"},
                           {"dns0", "1.1.1.1"},
                           {"dns1", "8.8.8.8"}};
    const QStringList fullValues{"10.0.0.5", "255.255.255.0", "10.0.0.1", "1.1.1.1", "8.8.8.8"};

    QTest::newRow("all keys, fixed signal order")
        << QVariantMap() << full
        << QStringList{"addressChanged", "maskChanged", "gatewayChanged", "dns0Changed", "dns1Changed"}
        << fullValues;
    QTest::newRow("same values again") << full << full << QStringList() << fullValues;
    QVariantMap oneChanged = full;
    oneChanged["gateway"] = "10.0.0.254";
    QTest::newRow("one key changed") << full << oneChanged << QStringList{"gatewayChanged"}
                                     << QStringList{"10.0.0.5", "255.255.255.0", "10.0.0.254", "1.1.1.1",
                                                    "8.8.8.8"};
    QTest::newRow("missing keys empty the held ones")
        << full << QVariantMap{{"address", "10.0.0.5"}}
        << QStringList{"maskChanged", "gatewayChanged", "dns0Changed", "dns1Changed"}
        << QStringList{"10.0.0.5", "", "", "", ""};
    QTest::newRow("empty texts on an empty model")
        << QVariantMap() << QVariantMap{{"address", ""}, {"dns1", ""}} << QStringList()
        << QStringList{"", "", "", "", ""};
    QTest::newRow("other keys ignored, values taken as text")
        << QVariantMap() << QVariantMap{{"interface", "eth0"}, {"method", "manual"}, {"dns0", 42}}
        << QStringList{"dns0Changed"} << QStringList{"", "", "", "42", ""};
    QTest::newRow("netmask is the mask key, not mask") << QVariantMap() << QVariantMap{{"mask", "255.0.0.0"}}
                                                       << QStringList() << QStringList{"", "", "", "", ""};
}

void TestIPv4::fromMap()
{
    QFETCH(QVariantMap, before);
    QFETCH(QVariantMap, applied);
    QFETCH(QStringList, signalNames);
    QFETCH(QStringList, values);

    IPv4 ipv4;
    ipv4.fromMap(before);
    SignalRecorder recorder(&ipv4);
    ipv4.fromMap(applied);

    QCOMPARE(recorder.names(), signalNames);
    QCOMPARE((QStringList{ipv4.address(), ipv4.mask(), ipv4.gateway(), ipv4.dns0(), ipv4.dns1()}), values);
}

void TestIPv4::setters()
{
    IPv4 ipv4;
    SignalRecorder recorder(&ipv4);

    ipv4.setMask("");
    QCOMPARE(recorder.names(), QStringList());
    QVERIFY(ipv4.toMap().isEmpty());

    ipv4.setMask("255.255.0.0");
    ipv4.setMask("255.255.0.0");
    ipv4.setDns1("9.9.9.9");
    ipv4.setProperty("address", "192.168.1.2");
    QCOMPARE(recorder.names(), (QStringList{"maskChanged", "dns1Changed", "addressChanged"}));
    QCOMPARE(ipv4.toMap(),
             (QVariantMap{{"netmask", "255.255.0.0"}, {"dns1", "9.9.9.9"}, {"address", "192.168.1.2"}}));
}

QTEST_GUILESS_MAIN(TestIPv4)
#include "tst_ipv4.moc"
