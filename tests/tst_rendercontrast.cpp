// Contrast of the result screens as drawn: the real window (OpenGL, under Xvfb) shows each result in
// both languages, in the default mode and in the high-visibility mode switched on over the broker.
// Every visible text, and the result's symbol, is hidden once; the pixels that change are its own,
// and the unchanged capture holds what lies behind them. The most covered pixel carries the text's
// colour; its contrast with the background behind it is the text's figure (WCAG 2.1 luminance).
// High visibility must reach 4.5:1 for every text and 3:1 for the symbol, whose drawn pixels keep
// clear of the page's top edge; the default mode's colours are fixed, so its figures are printed,
// not judged.
// The technician's buttons and title bar in the accent colour: their texts and icons reach 4.5:1
// on it in both modes.
#include "GUIManager.h"
#include "Model/Transaction.h"
#include "ShotChecks.h"
#include "Startup.h"
#include "support/BrokerFixture.h"
#include "support/ItemFinder.h"
#include "support/ProgramConfig.h"

#include <QFont>
#include <QJSValue>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Both thresholds are judged in every row of onTheAccent, and in the contrast rows only in high
// visibility; 4.5:1 applies to texts and accent marks, 3:1 only to the result's symbol.
constexpr double kTextContrast = 4.5;
constexpr double kSymbolContrast = 3.0;
// Rows between the coloured page's top edge and the symbol's first drawn pixel.
constexpr int kSymbolClearance = 8;

// Turns one 0–255 sRGB channel into its linear value: a straight division below the 0.04045 knee,
// the 2.4 power curve above it. For example, 0 gives 0 and 255 gives s = 1, then (1.055 /
// 1.055)^2.4 = 1.
double channel(int c)
{
    const double s = c / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

// Relative luminance from the three linear channels, weighted so green counts most; white comes to
// 1.0 and black to 0.0.
double luminance(QRgb p)
{
    return 0.2126 * channel(qRed(p)) + 0.7152 * channel(qGreen(p)) + 0.0722 * channel(qBlue(p));
}

// Puts the lighter colour on top, so the result is at least 1 whatever the argument order. White
// against black gives (1 + 0.05) / (0 + 0.05) = 21, the largest possible figure.
double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A Measure with zero pixels means hiding the item changed nothing; ratio then stays 0 and drawn
// stays a null rect.
struct Measure
{
    int pixels = 0;   // pixels that belong to the item
    double ratio = 0; // its colour against what lies behind it
    QRect drawn;      // the pixels' bounds
};

// Pixels of `shown` that differ from `hidden` inside rect are the item's; the one that differs most
// from its background is drawn in the item's own colour.
Measure measure(const QImage& shown, const QImage& hidden, const QRect& rect)
{
    Measure m;
    // Widens the item's box by 4 px on every side so glyphs or anti-aliasing that spill past the
    // box still count. It is clipped to the image so pixel() stays in range; hidden is assumed to
    // be the same size, since both are grabs of one window.
    const QRect area = rect.adjusted(-4, -4, 4, 4).intersected(shown.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb a = shown.pixel(x, y), b = hidden.pixel(x, y);
            // A summed channel difference under 6, such as (1, 2, 2) = 5, counts as unchanged, so
            // slight rendering noise is not taken for the item's pixels.
            if (qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) < 6)
                continue;
            ++m.pixels;
            // Joining 1×1 rects grows drawn to the bounding box of every changed pixel; the first
            // join with the null rect yields just that pixel.
            m.drawn |= QRect(x, y, 1, 1);
            // Each changed pixel is compared with the same position in the hidden capture, which
            // is what lies behind it. The maximum is kept because the fully covered pixel, in the
            // item's own colour, stands furthest from the background.
            m.ratio = std::max(m.ratio, contrast(a, b));
        }
    }
    return m;
}

QImage grab(QQuickWindow* window)
{
    // Both captures go through this one conversion, so shown and hidden compare pixel for pixel in
    // the same format.
    return gallery::grabSettled(window).convertToFormat(QImage::Format_RGB32);
}

QRect sceneRect(QQuickItem* item)
{
    // toAlignedRect rounds outward, so a fractional box still covers every pixel it touches.
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
}

