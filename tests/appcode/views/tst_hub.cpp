// The hub's tab-switch protocol, first with fake tabs (no display), then in the real window.

#include "appcode/utils/markup.h"
#include "appcode/views/hub.h"
#include "appcode/views/hub_menu_button.h"
#include "appcode/views/hub_playing_tab.h"
#include "appcode/views/hub_tab.h"
#include "main_app.h"
#include "support/main_window.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextDocument>
#include <QtTest>

// Checks what happens when the hub changes tabs: which tabs are initialised, stopped or
// relabelled, in what order, and which tab MainApp then reports as current. The fake tabs write
// their calls into one shared log, which is compared entry by entry with the expected order. The
// window tests load the QML scene instead, drive it with clicks and keys, and read the result from
// named items and MainApp. Every test starts from a new MainApp, then builds at most one of the
// two set-ups through make_fake_hub() or load_window().
Q_IMPORT_QML_PLUGIN(ZeltamarPlugin)

namespace {

// A tab that writes every call into a shared log, with the members it has chosen.
class FakeTab : public QQuickItem, public HubTab
{
    Q_OBJECT
    Q_INTERFACES(HubTab)
public:
    // The log is borrowed and must outlive the tab. The object name matters too: make_fake_hub()
    // writes it into the "current=" entries.
    FakeTab(const QString &name, bool with_init, bool playable, bool popups, QStringList *log)
        : name_(name), with_init_(with_init), playable_(playable), popups_(popups), log_(log)
    {
        setObjectName(name);
    }
    bool has_init() const override { return with_init_; }
    void init() override { *log_ << name_ + ".init"; }
    bool can_play() const override { return playable_; }
    // Never reports playing, yet the expected logs still hold a forced stop for each playable tab:
    // the hub must stop them without asking first.
    bool play() const override { return false; }
    // The two log texts keep a forced stop apart from a plain toggle, which could start a stopped
    // player.
    void play_pause(bool force_stop) override { *log_ << name_ + (force_stop ? ".play_pause(force_stop)" : ".play_pause"); }
    bool has_close_all_popups() const override { return popups_; }
    void _close_all_popups() override { *log_ << name_ + "._close_all_popups"; }
    void reset_label() override { *log_ << name_ + ".reset_label"; }

private:
    QString name_;
    bool with_init_, playable_, popups_;
    QStringList *log_;
};

// The caption a header draws: what follows the glyph and its four spaces.
QString drawn_caption(const QObject *header_text)
{
    // A missing item gives a text of its own, because an empty string is a valid result: it means
    // a header without a caption.
    if (!header_text)
        return QStringLiteral("<missing>");
    QTextDocument document;
    document.setHtml(header_text->property("text").toString());
    // toPlainText() drops the tags and turns non-breaking spaces into ordinary ones, so the gap
    // can be searched for as four plain spaces.
    const QString plain = document.toPlainText();
    const qsizetype gap = plain.indexOf(QStringLiteral("    "));
    // With a one-character glyph before "Metronome" the gap is at 1, and mid(5) gives "Metronome".
    // Without a gap only the glyph was drawn, and the caption is empty.
    return gap < 0 ? QString() : plain.mid(gap + 4);
}

}  // namespace

class TestHub : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void setup_records_first_tab_and_runs_its_init_only();
    void switch_protocol_runs_in_order_data();
    void switch_protocol_runs_in_order();
    void same_tab_again_runs_nothing();
    void current_tab_notifies_only_on_real_change();

    void window_starts_on_metronome_tab();
    void tabs_are_made_when_first_shown_and_kept();
    void header_tap_switches_tab_and_stops_click();
    void keys_leave_the_playing_hub_alone_data();
    void keys_leave_the_playing_hub_alone();
    void language_switch_relabels_tab_captions();
    void captions_fit_their_headers_on_the_small_unit();

