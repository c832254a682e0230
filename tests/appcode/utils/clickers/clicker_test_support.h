#pragma once
// Shared pieces of the click engine tests: an application with its palette, a router that records
// what reaches it, a sound player that records what it is asked to play, and a row of dots.

#include "appcode/log/log.h"
#include "appcode/playing/visual_clicker.h"
#include "appcode/utils/clickers/legacy_clicker.h"
#include "main_app.h"
#include "support/float_wave.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

class TestApp : public MainApp
{
public:
    explicit TestApp(const QString &device = QStringLiteral("linux")) : MainApp(false, device) { _init_colors(); }
    using MainApp::_init_colors;
};

struct Beat
{
    int count;
    int strength;
    bool operator==(const Beat &) const = default;
};
inline QDebug operator<<(QDebug d, const Beat &b)
{
    return d << "(" << b.count << "," << b.strength << ")";
}
inline char *toString(const Beat &b)
{
    return qstrdup(QStringLiteral("(%1,%2)").arg(b.count).arg(b.strength).toLatin1().constData());
}

class RecordingRouter : public VisualClicker
{
public:
    RecordingRouter() : VisualClicker(nullptr) {}
    void update(int count, int strength) override { beats.push_back({count, strength}); }
    std::vector<Beat> beats;
};

class RecordingPlayer : public ClickSoundPlayer
{
public:
    void load(int strength, const QString &path) override
    {
        std::lock_guard lock(mutex_);
        loaded.push_back({strength, path});
    }
    void play(int strength, Clock::time_point due) override
    {
        const Clock::time_point now = Clock::now();
        std::lock_guard lock(mutex_);
        played.push_back({strength, due, now});
    }
    void set_running(bool running) override
    {
        std::lock_guard lock(mutex_);
        running_changes.push_back(running);
    }
    bool waiting_for_output() const override { return output_waiting.load(); }
    std::atomic<bool> output_waiting{false};  // as an output that has not begun to play
    struct Play
    {
        int strength;
        Clock::time_point due;  // where the engine's schedule put the beat
        Clock::time_point at;   // when the call came
    };
    std::vector<Play> plays() const
    {
        std::lock_guard lock(mutex_);
        return played;
    }
    std::vector<bool> running() const
    {
        std::lock_guard lock(mutex_);
        return running_changes;
    }
    std::vector<std::pair<int, QString>> loaded;

private:
    mutable std::mutex mutex_;
    std::vector<Play> played;
    std::vector<bool> running_changes;
};

// A window holding one view built from inline QML (the module's types are at hand).
struct QmlScene
{
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;

    bool load(const QByteArray &qml)
    {
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/Zeltamar/scene_under_test.qml")));
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!root) {
            qWarning() << component.errorString();
            return false;
        }
        root->setParentItem(window.contentItem());
        window.resize(400, 120);
        window.show();
        return true;
    }
};

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QtEndian>

#include <cstdio>
#include <unistd.h>

// Collects what the code under test writes on standard output.
class StdoutCapture
{
public:
    StdoutCapture()
    {
        file_.open();
        app_log::flush();
        std::fflush(stdout);
        saved_ = ::dup(1);
        ::dup2(file_.handle(), 1);
    }
    ~StdoutCapture() { finish(); }
    QString finish()
    {
        if (saved_ >= 0) {
            app_log::flush();
            std::fflush(stdout);
            ::dup2(saved_, 1);
            ::close(saved_);
            saved_ = -1;
            file_.seek(0);
            text_ = QString::fromUtf8(file_.readAll());
        }
        return text_;
    }

private:
    QTemporaryFile file_;
    int saved_ = -1;
    QString text_;
};
