// The stage unit's on-screen keyboard over the forms in the real 480 x 320 window: a tap on a
// field brings it up above the form, the field stays above it, and its keys type into the field; a
// tap anywhere else sends it away.

#include "appcode/models/connection.h"
#include "appcode/queries/queries.h"
#include "appcode/views/helpers.h"
#include "main_app.h"
#include "support/layout_check.h"
#include "support/main_window.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

namespace {

// A key of the on-screen keyboard: an item with a key code and the text it shows.
QQuickItem *shown_key(QQuickItem *from, const QString &text)
{
    for (QQuickItem *child : from->childItems()) {
        if (!child->isVisible())
            continue;
        if (child->metaObject()->indexOfProperty("displayText") >= 0 && child->metaObject()->indexOfProperty("key") >= 0
            && child->width() > 0 && child->property("text").toString().compare(text, Qt::CaseInsensitive) == 0)
            return child;
        if (QQuickItem *found = shown_key(child, text))
            return found;
    }
    return nullptr;
}

// Whether `upper` is painted over `lower`: below their common ancestor, the later of two siblings
// of equal z paints over the earlier one.
bool paints_over(QQuickItem *upper, QQuickItem *lower)
{
    QList<QQuickItem *> up_chain, low_chain;
    for (QQuickItem *i = upper; i; i = i->parentItem())
        up_chain.prepend(i);
    for (QQuickItem *i = lower; i; i = i->parentItem())
        low_chain.prepend(i);
    int depth = 0;
    while (depth < up_chain.size() && depth < low_chain.size() && up_chain[depth] == low_chain[depth])
        ++depth;
    if (depth == 0 || depth == up_chain.size() || depth == low_chain.size())
        return false;
    QQuickItem *a = up_chain[depth], *b = low_chain[depth];
    if (a->z() != b->z())
        return a->z() > b->z();
    const QList<QQuickItem *> siblings = a->parentItem()->childItems();
    return siblings.indexOf(a) > siblings.indexOf(b);
}

// The last shown item below `from` named so, or of that QML type: the form over the screen that
// opened it is made later.
QQuickItem *shown_item(QQuickItem *from, const QString &name)
{
    QQuickItem *found = nullptr;
    for (QQuickItem *child : from->childItems()) {
        if (!child->isVisible())
            continue;
        const QString type = QString::fromLatin1(child->metaObject()->className());
        if (child->objectName() == name || type.startsWith(name + QStringLiteral("_QML")))
            found = child;
        if (QQuickItem *below = shown_item(child, name))
            found = below;
    }
    return found;
}

QRectF scene_box(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

}  // namespace

class TestStageKeyboard : public QObject
{
    Q_OBJECT
public:
    // The keyboard is an input method: it must be chosen before the application exists.
    static void initMain() { qputenv("QT_IM_MODULE", "qtvirtualkeyboard"); }

private slots:
    void initTestCase();
    void field_typed_by_the_keyboard_above_the_form_data();
    void field_typed_by_the_keyboard_above_the_form();
    void tap_outside_the_field_sends_the_keyboard_away_data();
    void tap_outside_the_field_sends_the_keyboard_away();

private:
    void tap(QQuickItem *item)
    {
        QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene({item->width() / 2, item->height() / 2}).toPoint());
    }
    bool stack_busy() const { return window->findChild<QQuickItem *>("sm")->property("busy").toBool(); }
    QQuickItem *find(const QString &name) const { return scene_item<QQuickItem>(window->contentItem(), name); }

    QTemporaryDir dir;
    QQuickWindow *window = nullptr;
};

void TestStageKeyboard::initTestCase()
{
    QVERIFY(dir.isValid());
    initialize_connection_to_db(dir.path());
    SettingQueries([] { return QStringLiteral("EN"); }).init_if_empty();
    validate_database();
}

void TestStageKeyboard::field_typed_by_the_keyboard_above_the_form_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("digits");  // the digit layout, without letters
    QTest::newRow("song name: letters") << "form_input__songs__name"
                                        << "w" << false;
    QTest::newRow("normal tempo: digits") << "form_input__songs__tempo_normal"
                                          << "7" << true;
    QTest::newRow("concert tempo, the lowest field: digits") << "form_input__songs__tempo_concert"
                                                             << "7" << true;
}