// Shown, not faded away, and with something to show.
bool seen(QQuickItem* item)
{
    // Checks the item and every ancestor, because a hidden or fully transparent parent hides the
    // item even when its own flags say visible.
    for (QQuickItem* p = item; p; p = p->parentItem()) {
        if (!p->isVisible() || p->opacity() <= 0)
            return false;
    }
    return true;
}

void collectTexts(QQuickItem* item, QList<QQuickItem*>& found)
{
    // Prunes the whole subtree at a hidden or transparent item, so nothing beneath it is measured.
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    // Texts that are empty or only whitespace draw nothing to compare, so they are left out.
    if (item->inherits("QQuickText") && !item->property("text").toString().trimmed().isEmpty())
        found << item;
    for (QQuickItem* child : item->childItems())
        collectTexts(child, found);
}

// The nearest name up the tree, for the table.
QString nameOf(QQuickItem* item)
{
    // Starts at the item itself, so a named text reports its own name before any ancestor's.
    for (QQuickItem* p = item; p; p = p->parentItem()) {
        if (!p->objectName().isEmpty())
            return p->objectName();
    }
    // Used only when neither the item nor any ancestor has a name.
    return "text";
}

QString sizeOf(QQuickItem* text)
{
    // The pixel size comes from the text's fontInfo, the font as resolved for drawing, while
    // boldness is read from the font property.
    const int px = text->property("fontInfo").value<QJSValue>().property("pixelSize").toInt();
    return QString("%1 px%2").arg(px).arg(text->property("font").value<QFont>().bold() ? " bold" : "");
}

// The shown item of that name (pop-ups of other pages keep their namesakes hidden).
QQuickItem* findSeen(QQuickItem* item, const QString& name)
{
    // Depth-first, in child order; a name match that is not seen does not stop the search, which
    // goes on into its children and siblings.
    if (item->objectName() == name && seen(item))
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findSeen(child, name))
            return found;
    }
    return nullptr;
}

// What a control draws on its fill: its texts, and the icons of its icon buttons.
void collectMarks(QQuickItem* item, QList<QQuickItem*>& found)
{
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    if (item->inherits("QQuickText") && !item->property("text").toString().trimmed().isEmpty())
        found << item;
    // For a tool button, its contentItem is taken as the icon drawn on the fill. The recursion
    // still goes on below, so texts inside the button are collected as well.
    if (item->inherits("QQuickToolButton"))
        found << item->property("contentItem").value<QQuickItem*>();
    for (QQuickItem* child : item->childItems())
        collectMarks(child, found);
}

// name labels the test rows and the summary table; screen is passed to setScreen and forms the
// loader's name "screen_<screen>"; transaction is JSON, and it is empty for screens that show no
// transaction.
struct Case
{
    const char* name;
    const char* screen;
    QByteArray transaction;
};

const QList<Case>& cases()
{
    // Static, so the indices that contrast_data stores in its rows still point at the same cases
    // when contrast reads them.
    static const QList<Case> list = {
        {"Valid, e-purse", "Valid",
         R"({"result": true, "type": 2, "fareProductName": "E-purse",
             "card": {"balanceBefore": 2350, "balanceAfter": 2230}})"},
        {"Valid, period pass", "Valid",
         R"({"result": true, "type": 8, "fareProductName": "Monthly pass, all zones",
             "card": {"periodPass": {"remainingMinutes": 25920}}})"},
        {"Valid, barcode", "Valid",
         R"({"result": true, "type": 0, "fareProductName": "90-minute ticket",
             "barcode": {"transferRemainingMin": 87}})"},
        {"AlreadyValid", "AlreadyValid",
         R"({"result": false, "type": 5, "fareProductName": "10 journeys", "denyReason": {"id": 207},
             "card": {"storedJourneys": {"after": 8, "transferRemainingMin": 64}}})"},
        {"Invalid", "Invalid", R"({"result": false, "type": 2, "denyReason": {"id": 205}})"},
        {"Retry", "Retry", {}},
        {"OutOfOrder", "OutOfOrder", {}},
        {"OutOfService", "OutOfService", {}},
    };
    return list;
}

