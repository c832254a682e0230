// The typed preferences as the running program reads them: the stored value wins over the
// built-in default, by name and through each typed accessor alike.

#include "appcode/preferences/preferences.h"

#include <QtTest>

// Checks that a value stored in Preferences wins over the built-in default, both by name and
// through two typed accessors. Each test builds a local Preferences, gives it the row's stored map
// and then reads through Preferences::running() instead of the local object, so the tests rely on
// a constructed instance being the one that running() returns. Qt Test calls a test function once
// for each row of its _data function, so every row starts from a new object.
class TestPreferences : public QObject
{
    Q_OBJECT
private slots:
    void value_prefers_the_stored_one_data();
    void value_prefers_the_stored_one();
    void typed_reads_follow_the_stored_values_data();
    void typed_reads_follow_the_stored_values();
};

void TestPreferences::value_prefers_the_stored_one_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("default true") << QVariantMap{} << "show_labels_on_icons" << QVariant(true);
    QTest::newRow("default false") << QVariantMap{} << "legacy_clicker_engine" << QVariant(false);
    QTest::newRow("stored false wins") << QVariantMap{{"show_labels_on_icons", false}} << "show_labels_on_icons"
                                       << QVariant(false);
    // With neither a stored value nor a default, the lookup gives an invalid QVariant and no
    // error.
    QTest::newRow("unknown name") << QVariantMap{} << "no_such_preference" << QVariant();
    // A stored value is returned even when no default declares its name.
    QTest::newRow("unknown name stored") << QVariantMap{{"no_such_preference", 7}} << "no_such_preference" << QVariant(7);
}

void TestPreferences::value_prefers_the_stored_one()
{
    QFETCH(QVariantMap, stored);
    QFETCH(QString, name);
    QFETCH(QVariant, expected);
    Preferences kept;  // the running program's, as the settings service holds it
    kept.set_stored(stored);
    QCOMPARE(Preferences::running().value(name), expected);
}

void TestPreferences::typed_reads_follow_the_stored_values_data()
{
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<bool>("dynamic_playlists");
    QTest::addColumn<bool>("bt_scan");
    // The expectation comes from default_value(), so this row keeps holding when a default
    // changes.
    QTest::newRow("defaults") << QVariantMap{} << Preferences::default_value("show_dynamic_playlists").toBool()
                              << Preferences::default_value("enable_bt_footswitch_scan").toBool();
    // Whatever the defaults are, this row or the next differs from them, so an accessor that
    // ignored the stored map would fail one of the two.
    QTest::newRow("both on") << QVariantMap{{"show_dynamic_playlists", true}, {"enable_bt_footswitch_scan", true}} << true
                             << true;
    QTest::newRow("both off") << QVariantMap{{"show_dynamic_playlists", false}, {"enable_bt_footswitch_scan", false}}
                              << false << false;
}

void TestPreferences::typed_reads_follow_the_stored_values()
{
    QFETCH(QVariantMap, stored);
    QFETCH(bool, dynamic_playlists);
    QFETCH(bool, bt_scan);
    Preferences kept;  // the running program's, as the settings service holds it
    kept.set_stored(stored);
    QCOMPARE(Preferences::running().show_dynamic_playlists(), dynamic_playlists);
    QCOMPARE(Preferences::running().enable_bt_footswitch_scan(), bt_scan);
}

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
