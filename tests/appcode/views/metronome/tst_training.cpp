// Training mode as built today: random patterns that are never empty, the popup's start, disable
// and close, and the toggles nothing on screen reaches yet.

#include "tst_metronome.h"

#include "appcode/forms/popups/training_mode.h"
#include "appcode/views/metronome/metronome.h"

#include <QtTest>

void TestTraining::init()
{
    fx = std::make_unique<MetronomeFixture>();
}

void TestTraining::cleanup()
{
    fx.reset();
}

void TestTraining::random_patterns_are_never_empty()
{
    QRandomGenerator generator(20240613);
    QMap<qsizetype, int> plain_lengths;
    for (int i = 0; i < 6000; ++i) {
        const QList<int> pattern = TrainingMixin::random_click_pattern(generator, false);
        QCOMPARE(pattern.first(), 2);
        QVERIFY(std::all_of(pattern.begin() + 1, pattern.end(), [](int s) { return s == 1; }));
        ++plain_lengths[pattern.size()];
    }
    // 1 to 11 beats, one beat about twice as often as any other length, twelve never.
    QCOMPARE(plain_lengths.firstKey(), 1);
    QCOMPARE(plain_lengths.lastKey(), 11);
    QCOMPARE(plain_lengths.size(), 11);
    QVERIFY(plain_lengths[1] > 1.5 * plain_lengths[6]);

    QMap<qsizetype, int> strength_lengths;
    QSet<int> strengths;
    for (int i = 0; i < 6000; ++i) {
        const QList<int> pattern = TrainingMixin::random_click_pattern(generator, true);
        ++strength_lengths[pattern.size()];
        for (int s : pattern)
            strengths << s;
    }
    QCOMPARE(strength_lengths.firstKey(), 1);  // a draw of one gives one beat, not an empty bar
    QCOMPARE(strength_lengths.lastKey(), 11);
    QCOMPARE(strengths, (QSet<int>{0, 1, 2, 3}));
}

void TestTraining::popup_start_disable_and_close()
{
    MetronomeTabbedPanelItem tab;
    QVERIFY(!tab.training()->training_popup());
    tab.init();
    TrainingMixin *training = tab.training();
    TrainingPopupState *popup = training->training_popup();
    QVERIFY(popup);
    QCOMPARE(popup->name(), QString("Training mode"));

    const QVariantMap chosen{{"change_tempo_by", true}};
    training->set_training_setup(chosen);
    training->training_button();
    QVERIFY(popup->is_open());
    QCOMPARE(popup->setup(), chosen);
    QVERIFY(training->training_button_enabled());
    popup->select();  // start: the setup as it was at opening
    QVERIFY(!popup->is_open());
    QCOMPARE(training->training_setup(), chosen);
    QVERIFY(popup->setup().isEmpty());

    training->training_button();
    popup->dismiss();  // close stores nothing
    QCOMPARE(training->training_setup(), chosen);

    training->training_button();
    popup->disable();
    QVERIFY(training->training_setup().isEmpty());
    QCOMPARE(popup->setup(), chosen);  // disable leaves the working setup
    training->training_button();
    QVERIFY(!training->training_button_enabled());
}

void TestTraining::toggles_and_random_click()
{
    MetronomeTabbedPanelItem tab;
    tab.init();
    TrainingMixin *training = tab.training();
    training->randomize_clicks_button();
    QVERIFY(training->randomize_clicks());
    training->randomize_clicks_button();
    QVERIFY(!training->randomize_clicks());

    QVERIFY(tab.state()->set_clicks_params(QList<int>(12, 3)));  // no draw gives twelve beats
    training->set_random_click();
    QCOMPARE(tab.state()->count_to(), 12);  // the draw lands at the next turn
    QTRY_VERIFY(tab.state()->count_to() < 12);
    QCOMPARE(tab.state()->clicks_params().first(), 2);
}
