// The Qt Quick tests drive the pages with fakes of the program's objects. A fake that declares a
// property, method or signal the real object lacks, or with another type, lets a page pass its tests
// and fail on the device (a URL compared with a string never matches): every fake is checked here
// against the real class's meta-object.
#include "Diagnostics.h"
#include "EventManager.h"
#include "FakeManager.h"
#include "GUIManager.h"
#include "Peripheral/Board.h"
#include "Peripheral/Clock.h"
#include "Peripheral/Inspector.h"
#include "Peripheral/Network.h"
#include "Peripheral/Update.h"
#include "Peripheral/Validator.h"

#include <QJSValue>
#include <QJSValueIterator>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtTest>

// Registers the pointer type as a metatype so the data table can carry the real class's
// meta-object and QFETCH can read it back.
Q_DECLARE_METATYPE(const QMetaObject*)

namespace {

// The directory macro is a string literal joined at compile time, so the fakes are read from the
// source tree.
const QString kFakes = QStringLiteral(KESTREL_SOURCE_DIR "/tests/qml/fakes/");

// Members a fake keeps for the tests themselves: a leading underscore, or named in the fake's
// "testOnly" list (a QML fake) or class info (the C++ one).
QStringList testOnlyOf(const QObject* fake)
{
    // A fake without a "testOnly" property reads as an invalid QVariant, which converts to an
    // empty list.
    QStringList names = fake->property("testOnly").toStringList();
    const QMetaObject* meta = fake->metaObject();
    // The C++ fake's class info holds a comma-separated list. SkipEmptyParts drops empty entries
    // but trims nothing, so "reset,,calls" gives reset and calls, while "reset, calls" gives "
    // calls" with its blank.
    const int info = meta->indexOfClassInfo("testOnly");
    if (info >= 0)
        names += QString::fromLatin1(meta->classInfo(info).value()).split(',', Qt::SkipEmptyParts);
    return names;
}

bool isTestOnly(const QString& name, const QStringList& testOnly)
{
    // The "testOnly" list is itself a property of the fake, so it is excluded here rather than
    // reported as missing on the real class.
    return name.startsWith('_') || name == QLatin1String("testOnly") || testOnly.contains(name);
}

const QMetaObject* pointedClass(const QMetaProperty& property)
{
    // Only a property whose type is a pointer to a QObject class yields that class, so the caller
    // can check the nested object member by member. For any other type it returns nullptr, and the
    // caller compares type names instead.
    return (QMetaType::typeFlags(property.userType()) & QMetaType::PointerToQObject)
               ? QMetaType::metaObjectForType(property.userType())
               : nullptr;
}

// Gathers every mismatch instead of stopping at the first, so one failing run lists all that is
// wrong with a fake.
class Checker
{
public:
    // Each entry starts with a dotted path from the fake's root, such as "network.address", then
    // says what differs.
    QStringList problems;

    // A QML or C++ fake against the real class: every member its own file or class declares (not
    // those of QtObject or of a base shared by the fakes, such as the call log).
    void checkObject(const QObject* fake, const QMetaObject* real, const QString& path)
    {
        const QMetaObject* fakeMeta = fake->metaObject();
        const QStringList testOnly = testOnlyOf(fake);
        for (int i = fakeMeta->propertyOffset(); i < fakeMeta->propertyCount(); ++i) {
            const QMetaProperty property = fakeMeta->property(i);
            const QString name = QString::fromLatin1(property.name());
            // Test-only members are filtered out before the lookup, so a helper never shows up as
            // a missing property.
            if (!isTestOnly(name, testOnly))
                checkProperty(fake, property, real, path + '.' + name);
        }
        for (int i = fakeMeta->methodOffset(); i < fakeMeta->methodCount(); ++i) {
            const QMetaMethod method = fakeMeta->method(i);
            const QString name = QString::fromLatin1(method.name());
            // Names ending in "Changed" are the notify signals QML generates for properties, which
            // the property check already covers; private methods are skipped as well.
            if (isTestOnly(name, testOnly) || name.endsWith(QLatin1String("Changed")) ||
                method.access() == QMetaMethod::Private)
                continue;
            checkMethod(method, real, path + '.' + name);
        }
    }

private:
    void checkProperty(const QObject* fake, const QMetaProperty& property, const QMetaObject* real,
                       const QString& path)
    {
        // The lookup searches the real class and its bases, so an inherited property also counts
        // as present.
        const int index = real->indexOfProperty(property.name());
        if (index < 0) {
            problems << path + ": no such property on " + real->className();
            return;
        }
        const QMetaProperty actual = real->property(index);
        const QByteArray fakeType = property.typeName();
        const QByteArray realType = actual.typeName();
        // For object-valued properties the type names cannot match, because a QML fake's type is
        // its own. The value read from the fake decides: a QObject is checked recursively, and a
        // JavaScript object goes through checkJsObject. Anything else, including a null object
        // pointer, is reported.
        if (const QMetaObject* pointed = pointedClass(actual)) {
            const QVariant value = property.read(fake);
            if (auto* object = value.value<QObject*>()) {
                checkObject(object, pointed, path);
            } else if (value.userType() == qMetaTypeId<QJSValue>()) {
                checkJsObject(value.value<QJSValue>(), pointed, path);
            } else {
                problems << path + ": " + fakeType + " where the real object has " + realType;
            }
            return;
        }
        // Example: a fake "QDateTime" against a real "QDate" passes through sameInQml, but
        // "QString" against "QUrl" is reported.
        if (fakeType == realType || sameInQml(fakeType, realType))
            return;
        problems << path + ": " + fakeType + " where the real object has " + realType;
    }

