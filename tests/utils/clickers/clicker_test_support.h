#pragma once
// Shared pieces of the click engine tests: an application with its palette, a router that records
// what reaches it, a sound player that records what it is asked to play, and a row of dots.

#include "appcode/utils/clickers/legacy_clicker.h"
#include "appcode/utils/clickers/visual_clicker.h"
#include "main_app.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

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
    using Clock = std::chrono::steady_clock;
    void load(int strength, const QString &path) override
    {
        std::lock_guard lock(mutex_);
        loaded.push_back({strength, path});
    }
    void play(int strength) override
    {
        std::lock_guard lock(mutex_);
        played.push_back({strength, Clock::now()});
    }
    struct Play
    {
        int strength;
        Clock::time_point at;
    };
    std::vector<Play> plays() const
    {
        std::lock_guard lock(mutex_);
        return played;
    }
    std::vector<std::pair<int, QString>> loaded;

private:
    mutable std::mutex mutex_;
    std::vector<Play> played;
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