private:
    // Fills hub and fakes and starts the log; load_window() fills engine and window instead.
    // cleanup() copes with either set-up, or with neither.
    void make_fake_hub();
    void load_window();

    std::unique_ptr<MainApp> app;
    QStringList log;
    std::unique_ptr<HubScreen> hub;
    // Made without a parent, so cleanup() deletes them by hand.
    QList<FakeTab *> fakes;
    std::unique_ptr<QQmlApplicationEngine> engine;
    // Not deleted through this pointer; it is cleared when the engine that loaded the window goes.
    QQuickWindow *window = nullptr;
};

void TestHub::init()
{
    // QtTest calls init() before each data row as well as each plain test, so no row sees the tab,
    // labels or preferences of another.
    app = std::make_unique<MainApp>(false);
    log.clear();
}

void TestHub::cleanup()
{
    // The order matters: the QML objects go while MainApp still exists, and the hub goes before
    // the fake tabs it was given pointers to. MainApp is last.
    engine.reset();
    window = nullptr;
    hub.reset();
    qDeleteAll(fakes);
    fakes.clear();
    app.reset();
}

void TestHub::make_fake_hub()
{
    // Like the real tabs: the first two can play and have init, the third has neither; only the
    // second has popups to close.
    fakes = {new FakeTab("metronome", true, true, false, &log), new FakeTab("concert", true, true, true, &log),
             new FakeTab("settings", false, false, false, &log)};
    hub = std::make_unique<HubScreen>();
    hub->set_tab_items({fakes.at(0), fakes.at(1), fakes.at(2)});
    // Connected before setup(), or the first "current=" entry would be lost. The connection ends
    // with this test's MainApp, so entries are not doubled in the next test.
    connect(app.get(), &MainApp::current_tab_changed, this,
            [this] { log << "current=" + app->current_tab()->objectName(); });
    hub->setup();
}

void TestHub::setup_records_first_tab_and_runs_its_init_only()
{
    make_fake_hub();
    // At setup the current tab is recorded before its init runs, the reverse of a later switch,
    // where "current=" comes last. The concert tab has an init too, but it must wait until that
    // tab is chosen.
    QCOMPARE(log, QStringList({"current=metronome", "metronome.init"}));
    QCOMPARE(app->current_tab(), fakes.at(0));
    QCOMPARE(app->labels, QList<QPointer<QObject>>({fakes.at(0), fakes.at(1), fakes.at(2)}));
    hub->setup();  // the layout completes once; a second call changes nothing
    QCOMPARE(app->labels.size(), 3);
}

void TestHub::switch_protocol_runs_in_order_data()
{
    QTest::addColumn<QList<int>>("route");
    QTest::addColumn<QStringList>("expected");
    // The part every switch shares. Both playable tabs are stopped, even the one being switched
    // to, and only the concert tab has popups to close; the settings tab adds nothing.
    const QStringList stops{"metronome.play_pause(force_stop)", "concert.play_pause(force_stop)",
                            "concert._close_all_popups"};
    QTest::newRow("to the settings tab: no init, both players stopped, current last")
        << QList<int>{2} << (stops + QStringList{"current=settings"});
    QTest::newRow("to the concert tab: its init first")
        << QList<int>{1} << (QStringList{"concert.init"} + stops + QStringList{"current=concert"});
    // Index 2 logs the three stops and "current=settings". Index 0 then logs "metronome.init", the
    // three stops and "current=metronome", which makes nine entries in all.
    QTest::newRow("back to the metronome: init again on every switch")
        << QList<int>{2, 0}
        << (stops + QStringList{"current=settings", "metronome.init"} + stops + QStringList{"current=metronome"});
}

void TestHub::switch_protocol_runs_in_order()
{
    QFETCH(QList<int>, route);
    QFETCH(QStringList, expected);
    make_fake_hub();
    // Drops the entries written by setup(), so that only the switches are compared.
    log.clear();
    for (int index : route)
        hub->set_current_index(index);
    QCOMPARE(log, expected);
}