    // A JavaScript object standing in for an object QML cannot declare (a property named "interface").
    void checkJsObject(const QJSValue& object, const QMetaObject* real, const QString& path)
    {
        // Walks the JavaScript object's own properties; each name must be a property or a
        // parameterless method of the real class.
        QJSValueIterator it(object);
        while (it.hasNext()) {
            it.next();
            const QString name = it.name();
            const QString at = path + '.' + name;
            const int index = real->indexOfProperty(name.toLatin1());
            if (index < 0) {
                // Because the signature built is "name()", a JavaScript function matches only a
                // real method with no parameters. For example, refresh passes only if the real
                // class has refresh().
                if (!(it.value().isCallable() &&
                      real->indexOfMethod(QMetaObject::normalizedSignature((name + "()").toLatin1())) >= 0))
                    problems << at + ": no such member on " + real->className();
                continue;
            }
            const QMetaProperty actual = real->property(index);
            const QJSValue value = it.value();
            if (const QMetaObject* pointed = pointedClass(actual)) {
                // A plain JavaScript object gives no QObject here, so it is reported where the
                // real property points to an object.
                if (QObject* nested = value.toQObject())
                    checkObject(nested, pointed, at);
                else
                    problems << at + ": not an object where the real object has " + actual.typeName();
            } else if (value.isString() != (actual.userType() == QMetaType::QString) ||
                       value.isBool() != (actual.userType() == QMetaType::Bool)) {
                problems << at + ": " + value.toString() + " does not read as the real " + actual.typeName();
            }
        }
    }

    void checkMethod(const QMetaMethod& method, const QMetaObject* real, const QString& path)
    {
        // Scans every method, inherited ones included, by name, because indexOfMethod would need
        // the exact normalized signature, and slots are matched on parameter count alone.
        for (int i = 0; i < real->methodCount(); ++i) {
            const QMetaMethod candidate = real->method(i);
            if (candidate.name() != method.name() || candidate.access() != QMetaMethod::Public)
                continue;
            // A signal must match the real signal's parameter types, allowing the pairs in
            // sameInQml; for example, a fake done(QVariant) matches a real done(Transaction). A
            // slot or invokable needs only the same number of parameters.
            if (method.methodType() == QMetaMethod::Signal) {
                if (candidate.methodType() == QMetaMethod::Signal &&
                    sameParameters(method.parameterTypes(), candidate.parameterTypes()))
                    return;
            } else if (candidate.methodType() != QMetaMethod::Signal &&
                       candidate.parameterCount() == method.parameterCount()) {
                return;
            }
        }
        // The message shows the fake's parameter types, for example "network.connect(QString): no
        // such slot or invokable on manager::Network".
        problems << path + "(" + method.parameterTypes().join(", ") + "): no such " +
                        (method.methodType() == QMetaMethod::Signal ? "signal" : "slot or invokable") +
                        " on " + real->className();
    }