// One line of a summary table: the lowest of the page's own texts and which, the header's (clock),
// the version text's and the symbol's.
struct Figures
{
    // page and header start high so the first real figure always wins the minimum. If a page
    // measured no text of its own, the table prints this start value. version and symbol stay 0
    // when nothing was measured.
    double page = 1e9;
    QString pageWhat;
    double header = 1e9;
    double version = 0;
    double symbol = 0;
};

} // namespace

class TestRenderContrast : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void contrast_data();
    void contrast();
    void smallErrorTexts_data();
    void smallErrorTexts();
    void onTheAccent_data();
    void onTheAccent();

private:
    bool setHighVisibility(bool on);
    QQuickItem* settingsShell();
    QQuickItem* openPage(int entry);

    // m_dir holds the serialnumber file and is the directory handed to the program; it lives for
    // the whole run.
    BrokerFixture m_broker;
    QTemporaryDir m_dir;
    std::unique_ptr<Startup> m_program;
    GUIManager* m_manager = nullptr;
    QQuickWindow* m_window = nullptr;
    // mode -> case -> language -> figures
    QMap<QString, QMap<QString, QMap<QString, Figures>>> m_figures;
};

void TestRenderContrast::initTestCase()
{
    // The broker starts first because the program's overrides are built from it in the next steps.
    QVERIFY2(m_broker.start(), qPrintable(m_broker.errorString()));
    // The serial number file is written before Startup runs, so the program finds it on start.
    QFile serial(m_dir.filePath("serialnumber"));
    QVERIFY(serial.open(QIODevice::WriteOnly));
    serial.write("K20261213");
    serial.close();
    m_program = std::make_unique<Startup>();
    m_program->start(inProcessOverrides(QDir(m_dir.path()), m_broker));
    m_manager = &m_program->manager();
    // The first root object of the engine is taken as the window that every grab reads.
    m_window = qobject_cast<QQuickWindow*>(m_manager->engine().rootObjects().value(0));
    QVERIFY(m_window);
    // Waits up to 10 s for the MQTT connection, since setHighVisibility depends on the program
    // receiving a broker message.
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->mqtt().isConnected(), 10000);
}

// Prints one markdown table per mode that has figures. QMap keys are sorted, so "Default" comes
// before "High visibility".
void TestRenderContrast::cleanupTestCase()
{
    // The figures as docs/accessibility.md keeps them.
    for (const QString& mode : m_figures.keys()) {
        std::printf("\n%s\n\n| Screen | Language | Lowest text of the page | Clock | Version | Symbol |\n"
                    "|---|---|---|---|---|---|\n",
                    qPrintable(mode));
        const auto ratio = [](double r) { return QString::number(r, 'f', 2) + ":1"; };
        for (const Case& c : cases()) {
            for (const QString& lang : {QStringLiteral("en"), QStringLiteral("el")}) {
                // value() returns a default Figures for a language with no stored row, so a row
                // that failed before storing prints the start values.
                const Figures f = m_figures[mode][c.name].value(lang);
                std::printf("| %s | %s | %s (%s) | %s | %s | %s |\n", c.name, qPrintable(lang),
                            qPrintable(ratio(f.page)), qPrintable(f.pageWhat), qPrintable(ratio(f.header)),
                            qPrintable(ratio(f.version)), qPrintable(ratio(f.symbol)));
            }
        }
    }
    std::fflush(stdout);
    // Cleared before the reset because the pointer refers into the program that is about to be
    // destroyed.
    m_manager = nullptr;
    m_program.reset();
}

bool TestRenderContrast::setHighVisibility(bool on)
{
    // Publishes nothing when the manager is already in the wanted mode, so repeated rows in one
    // mode cost no round trip.
    if (m_manager->highVisibility() == on)
        return true;
    // As an operator's tool would: over the broker, taking effect without a restart.
    const QByteArray set = QJsonDocument(QJsonObject{{"gui", QJsonObject{{"highVisibility", on}}}})
                               .toJson(QJsonDocument::Compact);
    if (!m_broker.publish("tessel/ui/config/set", set))
        return false;
    // Keeps processing events while it waits, so the broker message can arrive; returns false if
    // the mode has not changed within 5 s.
    return QTest::qWaitFor([&] { return m_manager->highVisibility() == on; }, 5000);
}

