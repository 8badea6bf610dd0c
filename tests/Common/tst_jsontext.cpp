// Refusing JSON text whose objects repeat a member name, before Qt's parser (which leaks the
// earlier value of a repeated name) reads it.
#include "Common/JsonText.h"

#include <QJsonObject>
#include <QTest>

class TestJsonText : public QObject
{
    Q_OBJECT

private slots:
    void repeatedName_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("repeated");

        QTest::newRow("distinct names")
            << QByteArray("{\"a\": {\"b\": 1}, \"c\": [1, {\"b\": 2}]}") << QString();
        QTest::newRow("same name in sibling objects")
            << QByteArray("[{\"a\": {\"x\": 1}}, {\"a\": {\"x\": 2}}, {\"a\": 3}]") << QString();
        QTest::newRow("same name in parent and child")
            << QByteArray("{\"a\": {\"a\": {\"a\": 1}}}") << QString();
        QTest::newRow("top level, object value") << QByteArray("{\"a\": {\"b\": 1}, \"a\": 2}") << "a";
        QTest::newRow("nested, array value")
            << QByteArray("{\"t\": {\"k\": [1, 2], \"z\": 0, \"k\": 1}}") << "k";
        QTest::newRow("after a closed child object")
            << QByteArray("{\"a\": 1, \"o\": {\"a\": 2, \"b\": {}}, \"a\": 3}") << "a";
        QTest::newRow("written with an escape") << QByteArray("{\"ab\": [], \"\\u0061b\": 1}") << "ab";
        // An empty member name repeated is reported as two quote characters, so the answer differs
        // from the empty string that means no name repeats.
        QTest::newRow("empty name twice") << QByteArray("{\"\": {}, \"\": {}}") << "\"\"";
        // Braces, brackets, colons and quoted names inside string values are not taken as
        // structure or as member names.
        QTest::newRow("brackets and colons inside strings")
            << QByteArray("{\"a\": \"{\\\"a\\\": [\", \"b\": \"x:y}\", \"c\": \"\\\"a\\\":\"}") << QString();
        QTest::newRow("a name-like string value")
            << QByteArray("{\"a\": \"a\", \"b\": [\"a\", \"a\"]}") << QString();
        // The inner object's second "a" is never closed, so only one complete "a" is in that
        // object, and the outer "a" belongs to another object: no repeat is reported.
        QTest::newRow("unterminated") << QByteArray("{\"a\": {\"a\": 1, \"a") << QString();
        // Closers with no opener before them do not stop the scan: the repeat in the object that
        // follows is still found.
        QTest::newRow("unbalanced closers") << QByteArray("]]}}{\"a\": 1, \"a\": 2}") << "a";
    }
    void repeatedName()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, repeated);
        QCOMPARE(JsonText::repeatedName(text), repeated);
    }

    // parse gives a null document both for a repeated name and for text that is not valid JSON,
    // and sets the error text in each case.
    void parseRefusesRepeatedNames()
    {
        QString error;
        QCOMPARE(JsonText::parse("{\"a\": {\"b\": 1}, \"a\": 2}", &error), QJsonDocument());
        QCOMPARE(error, QString("member name repeated in one object"));

        QCOMPARE(JsonText::parse("{\"a\": ", &error), QJsonDocument());
        QVERIFY(!error.isEmpty());

        // The error is non-empty from the call above, so this checks that a successful parse
        // clears it to an empty string.
        const QJsonDocument doc = JsonText::parse("{\"a\": {\"b\": 1}, \"c\": 2}", &error);
        QCOMPARE(error, QString());
        QCOMPARE(doc.object().value("c").toInt(), 2);
    }
};

QTEST_GUILESS_MAIN(TestJsonText)
#include "tst_jsontext.moc"
