// The pedal contract's names: each stored name reads as its function and back, and a name the
// pedals do not know reads as none.

#include "appcode/playing/pedal.h"

#include <QtTest>

// The tables keep these optionals by their Qt meta type. An empty one stands for a name that must
// not be recognised.
Q_DECLARE_METATYPE(std::optional<PedalFunction>)
Q_DECLARE_METATYPE(std::optional<PedalState>)

class TestPedal : public QObject
{
    Q_OBJECT
private slots:
    void function_names_data();
    void function_names();
    void state_names_data();
    void state_names();
};

// The refused rows stay close to a valid name: no prefix, other case, one trailing space. The
// lookup therefore has to match exactly, without trimming or folding case.
void TestPedal::function_names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<PedalFunction>>("function");
    using F = std::optional<PedalFunction>;
    QTest::newRow("play") << "f_play" << F(PedalFunction::play);
    QTest::newRow("minus") << "f_minus" << F(PedalFunction::minus);
    QTest::newRow("plus") << "f_plus" << F(PedalFunction::plus);
    QTest::newRow("tap tempo") << "f_tap_tempo" << F(PedalFunction::tap_tempo);
    QTest::newRow("unknown stored name") << "f_other" << F();
    QTest::newRow("without its prefix") << "play" << F();
    QTest::newRow("another case") << "F_PLAY" << F();
    QTest::newRow("a longer name") << "f_play " << F();
    QTest::newRow("empty") << "" << F();
}

void TestPedal::function_names()
{
    QFETCH(QString, name);
    QFETCH(std::optional<PedalFunction>, function);
    QCOMPARE(pedal_function_from_name(name), function);
    // The UTF-8 form must give the same answer as the QString form, for unknown names too.
    QCOMPARE(pedal_function_from_name(name.toUtf8()), function);  // as the stored record's keys come
    // The way back exists only for a known name; an empty optional must not be dereferenced.
    if (function)
        QCOMPARE(pedal_function_name(*function), name);
}

void TestPedal::state_names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<PedalState>>("state");
    using S = std::optional<PedalState>;
    // Stored words differ from the enumerators here: "start" reads as press and "stop" as release,
    // and each must be written back as the same word.
    QTest::newRow("press") << "start" << S(PedalState::press);
    QTest::newRow("release") << "stop" << S(PedalState::release);
    QTest::newRow("a tap is no single state") << "tap" << S();
    QTest::newRow("unknown") << "hold" << S();
}

void TestPedal::state_names()
{
    QFETCH(QString, name);
    QFETCH(std::optional<PedalState>, state);
    QCOMPARE(pedal_state_from_name(name), state);
    if (state)
        QCOMPARE(pedal_state_name(*state), name);
}

// Runs on a core application, so no display is needed.
QTEST_GUILESS_MAIN(TestPedal)
#include "tst_pedal.moc"