void TestRenderContrast::contrast_data()
{
    QTest::addColumn<bool>("highVisibility");
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("index");
    // Rows: 2 modes × 2 languages × 8 cases = 32, all default rows first, so each mode switch
    // happens only once.
    for (bool hv : {false, true}) {
        for (const QString& language : {QStringLiteral("en_IE"), QStringLiteral("el_GR")}) {
            for (int i = 0; i < cases().size(); ++i)
                QTest::addRow("%s, %s, %s", hv ? "high visibility" : "default", qPrintable(language),
                              cases()[i].name)
                    << hv << language << i;
        }
    }
}

void TestRenderContrast::contrast()
{
    QFETCH(bool, highVisibility);
    QFETCH(QString, language);
    QFETCH(int, index);
    const Case& c = cases()[index];
    // The mode is set first, then the language, then the transaction and screen, so the page is
    // drawn in the final state.
    QVERIFY(setHighVisibility(highVisibility));
    m_manager->setLanguage(language);
    // Deny reasons are translated when the map is made.
    const QVariantMap tx = c.transaction.isEmpty()
                               ? Transaction().toMap()
                               : Transaction(QJsonDocument::fromJson(c.transaction).object()).toMap();
    m_manager->engine().rootContext()->setContextProperty("transaction", tx);
    // Only OutOfOrder gets a message; every other case sets it empty, so a message from an earlier
    // row does not linger.
    m_manager->setMessage(QString(c.screen) == "OutOfOrder" ? "E042\nReader not responding" : QString());
    m_manager->setScreen(c.screen);

    QQuickItem* loader = findItem(m_window->contentItem(), QString("screen_") + c.screen);
    QVERIFY(loader);
    // Waits both for the loader to show and for its page to be loaded, since the screen change
    // takes effect asynchronously.
    QTRY_VERIFY(loader->isVisible() && loader->property("item").value<QQuickItem*>());
    auto* page = loader->property("item").value<QQuickItem*>();
    QQuickItem* symbol = findItem(page, "symbol");
    QVERIFY(symbol && seen(symbol));

    QList<QQuickItem*> texts;
    // Texts are gathered from the whole window, not only the page, so the header's texts and the
    // version text are measured too.
    collectTexts(m_window->contentItem(), texts);
    QVERIFY(texts.size() >= 4); // the header's two, the title, the version
    // One capture with everything shown; each text's hidden capture is compared against it.
    const QImage shown = grab(m_window);
    // Confirms the screen did not change while settling, so the capture belongs to this case.
    QCOMPARE(m_manager->screen(), QString(c.screen));

    const QString mode = highVisibility ? "High visibility" : "Default";
    // The table key is the language part of the locale, for example "en_IE" gives "en".
    const QString lang = language.left(2);
    Figures figures;
    QStringList faults;
    for (QQuickItem* text : texts) {
        // The text's own opacity is saved and restored, not forced to 1, so a partly faded text
        // stays as it was for the next capture.
        const qreal opacity = text->opacity();
        text->setOpacity(0);
        const QImage hidden = grab(m_window);
        text->setOpacity(opacity);
        const Measure m = measure(shown, hidden, sceneRect(text));
        const QString what =
            QString("%1 \"%2\"").arg(nameOf(text), text->property("text").toString().simplified());
        std::printf("%-16s %s %-22s %-44s %-12s %6.2f:1\n", qPrintable(mode), qPrintable(lang), c.name,
                    qPrintable(what.left(44)), qPrintable(sizeOf(text)), m.ratio);
        // A text that changed no pixel is a fault and is skipped, so it does not pull any minimum
        // down to 0.
        if (m.pixels == 0) {
            faults << what + " left no pixel of its own";
            continue;
        }
        // The order matters: versionText is recognised first even if it sits in the page; any
        // other text outside the page counts as header; the rest compete for the page's lowest
        // figure, together with its name.
        if (text->objectName() == "versionText") {
            figures.version = m.ratio;
        } else if (!page->isAncestorOf(text)) {
            figures.header = std::min(figures.header, m.ratio);
        } else if (m.ratio < figures.page) {
            figures.page = m.ratio;
            figures.pageWhat = nameOf(text);
        }
        // Only high visibility is judged here; default figures are printed and tabled.
        if (highVisibility && m.ratio < kTextContrast)
            faults << QString("%1 at %2:1").arg(what).arg(m.ratio, 0, 'f', 2);
    }

    // The symbol is hidden alone, and the shown capture serves as its background.
    symbol->setOpacity(0);
    const QImage noSymbol = grab(m_window);
    symbol->setOpacity(1);
    const Measure s = measure(shown, noSymbol, sceneRect(symbol));
    std::printf("%-16s %s %-22s %-44s %-12s %6.2f:1\n", qPrintable(mode), qPrintable(lang), c.name, "symbol",
                "", s.ratio);
    figures.symbol = s.ratio;
    if (s.pixels == 0)
        faults << "the symbol left no pixel of its own";
    else if (highVisibility && s.ratio < kSymbolContrast)
        faults << QString("the symbol at %1:1").arg(s.ratio, 0, 'f', 2);
    // The clearance check runs only in high visibility and only when the symbol drew something to
    // find its first row.
    if (highVisibility && s.pixels > 0) {
        QQuickItem* background = findItem(page, "resultBackground");
        // A missing background gives top 0 for the printout, but it is still a fault in the check
        // below.
        const int top = background ? sceneRect(background).top() : 0;
        std::printf("%-16s %s %-22s %-44s %-12s y %d, the page from y %d\n", qPrintable(mode), qPrintable(lang),
                    c.name, "symbol's first row", "", s.drawn.top(), top);
        // For example, a page top at y 120 and a first drawn row at y 125 gives 5 px, under the 8
        // px clearance, so it is a fault.
        if (!background || s.drawn.top() - top < kSymbolClearance)
            faults << QString("the symbol's first row at y %1, %2 px under the page's top edge at %3")
                          .arg(s.drawn.top())
                          .arg(s.drawn.top() - top)
                          .arg(top);
    }
    // Stored before the verdict, so a failing row still has its line in the final table.
    m_figures[mode][c.name][lang] = figures;
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
}