void TestStageKeyboard::field_typed_by_the_keyboard_above_the_form()
{
    QFETCH(QString, field);
    QFETCH(QString, key);
    QFETCH(bool, digits);
    MainApp app(false, QStringLiteral("raspberry"));
    app._init_translations(QStringLiteral("EN"));
    ScreenHelper::instance()->reset();
    QQmlApplicationEngine engine;
    window = load_main_window(engine);
    QVERIFY(window);
    window->resize(480, 320);
    QTRY_COMPARE(window->height(), 320);

    ScreenHelper::instance()->open(QStringLiteral("screen_song_list"));
    QQuickItem *add = nullptr;
    QTRY_VERIFY((add = find("button_add")) && add->isVisible()
                && !window->findChild<QQuickItem *>("sm")->property("busy").toBool());
    tap(add);
    QQuickItem *input = nullptr, *editor = nullptr;
    QTRY_VERIFY((input = find(field)) && input->isVisible() && input->width() > 0);
    QTRY_VERIFY_WITH_TIMEOUT(layout_check::shown_opacity(input) > 0.999, 60000);  // the form has faded in
    tap(input);
    QTRY_VERIFY((editor = window->activeFocusItem()) && input->isAncestorOf(editor));

    QQuickItem *panel = find(QStringLiteral("input_panel"));
    QVERIFY(panel);
    QTRY_VERIFY(panel->property("active").toBool());
    QTRY_COMPARE(panel->mapToScene({0, panel->height()}).y(), 320.0);  // risen to the bottom edge
    QVERIFY2(paints_over(panel, input), "the keyboard lies under the form");
    // The form follows the keyboard to its final place, at its own pace.
    const qreal keyboard_top = panel->mapToScene({0, 0}).y();
    const auto box = [input] { return input->mapRectToScene(input->boundingRect()); };
    QTRY_VERIFY2_WITH_TIMEOUT(
        box().top() >= 0 && box().bottom() <= keyboard_top,
        qPrintable(QString("field from %1 to %2, keyboard from %3").arg(box().top()).arg(box().bottom()).arg(keyboard_top)),
        60000);

    QCOMPARE(shown_key(panel, QStringLiteral("q")) == nullptr, digits);
    QQuickItem *pressed = shown_key(panel, key);
    QVERIFY2(pressed, qPrintable("no key " + key));
    tap(pressed);
    QTRY_COMPARE(input->property("text").toString().toLower(), key);
}

#define SETTINGS "header_tab_settings "

void TestStageKeyboard::tap_outside_the_field_sends_the_keyboard_away_data()
{
    QTest::addColumn<QString>("taps");  // from the hub to the form
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("key");
    // What is tapped, by name or QML type; with a "+", the empty place right of it.
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("drop_down");  // the target opens its list at the same tap
    QTest::addColumn<bool>("finger");     // a touch point, not a pointer
    QTest::newRow("song form: the title") << SETTINGS "tile_songs button_add"
                                          << "form_input__songs__name"
                                          << "w"
                                          << "LabelFormHeader" << false << false;
    QTest::newRow("song form: the title, by touch") << SETTINGS "tile_songs button_add"
                                                    << "form_input__songs__name"
                                                    << "w"
                                                    << "LabelFormHeader" << false << true;
    QTest::newRow("song form: beside the cover box") << SETTINGS "tile_songs button_add"
                                                     << "form_input__songs__tempo_concert"
                                                     << "7"
                                                     << "+form_input__songs__cover" << false << false;
    QTest::newRow("song form: a drop-down") << SETTINGS "tile_songs button_add"
                                            << "form_input__songs__tempo_concert"
                                            << "7"
                                            << "count_to_selector_input" << true << false;
    QTest::newRow("playlist form: the title") << SETTINGS "tile_playlists button_add"
                                              << "form_input__playlists__name"
                                              << "w"
                                              << "LabelFormHeader" << false << false;
    QTest::newRow("login form: the title") << SETTINGS "tile_account login_button"
                                           << "form_input__online_account_login__username"
                                           << "w"
                                           << "LabelFormHeader" << false << false;
}