void TestHub::same_tab_again_runs_nothing()
{
    make_fake_hub();
    log.clear();
    // setup() has already made index 0 the current one.
    hub->set_current_index(0);
    QVERIFY(log.isEmpty());
}

void TestHub::current_tab_notifies_only_on_real_change()
{
    QObject a, b;
    QSignalSpy tab_changed(app.get(), &MainApp::current_tab_changed);
    QSignalSpy lock_changed(app.get(), &MainApp::screen_locked_changed);
    app->set_current_tab(&a);
    app->set_current_tab(&a);
    app->set_current_tab(&b);
    app->set_screen_locked(false);  // already false
    // Three calls but two real changes: from the initial state to a, and from a to b. The repeated
    // a must stay silent.
    QCOMPARE(tab_changed.count(), 2);
    QCOMPARE(lock_changed.count(), 0);
}

// A failed QVERIFY returns from this helper only, not from the test that called it. Callers
// therefore check currentTestFailed() before they use the window.
void TestHub::load_window()
{
    // Comes before the window is loaded, so that the headers start with the English captions the
    // tests compare.
    app->_init_translations(QStringLiteral("EN"));
    engine = std::make_unique<QQmlApplicationEngine>();
    window = load_main_window(*engine);
    QVERIFY(window);
}

void TestHub::window_starts_on_metronome_tab()
{
    // Turns any non-empty warning into a failure. It is set before loading, so that QML warnings
    // from the load itself count as well.
    QTest::failOnWarning(QRegularExpression(".+"));
    load_window();
    if (QTest::currentTestFailed())
        return;
    auto *metronome = window->findChild<QObject *>("tab_metronome");
    QVERIFY(metronome);
    QCOMPARE(app->current_tab(), metronome);
    QVERIFY(app->labels.contains(metronome));
    QCOMPARE(metronome->property("icon").toString(), QString(QChar(0xF04B)));
    // The other tabs are made when first shown; their headers read the same from the start.
    QVERIFY(!window->findChild<QObject *>("tab_concert"));
    QVERIFY(!window->findChild<QObject *>("tab_settings"));
    for (auto [name, text] :
         {std::pair{"caption_header_tab_metronome", "Metronome"}, std::pair{"caption_header_tab_concert", "Concert"},
          std::pair{"caption_header_tab_settings", "Settings"}}) {
        auto *caption = window->findChild<QObject *>(name);
        QVERIFY2(caption, name);
        QCOMPARE(drawn_caption(caption), QString(text));
        // The header draws its tab's own markup: glyph, four spaces, the caption small and grey.
        auto *header = window->findChild<QQuickItem *>(QByteArray(name).mid(8));
        auto *tab = header ? header->property("tab").value<HubMenuButton *>() : nullptr;
        QVERIFY2(tab, name);
        QVERIFY(
            tab->text().endsWith(QStringLiteral("    [size=12][color=#CCCCCC]") + text + QStringLiteral("[/color][/size]")));
        QCOMPARE(caption->property("text").toString(), markup_to_html(tab->text()));
    }
}