void TestRenderContrast::smallErrorTexts_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("screen");
    for (const QString& language : {QStringLiteral("en_IE"), QStringLiteral("el_GR")}) {
        // Rows: 2 languages × 2 screens = 4, each in the default mode only.
        QTest::addRow("%s, wrong PIN", qPrintable(language)) << language << "Login";
        QTest::addRow("%s, serial number hint", qPrintable(language)) << language << "InitPage";
    }
}

// The small red texts of the PIN page and the first start read at 4.5:1 on the window's navy.
void TestRenderContrast::smallErrorTexts()
{
    QFETCH(QString, language);
    QFETCH(QString, screen);
    QVERIFY(setHighVisibility(false));
    m_manager->setLanguage(language);
    m_manager->setScreen(screen);
    QQuickItem* loader = findItem(m_window->contentItem(), "screen_" + screen);
    QVERIFY(loader);
    QTRY_VERIFY(loader->isVisible() && loader->property("item").value<QQuickItem*>());
    auto* page = loader->property("item").value<QQuickItem*>();
    QQuickItem* text = nullptr;
    if (screen == "Login") {
        // The row is named for a wrong PIN; loginStatus is the text measured after this request.
        m_manager->settingsLoginRequest("0000");
        text = findItem(page, "loginStatus");
    } else {
        // The hint shows while what is typed is not a serial number.
        QQuickItem* field = findItem(page, "serialField");
        QVERIFY(field);
        // A partial value is typed so the hint shows, following the comment above.
        field->setProperty("text", "K12");
        QQuickItem* hint = findItem(page, "hint");
        QVERIFY(hint);
        QList<QQuickItem*> texts;
        collectTexts(hint, texts);
        // The first text inside the hint; value() gives null when there is none, and the QVERIFY
        // below catches that.
        text = texts.value(0);
    }
    QVERIFY(text);
    // Waits until the text is shown and filled, since both appear only after events are processed.
    QTRY_VERIFY(seen(text) && !text->property("text").toString().isEmpty());
    const QImage shown = grab(m_window);
    text->setOpacity(0);
    const QImage hidden = grab(m_window);
    text->setOpacity(1);
    const Measure m = measure(shown, hidden, sceneRect(text));
    std::printf("%s %-10s %-44s %-12s %6.2f:1\n", qPrintable(language.left(2)), qPrintable(screen),
                qPrintable(text->property("text").toString().simplified().left(44)), qPrintable(sizeOf(text)),
                m.ratio);
    QVERIFY(m.pixels > 0);
    QVERIFY2(m.ratio >= kTextContrast, qPrintable(QString("%1:1").arg(m.ratio, 0, 'f', 2)));
    // Returns to the scan screens for the next row; this is reached only when every check above
    // passed.
    m_manager->setScreen("ScanScreens");
}