// A field has the keyboard and a letter typed; a tap outside it, above the keyboard, ends the
// editing: the keyboard goes, the form is back in its place and the field keeps its text. A tap on
// a drop-down opens its list there too, beside its trigger.
void TestStageKeyboard::tap_outside_the_field_sends_the_keyboard_away()
{
    QFETCH(QString, taps);
    QFETCH(QString, field);
    QFETCH(QString, key);
    QFETCH(QString, target);
    QFETCH(bool, drop_down);
    QFETCH(bool, finger);
    MainApp app(false, QStringLiteral("raspberry"));
    app._init_translations(QStringLiteral("EN"));
    ScreenHelper::instance()->reset();
    QQmlApplicationEngine engine;
    window = load_main_window(engine);
    QVERIFY(window);
    window->resize(480, 320);
    QTRY_COMPARE(window->height(), 320);

    for (const QString &name : taps.split(QLatin1Char(' '))) {
        QQuickItem *step = nullptr;
        // Shown, settled and laid out for the small window.
        QTRY_VERIFY2((step = shown_item(window->contentItem(), name)) && step->width() > 0 && !stack_busy()
                         && QRectF(0, 0, 480, 320).contains(scene_box(step).center()),
                     qPrintable(name));
        tap(step);
    }
    QQuickItem *input = nullptr, *editor = nullptr;
    QTRY_VERIFY((input = shown_item(window->contentItem(), field)) && input->width() > 0);
    const QRectF resting = scene_box(input);
    tap(input);
    QTRY_VERIFY((editor = window->activeFocusItem()) && input->isAncestorOf(editor));
    QQuickItem *panel = find(QStringLiteral("input_panel"));
    QVERIFY(panel);
    QTRY_COMPARE(panel->mapToScene({0, panel->height()}).y(), 320.0);  // risen to the bottom edge
    QQuickItem *pressed = shown_key(panel, key);
    QVERIFY2(pressed, qPrintable("no key " + key));
    tap(pressed);
    QTRY_COMPARE(input->property("text").toString().toLower(), key);
    QCoreApplication::processEvents();  // a tap on the keyboard is not outside the field
    QVERIFY(editor->hasActiveFocus() && panel->property("active").toBool());

    const bool beside = target.startsWith(QLatin1Char('+'));
    QQuickItem *tapped = shown_item(window->contentItem(), beside ? target.mid(1) : target);
    QVERIFY(tapped);
    const QRectF box = scene_box(tapped);
    const QPointF point = beside ? QPointF(box.right() + 20, box.center().y()) : box.center();
    const qreal keyboard_top = panel->mapToScene({0, 0}).y();
    QVERIFY2(point.y() >= 0 && point.y() < keyboard_top, "the place to tap is out of sight");
    QQuickItem *trigger = drop_down ? tapped : nullptr;
    QObject *list = trigger ? trigger->property("dropdown").value<QObject *>() : nullptr;
    QVERIFY(!trigger || (list && !list->property("opened").toBool()));
    if (finger) {
        static QPointingDevice *const glass = QTest::createTouchDevice();
        QTest::touchEvent(window, glass).press(0, point.toPoint());
        QTest::touchEvent(window, glass).release(0, point.toPoint());
    } else {
        QTest::mouseClick(window, Qt::LeftButton, {}, point.toPoint());
    }

    QTRY_VERIFY2(!panel->property("active").toBool(), "the keyboard stays");
    QTRY_VERIFY(!QGuiApplication::inputMethod()->isVisible());
    QVERIFY(!editor->hasActiveFocus());
    QCOMPARE(input->property("text").toString().toLower(), key);
    QTRY_COMPARE(scene_box(input), resting);  // the form moved back down
    if (trigger) {
        QTRY_VERIFY(list->property("opened").toBool());
        auto *options = list->property("contentItem").value<QQuickItem *>();
        QVERIFY(options);
        const QRectF shown = scene_box(options), by = scene_box(trigger);
        QVERIFY2(qAbs(shown.top() - by.bottom()) < 1 || qAbs(shown.bottom() - by.top()) < 1,
                 qPrintable(QString("list from %1 to %2, trigger from %3 to %4")
                                .arg(shown.top())
                                .arg(shown.bottom())
                                .arg(by.top())
                                .arg(by.bottom())));
    }
}

QTEST_MAIN(TestStageKeyboard)
#include "tst_stage_keyboard.moc"
