// The link helper: only absolute http and https addresses with a host reach the browser.

#include "appcode/utils/links.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QtTest>

#include <memory>

// Links the static QML plugin into the test program, so that "import Zeltamar" can be resolved in
// the layout test.
Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

class TestLinks : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void open_link_data();
    void open_link();
    void layouts_reach_the_same_helper();
};

namespace {
// Lives outside the class so that the opener, a lambda without captures, can reach it.
QList<QUrl> opened;
}

void TestLinks::init()
{
    opened.clear();
    // Records addresses instead of starting a browser. Set again for each data row, with the list
    // emptied first.
    set_link_opener([](const QUrl &url) { opened << url; });
}

void TestLinks::cleanup()
{
    // Takes the recorder out again by passing an empty function.
    set_link_opener({});
}

void TestLinks::open_link_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https") << "https://example.org/donate?x=1#top" << true;
    QTest::newRow("http with port") << "http://example.org:8080/a" << true;
    // QUrl lower-cases scheme and host while parsing, so a check for http or https on the parsed
    // address accepts this row.
    QTest::newRow("upper-case scheme and host") << "HTTPS://EXAMPLE.ORG/" << true;
    QTest::newRow("ip v6 host") << "http://[::1]/" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("custom scheme") << "zeltamar://open" << false;
    QTest::newRow("mail") << "mailto:someone@example.org" << false;
    QTest::newRow("ftp") << "ftp://example.org/" << false;
    QTest::newRow("relative path") << "donate/index.html" << false;
    QTest::newRow("scheme-relative") << "//example.org/" << false;
    QTest::newRow("no host") << "https://" << false;
    // With a single slash, example.org is parsed as part of the path and the host stays empty.
    QTest::newRow("host-less path") << "http:/example.org" << false;
    QTest::newRow("space in host") << "http://exa mple.org/" << false;
    // The blank is not trimmed away: the address is refused as given.
    QTest::newRow("leading blank") << " https://example.org/" << false;
    QTest::newRow("empty") << "" << false;
}

void TestLinks::open_link()
{
    QFETCH(QString, address);
    QFETCH(bool, opens);
    // The leading :: is needed because the test method of the same name hides the free function.
    QCOMPARE(::open_link(address), opens);
    // A refused address must also leave the list empty; returning false is not enough.
    QCOMPARE(opened.size(), opens ? 1 : 0);
    if (opens)
        QCOMPARE(opened.constFirst(), QUrl(address));
}

void TestLinks::layouts_reach_the_same_helper()
{
    // Calls the helper from QML through Links, with one address that opens and one that does not.
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport Zeltamar\nQtObject {\n"
                      "    property bool web: Links.open_link(\"https://example.org/a\")\n"
                      "    property bool file: Links.open_link(\"file:///etc/passwd\")\n}",
                      QUrl());
    // create() returns null when the source has errors, and the caller owns the result. Being
    // declared after the engine, the object is destroyed before it.
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(object->property("web").toBool(), true);
    QCOMPARE(object->property("file").toBool(), false);
    // Both bindings have run by now, and just the web address reached the opener installed by
    // init().
    QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/a"))});
}

QTEST_MAIN(TestLinks)
#include "tst_links.moc"