QQuickItem* TestRenderContrast::settingsShell()
{
    // Null when the loader is missing, or when it has not loaded its page.
    QQuickItem* loader = findItem(m_window->contentItem(), "screen_Settings");
    return loader ? loader->property("item").value<QQuickItem*>() : nullptr;
}

// A menu entry's page, once it has stopped moving in.
QQuickItem* TestRenderContrast::openPage(int entry)
{
    QQuickItem* shell = settingsShell();
    if (!shell)
        return nullptr;
    // Reset first, so the entry is opened from the menu rather than from a page left open by an
    // earlier row.
    QMetaObject::invokeMethod(shell, "reset");
    QVariant opened;
    QMetaObject::invokeMethod(shell, "open", Q_RETURN_ARG(QVariant, opened), Q_ARG(QVariant, entry));
    auto* stack = shell->property("stack").value<QQuickItem*>();
    // Null when open() refuses or when the stack is still animating after 5 s.
    if (!opened.toBool() || !QTest::qWaitFor([&] { return !stack->property("busy").toBool(); }, 5000))
        return nullptr;
    return stack->property("currentItem").value<QQuickItem*>();
}

void TestRenderContrast::onTheAccent_data()
{
    QTest::addColumn<bool>("highVisibility");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("control");
    // Where: the login, a menu entry's index (then a button that leads on, a pop-up opened), the menu.
    const struct
    {
        const char* where;
        const char* control;
    } places[] = {
        {"Login", "loginButton"},        {"0", "titleBar"},       {"0", "configureButton"},
        {"5/ethernet", "configureButton"}, {"5/ethernet/configureButton", "saveButton"},
        {"2", "ntpSyncButton"},          {"1", "finishButton"},   {"1/serialPopup", "serialOk"},
        {"1/serialPopup", "serialCancel"}, {"menu/confirm", "popupYes"}, {"menu/confirm", "popupNo"},
    };
    for (bool hv : {false, true}) {
        for (const QString& language : {QStringLiteral("en_IE"), QStringLiteral("el_GR")}) {
            for (const auto& place : places)
                QTest::addRow("%s, %s, %s %s", hv ? "high visibility" : "default", qPrintable(language),
                              place.where, place.control)
                    << hv << language << QString(place.where) << QString(place.control);
        }
    }
}