void TestHub::tabs_are_made_when_first_shown_and_kept()
{
    QTest::failOnWarning(QRegularExpression(".+"));
    load_window();
    if (QTest::currentTestFailed())
        return;
    auto *window_hub = window->findChild<HubScreen *>("hub");
    QVERIFY(window_hub);
    struct Row
    {
        int index;
        const char *name;
        QChar icon;
    };
    for (const Row &row : {Row{1, "tab_concert", QChar(0xF008)}, Row{2, "tab_settings", QChar(0xF085)}}) {
        window_hub->set_current_index(row.index);
        // A QPointer becomes null when its object is destroyed, so a tab thrown away and made anew
        // could not match it in the last check of the loop.
        QPointer<QObject> tab = window->findChild<QObject *>(row.name);
        QVERIFY2(tab, row.name);
        // Made before the switch handlers ran: the new tab is the current one and the hub's.
        QCOMPARE(app->current_tab(), tab.data());
        QCOMPARE(window_hub->tab_at(row.index), tab.data());
        QVERIFY(app->labels.contains(tab.data()));
        QCOMPARE(tab->property("icon").toString(), QString(row.icon));
        auto *caption = window->findChild<QObject *>(QByteArray("caption_header_") + row.name);
        QCOMPARE(drawn_caption(caption), tab->property("header_label").toString());
        // Leaves the tab and returns, to show that the second visit does not make another one.
        window_hub->set_current_index(0);
        window_hub->set_current_index(row.index);
        QCOMPARE(window->findChild<QObject *>(row.name), tab.data());  // the same tab again
    }
}

void TestHub::header_tap_switches_tab_and_stops_click()
{
    QTest::failOnWarning(QRegularExpression(".+"));
    load_window();
    if (QTest::currentTestFailed())
        return;
    auto *metronome = window->findChild<HubPlayingTab *>("tab_metronome");
    auto *settings_header = window->findChild<QQuickItem *>("header_tab_settings");
    QVERIFY(metronome && settings_header);
    metronome->play_pause();
    QVERIFY(metronome->play());

    // Item coordinates are turned into scene coordinates, which the simulated click on the window
    // needs.
    const QPointF centre = settings_header->mapToScene({settings_header->width() / 2, settings_header->height() / 2});
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    auto *settings = window->findChild<QObject *>("tab_settings");
    QVERIFY(settings);
    QCOMPARE(app->current_tab(), settings);
    QVERIFY(!metronome->play());
    auto *content = window->findChild<QObject *>("tabs_content");
    // The content must follow as well: MainApp's current tab and the index shown are separate
    // values and could drift apart.
    QCOMPARE(content->property("currentIndex").toInt(), 2);
}

void TestHub::keys_leave_the_playing_hub_alone_data()
{
    QTest::addColumn<QString>("tapped");  // what the finger touched last, which keeps the focus
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");
    const QString header = "header_tab_metronome", play = "button_metronome_play_pause";
    QTest::newRow("arrow right after a tab header") << header << int(Qt::Key_Right) << false;
    QTest::newRow("arrow left after a tab header") << header << int(Qt::Key_Left) << false;
    QTest::newRow("page down from a page-turner") << header << int(Qt::Key_PageDown) << false;
    QTest::newRow("tab after a tab header") << header << int(Qt::Key_Tab) << false;
    QTest::newRow("space after the play button") << play << int(Qt::Key_Space) << false;
    QTest::newRow("enter after the play button") << play << int(Qt::Key_Return) << false;
    QTest::newRow("a letter after the play button") << play << int(Qt::Key_P) << false;
    QTest::newRow("escape still closes the window") << header << int(Qt::Key_Escape) << true;
}

void TestHub::keys_leave_the_playing_hub_alone()
{
    QFETCH(QString, tapped);
    QFETCH(int, key);
    QFETCH(bool, closes);
    // The Escape row closes the only window, which by default could make Qt quit the application
    // while tests are still running.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QTest::failOnWarning(QRegularExpression(".+"));
    load_window();
    if (QTest::currentTestFailed())
        return;
    auto *metronome = window->findChild<HubPlayingTab *>("tab_metronome");
    auto *play = window->findChild<QQuickItem *>("button_metronome_play_pause");
    auto *last = window->findChild<QQuickItem *>(tapped);
    QVERIFY(metronome && play && last);
    auto tap = [this](QQuickItem *item) {
        QTest::mouseClick(window, Qt::LeftButton, {}, item->mapToScene({item->width() / 2, item->height() / 2}).toPoint());
    };
    tap(play);
    QVERIFY(metronome->play());
    // For the rows that name the play button, it already has the last touch; a second tap would
    // toggle the metronome off again.
    if (last != play)
        tap(last);  // the tab on show: switches nothing
    QVERIFY(metronome->play());

    QTest::keyClick(window, Qt::Key(key));
    if (closes) {
        // Polls, as the window may be hidden only after more events have run. The checks below
        // need an open, playing window, so this row ends here.
        QTRY_VERIFY(!window->isVisible());
        return;
    }
    QVERIFY(window->isVisible());
    // A key that moved along the tab bar would change the tab or the index; one that pressed the
    // focused button would stop the metronome. Each is checked on its own.
    QCOMPARE(app->current_tab(), metronome);
    QCOMPARE(window->findChild<QObject *>("tabs_content")->property("currentIndex").toInt(), 0);
    QVERIFY(metronome->play());
}