    static bool sameParameters(const QList<QByteArray>& fake, const QList<QByteArray>& real)
    {
        // Comparing sizes first keeps the indexing below within both lists.
        if (fake.size() != real.size())
            return false;
        for (int i = 0; i < fake.size(); ++i) {
            if (fake[i] != real[i] && !sameInQml(fake[i], real[i]))
                return false;
        }
        return true;
    }

    // Types QML cannot declare, and the one it reads them as.
    static bool sameInQml(const QByteArray& fake, const QByteArray& real)
    {
        // The pairs are ordered as (fake, real): a fake "QDate" against a real "QDateTime" does
        // not match. The list is built once, on the first call.
        static const QList<QPair<QByteArray, QByteArray>> kSame = {
            {"QDateTime", "QDate"},       // QML has no date-only type
            {"QVariant", "QVariantList"}, // a JavaScript array either way
            {"QVariant", "QVariantMap"},  // a JavaScript object either way
            {"QVariant", "QStringList"},  {"QVariant", "QJsonObject"},
            {"QVariant", "Transaction"}, // a signal's argument of a type QML cannot name
        };
        return kSame.contains({fake, real});
    }
};

} // namespace

// qmlFakes runs once per row of qmlFakes_data; manager checks the C++ fake of the manager with its
// QML children attached.
class TestFakes : public QObject
{
    Q_OBJECT
private slots:
    void qmlFakes_data();
    void qmlFakes();
    void manager();
};

void TestFakes::qmlFakes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<const QMetaObject*>("real");
    // The row name is the tag shown on failure; the file is relative to the fakes directory, and
    // the meta-object is the class the fake stands for.
    QTest::newRow("board") << "board.qml" << &manager::Board::staticMetaObject;
    QTest::newRow("eventLogManager") << "eventLogManager.qml" << &EventManager::staticMetaObject;
    QTest::newRow("inspector") << "inspector.qml" << &manager::Inspector::staticMetaObject;
    QTest::newRow("network") << "network.qml" << &manager::Network::staticMetaObject;
    QTest::newRow("validatorManager") << "validatorManager.qml" << &manager::Validator::staticMetaObject;
    QTest::newRow("manager.clock") << "manager/clock.qml" << &manager::Clock::staticMetaObject;
    QTest::newRow("manager.diagnostics") << "manager/diagnostics.qml" << &Diagnostics::staticMetaObject;
    QTest::newRow("manager.update") << "manager/update.qml" << &manager::Update::staticMetaObject;
}

void TestFakes::qmlFakes()
{
    QFETCH(QString, file);
    QFETCH(const QMetaObject*, real);

    QQmlEngine engine;
    QQmlComponent component(&engine, QUrl::fromLocalFile(kFakes + file));
    // create() returns null when the file fails to load or build; the unique_ptr owns the root
    // object, which has no parent.
    std::unique_ptr<QObject> fake(component.create());
    QVERIFY2(fake, qPrintable(component.errorString()));

    Checker checker;
    // baseName drops directories and the extension, so "manager/clock.qml" gives "clock" and
    // problems read like "clock.time".
    checker.checkObject(fake.get(), real, QFileInfo(file).baseName());
    // The leading newline puts each problem on a line of its own in the test output.
    QVERIFY2(checker.problems.isEmpty(), qPrintable("\n" + checker.problems.join('\n')));
}

void TestFakes::manager()
{
    QQmlEngine engine;
    FakeManager fake(engine.rootContext());
    std::vector<std::unique_ptr<QObject>> children;
    // Each child fake is loaded as in qmlFakes and given to the manager under its name before the
    // check reads the manager's properties.
    for (const char* child : {"clock", "diagnostics", "update"}) {
        QQmlComponent component(&engine, QUrl::fromLocalFile(kFakes + "manager/" + child + ".qml"));
        // The vector owns the children so they stay alive through the check below.
        children.emplace_back(component.create());
        QVERIFY2(children.back(), qPrintable(component.errorString()));
        fake.setChild(child, children.back().get());
    }
    Checker checker;
    // The root path is "manager", so nested problems read like "manager.clock.time".
    checker.checkObject(&fake, &GUIManager::staticMetaObject, "manager");
    QVERIFY2(checker.problems.isEmpty(), qPrintable("\n" + checker.problems.join('\n')));
}

QTEST_MAIN(TestFakes)
#include "tst_fakes.moc"
