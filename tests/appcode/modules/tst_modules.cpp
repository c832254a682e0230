// The program's modules: loaded from their folder when first needed, and a missing one said once
// and plainly, with what needs it switched off rather than a crash.

#include "appcode/models/connection.h"
#include "appcode/models/token_vault.h"
#include "appcode/modules/crypto.h"
#include "appcode/modules/keychain.h"
#include "appcode/modules/midi_input.h"
#include "appcode/modules/module_loader.h"
#include "appcode/modules/sound_output.h"
#include "appcode/utils/clickers/sound_player.h"
#include "appcode/utils/footswitch/rtmidi_footswitch.h"
#include "support/stdout_capture.h"

#include <QtTest>

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <optional>

class TestModules : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void modules_beside_the_program_load();
    void a_missing_module_is_said_once();
    void a_file_that_is_not_a_module_is_refused();
    void without_modules_their_parts_stay_off();

private:
    // A new folder for each case: the loader keeps its answer for every path it has tried.
    std::optional<QTemporaryDir> folder;
    QString empty_path() const { return folder->path(); }
};

void TestModules::init()
{
    folder.emplace();
    QVERIFY(folder->isValid());
}

void TestModules::cleanup()
{
    program_modules::set_folder(QStringLiteral(ZELTAMAR_BINARY_DIR));
    folder.reset();
}

void TestModules::modules_beside_the_program_load()
{
    QString error;
    QVERIFY2(program_modules::load<SoundModuleTable>(&error), qPrintable(error));
    QVERIFY2(program_modules::load<MidiModuleTable>(&error), qPrintable(error));
    QVERIFY2(program_modules::load<KeychainModuleTable>(&error), qPrintable(error));
    const CryptoModuleTable *crypto = program_modules::load<CryptoModuleTable>(&error);
    QVERIFY2(crypto, qPrintable(error));
    QVERIFY(crypto->start());
    QCOMPARE(crypto->key_bytes, std::size_t(32));
    // The box opens with its key only.
    unsigned char key[32], nonce[24], plain[16] = {1, 2, 3}, box[32], opened[16];
    crypto->make_key(key);
    crypto->random_bytes(nonce, sizeof nonce);
    crypto->seal(box, plain, sizeof plain, nonce, key);
    QVERIFY(crypto->open(opened, box, sizeof box, nonce, key));
    QCOMPARE(QByteArray(reinterpret_cast<char *>(opened), 16), QByteArray(reinterpret_cast<char *>(plain), 16));
    key[0] ^= 1;
    QVERIFY(!crypto->open(opened, box, sizeof box, nonce, key));
}

void TestModules::a_missing_module_is_said_once()
{
    program_modules::set_folder(empty_path());
    StdoutCapture output;
    QString first, again;
    QVERIFY(!program_modules::load<SoundModuleTable>(&first));
    QVERIFY(!program_modules::load<SoundModuleTable>(&again));
    const QString written = output.finish();
    QVERIFY2(first.contains(QDir(empty_path()).absoluteFilePath("zeltamar_sound.so")), qPrintable(first));
    QCOMPARE(again, first);
    QCOMPARE(written, QStringLiteral("cannot load zeltamar_sound.so: %1\n").arg(first));
}

void TestModules::a_file_that_is_not_a_module_is_refused()
{
    QFile fake(QDir(empty_path()).absoluteFilePath("zeltamar_midi.so"));
    QVERIFY(fake.open(QIODevice::WriteOnly));
    fake.write("not a library");
    fake.close();
    program_modules::set_folder(empty_path());
    QString error;
    QVERIFY(!program_modules::load<MidiModuleTable>(&error));
    QVERIFY(!error.isEmpty());
}

void TestModules::without_modules_their_parts_stay_off()
{
    program_modules::set_folder(empty_path());
    StdoutCapture output;

    // The sound player has no output: the fallback engine reports a start that cannot be heard.
    AudioSinkPlayer player;
    QVERIFY(!player.has_output());
    player.load(1, QStringLiteral("res/snd/default/click_normal.wav"));
    player.set_running(true);
    QVERIFY(!player.waiting_for_output());
    player.play_file(QStringLiteral("res/snd/default/click_normal.wav"));
    player.set_running(false);

    // The footswitch lists nothing and its connection fails as a failed connection does.
    footswitch_rtmidi::FootswitchMidiUSB backend;
    QCOMPARE(backend.discover_devices(), QList<FootswitchDevice>{});
    QSignalSpy indicator(&backend, &FootswitchBackend::indicator_changed);
    backend.start();
    QVERIFY(!backend.connected);
    QCOMPARE(indicator.count(), 2);
    QCOMPARE(indicator.last().at(0), QVariant(false));

    // No token is sealed without the box, and the keyring counts as none.
    QVERIFY_THROWS_EXCEPTION(StoreError, token_vault::seal(QUuid::createUuid()));
    QCOMPARE(KeychainSecretStore().read(QStringLiteral("token_key")), std::nullopt);

    const QStringList lines = output.finish().split('\n', Qt::SkipEmptyParts);
    QStringList said;
    for (const QString &line : lines)
        said << line.section(':', 0, 0);
    QCOMPARE(said, (QStringList{"cannot load zeltamar_sound.so", "cannot load zeltamar_midi.so",
                                "cannot load zeltamar_crypto.so", "cannot load zeltamar_keychain.so"}));
}

QTEST_MAIN(TestModules)
#include "tst_modules.moc"