void TestHub::language_switch_relabels_tab_captions()
{
    load_window();
    if (QTest::currentTestFailed())
        return;
    // Looks the item up on every call, so it reads the text as it is after the latest language
    // switch.
    auto caption = [this](const char *name) { return drawn_caption(window->findChild<QObject *>(name)); };
    app->_init_translations(QStringLiteral("DE"));
    QCOMPARE(caption("caption_header_tab_metronome"), QString("Metronom"));
    QCOMPARE(caption("caption_header_tab_concert"), QString("Konzert"));
    QCOMPARE(caption("caption_header_tab_settings"), QString("Einstellungen"));

    // With captions switched off the headers keep only their glyphs, after the next relabel.
    app->set_preferences({{"show_labels_on_icons", false}});
    app->_init_translations(QStringLiteral("PL"));
    QCOMPARE(caption("caption_header_tab_settings"), QString());
    // An empty map no longer holds the "show_labels_on_icons" entry, and captions are expected
    // back without it: shown is the default.
    app->set_preferences({});
    app->_init_translations(QStringLiteral("PL"));
    QCOMPARE(caption("caption_header_tab_settings"), QString("Ustawienia"));
}

void TestHub::captions_fit_their_headers_on_the_small_unit()
{
    // The longest caption (German "Einstellungen") on the 480 x 320 unit must stay in its header,
    // not run into its neighbour or the footswitch strip.
    QTest::failOnWarning(QRegularExpression(".+"));
    load_window();
    if (QTest::currentTestFailed())
        return;
    window->resize(480, 320);
    app->_init_translations(QStringLiteral("DE"));
    // A resize reaches the window through events, so the new width is waited for before anything
    // is measured.
    QTRY_COMPARE(window->width(), 480);
    for (const char *name : {"header_tab_metronome", "header_tab_concert", "header_tab_settings"}) {
        auto *header = window->findChild<QQuickItem *>(name);
        auto *caption = window->findChild<QQuickItem *>(QByteArray("caption_") + name);
        QVERIFY2(header && caption, name);
        // Three equal headers across the full width would each take 480 / 3 = 160. Staying below
        // that leaves room for the strip beside them, and the check polls until the layout has
        // settled.
        QTRY_VERIFY(header->width() < 160);
        // The header markup is drawn centred in the whole header, on one line.
        const QRectF box = caption->mapRectToItem(header, QRectF(0, 0, caption->width(), caption->height()));
        // The item's box alone proves little, since text can be wider than the item that holds it.
        // implicitWidth is the natural width of the text, so it must fit the box, and the box must
        // lie within the header.
        const qreal painted = caption->implicitWidth();
        QVERIFY2(box.left() >= 0 && box.right() <= header->width() && painted <= box.width(),
                 qPrintable(QString("%1: text %2 wide in a header %3 wide").arg(name).arg(painted).arg(header->width())));
    }
}

// The Q_OBJECT classes are defined in this source file rather than a header, so their moc output
// has to be included at its end.
QTEST_MAIN(TestHub)
#include "tst_hub.moc"
