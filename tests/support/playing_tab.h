#pragma once
// What the tests that play the metronome tab in a real window share: a folder of click sounds of
// the test's own, the engine set up on them, and what a finger does on the window (a tap, the
// error overlays shown and closed by their button).

#include "appcode/playing/click_engine.h"
#include "appcode/widgets/prompt_box.h"
#include "support/float_wave.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <utility>

namespace playing_tab {

// Hang guards only: a stuck window or engine is the fault they catch.
constexpr int stuck_ms = 20000;

// The sound set "test" under `folder` (res/snd/test), each strength's samples one constant,
// `level` times the strength, so the first sample of an onset tells its accent; and the icon font
// from the build tree, so the window's glyphs are drawn. False when a file cannot be written.
inline bool write_sounds(const QString &folder, const QString &build_top, float level, int samples = 64)
{
    for (const auto &[strength, file] : {std::pair{1, "click_normal"}, {2, "click_accent"}, {3, "click_strong"}})
        if (!write_float_wave(QDir(folder).filePath(QStringLiteral("res/snd/test/%1.wav").arg(file)),
                              level * float(strength), samples))
            return false;
    return QFile::copy(build_top + QStringLiteral("/res/vevadod.otf"),
                       QDir(folder).filePath(QStringLiteral("res/vevadod.otf")));
}

// An engine's set-up on those sounds (read relative to the working folder, which the caller sets
// to the sounds' folder), with the native library from the build tree.
inline ClickEngineSetup sound_setup(const QString &build_top)
{
    ClickEngineSetup setup;
    setup.device = QStringLiteral("linux");
    setup.sample_name = QStringLiteral("test");
    setup.module_folder = build_top;
    return setup;
}

inline QPoint centre_of(QQuickItem *item)
{
    return item->mapToScene({item->width() / 2, item->height() / 2}).toPoint();
}

inline void tap(QQuickWindow *window, QQuickItem *item)
{
    QTest::mouseClick(window, Qt::LeftButton, {}, centre_of(item));
}

// The error overlays laid over the whole window, oldest first.
inline QList<ErrorsBoxMainScreen *> overlays(QQuickItem *main_root)
{
    QList<ErrorsBoxMainScreen *> found;
    for (QQuickItem *child : main_root->childItems())
        if (auto *box = qobject_cast<ErrorsBoxMainScreen *>(child))
            found << box;
    return found;
}

// Closes the one overlay shown by its button, as a finger does. The caller checks
// QTest::currentTestFailed() after it.
inline void dismiss(QQuickWindow *window, QQuickItem *main_root)
{
    QTRY_COMPARE(overlays(main_root).size(), 1);
    QQuickItem *close = overlays(main_root).constFirst()->close_button();
    QVERIFY(close);
    QTRY_VERIFY(close->isVisible() && close->width() > 0);
    tap(window, close);
    QTRY_COMPARE_WITH_TIMEOUT(overlays(main_root).size(), 0, stuck_ms);
}

}  // namespace playing_tab