void TestRenderContrast::onTheAccent()
{
    QFETCH(bool, highVisibility);
    QFETCH(QString, language);
    QFETCH(QString, where);
    QFETCH(QString, control);
    QVERIFY(setHighVisibility(highVisibility));
    m_manager->setLanguage(language);
    // For example, "5/ethernet/configureButton" opens entry 5, swipes to ethernet and clicks
    // configureButton, then saveButton is measured on the page that follows.
    const QStringList steps = where.split('/');
    QQuickItem* page = nullptr;
    QObject* popup = nullptr;
    if (steps.first() == "Login") {
        m_manager->setScreen("Login");
        QQuickItem* loader = findItem(m_window->contentItem(), "screen_Login");
        QTRY_VERIFY(loader && loader->isVisible());
        page = loader->property("item").value<QQuickItem*>();
        // Two digits are entered before loginButton is measured; the button must be enabled for
        // the check below.
        page->setProperty("pin", "12");
    } else {
        // Logs in with the configured PIN only when not already in Settings, so later rows reuse
        // the open session.
        if (m_manager->screen() != "Settings") {
            m_manager->settingsLoginRequest(m_program->config().get("gui/settingsPin").toString());
            QTRY_COMPARE(m_manager->screen(), QString("Settings"));
        }
        QQuickItem* shell = settingsShell();
        QVERIFY(shell);
        if (steps.first() == "menu") {
            // "menu" rows stay on the shell itself, reset back to the menu.
            QMetaObject::invokeMethod(shell, "reset");
            page = shell;
        } else {
            page = openPage(steps.first().toInt());
            QVERIFY(page);
        }
        for (const QString& step : steps.mid(1)) {
            if (step == "ethernet") {
                QQuickItem* pages = findItem(page, "networkPages");
                QVERIFY(pages);
                pages->setProperty("currentIndex", 1);
                // A fixed 500 ms wait lets the swipe finish before the capture.
                QTest::qWait(500); // the swipe
            } else if (step == "confirm") {
                QMetaObject::invokeMethod(shell, "askConfirmation", Q_ARG(QVariant, "reboot"));
                // The confirmation pop-up is looked up on the shell after askConfirmation; whether
                // it opened is awaited below.
                popup = shell->findChild<QObject*>("confirmPopup");
            } else if (step.endsWith("Popup")) {
                popup = page->findChild<QObject*>(step);
                QVERIFY(popup);
                QMetaObject::invokeMethod(popup, "open");
            } else {
                // findSeen is used because pop-ups of other pages keep hidden items with the same
                // name.
                QQuickItem* button = findSeen(page, step);
                QVERIFY(button);
                // Emits the button's clicked signal directly, then waits for the stack to finish
                // its transition before taking the new current page.
                QMetaObject::invokeMethod(button, "clicked");
                auto* stack = shell->property("stack").value<QQuickItem*>();
                QTRY_VERIFY(!stack->property("busy").toBool());
                page = stack->property("currentItem").value<QQuickItem*>();
            }
        }
        if (popup)
            QTRY_VERIFY(popup->property("opened").toBool());
    }
    // The search covers the whole window, not just the page, so controls of pop-ups and the title
    // bar are found too.
    QQuickItem* item = findSeen(m_window->contentItem(), control);
    QVERIFY2(item, qPrintable(control + " is not shown"));
    // Only enabled controls are judged, so the colours measured are the ones drawn when the
    // control can be used.
    QVERIFY(item->isEnabled());
    QList<QQuickItem*> marks;
    collectMarks(item, marks);
    QVERIFY(!marks.isEmpty());
    const QImage shown = grab(m_window);
    QStringList faults;
    for (QQuickItem* mark : marks) {
        mark->setOpacity(0);
        const QImage hidden = grab(m_window);
        mark->setOpacity(1);
        const Measure m = measure(shown, hidden, sceneRect(mark));
        const QString what = mark->inherits("QQuickText")
                                 ? QString("\"%1\"").arg(mark->property("text").toString().simplified())
                                 : "icon of " + nameOf(mark);
        std::printf("%-16s %s %-16s %-44s %6.2f:1\n", highVisibility ? "High visibility" : "Default",
                    qPrintable(language.left(2)), qPrintable(control), qPrintable(what.left(44)), m.ratio);
        // Unlike the result screens, these marks are judged in both modes.
        if (m.pixels == 0)
            faults << what + " left no pixel of its own";
        else if (m.ratio < kTextContrast)
            faults << QString("%1 at %2:1").arg(what).arg(m.ratio, 0, 'f', 2);
    }
    // The pop-up is closed before the verdict, so it is closed even when there are faults and does
    // not cover the next row.
    if (popup)
        QMetaObject::invokeMethod(popup, "close");
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
}

// Creates the application object and runs the private slots in declaration order: each _data
// function before its test, with initTestCase first and cleanupTestCase last.
QTEST_MAIN(TestRenderContrast)

#include "tst_rendercontrast.moc"
