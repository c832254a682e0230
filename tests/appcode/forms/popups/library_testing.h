#pragma once
// The real window over a library in a temporary folder, for the tests of the library's screens
// and forms: songs and playlists are stored with the store's own queries, screens are opened by
// their keys, and items are found by objectName wherever they are shown.

#include "appcode/forms/form_inputs.h"
#include "appcode/models/connection.h"
#include "appcode/queries/queries.h"
#include "appcode/views/helpers.h"
#include "main_app.h"
#include "support/main_window.h"
#include "tests/appcode/forms/form_testing.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class LibraryWindow
{
public:
    LibraryWindow(QSize size = {800, 360})
    {
        initialize_connection_to_db(dir_.path());
        SettingQueries settings([] { return QStringLiteral("EN"); });
        settings.init_if_empty();
        validate_database();
        app_ = std::make_unique<MainApp>(false);
        app_->_init_translations(QStringLiteral("EN"));
        ScreenHelper::instance()->reset();
        engine_ = std::make_unique<QQmlApplicationEngine>();
        window_ = load_main_window(*engine_);
        if (window_)
            window_->resize(size);
    }
    ~LibraryWindow()
    {
        engine_.reset();
        app_.reset();
    }
    LibraryWindow(const LibraryWindow &) = delete;
    LibraryWindow &operator=(const LibraryWindow &) = delete;

    QQuickWindow *window() const { return window_; }
    MainApp *app() const { return app_.get(); }

    qint64 add_song(const QString &name, int tempo = 120, bool is_cover = false, bool favorite = false)
    {
        QVariantMap data{{QStringLiteral("name"), name},
                         {QStringLiteral("tempo_normal"), tempo},
                         {QStringLiteral("tempo_concert"), tempo + 10},
                         {QStringLiteral("count_to"), 4},
                         {QStringLiteral("division"), 4},
                         {QStringLiteral("is_cover"), is_cover},
                         {QStringLiteral("favorite"), favorite},
                         {QStringLiteral("click_order"), QVariantList{2, 1, 1, 1}}};
        return SongQueries().create_song(data).id();
    }
    qint64 add_playlist(const QString &name, const QList<qint64> &order)
    {
        QVariantList ids;
        for (qint64 id : order)
            ids << id;
        return PlaylistQueries().create_playlist({{QStringLiteral("name"), name}, {QStringLiteral("song_order"), ids}}).id();
    }

    // The screen of the key, entered and filled.
    template <typename Screen>
    Screen *open_screen(const QString &key)
    {
        ScreenHelper::instance()->open(key);
        Screen *screen = nullptr;
        // Entered: its fade has ended, so a finger reaches it (the screen manager holds presses
        // while it fades).
        auto *manager = item<QQuickItem>(QStringLiteral("sm"));
        (void)QTest::qWaitFor([&] {
            screen = qobject_cast<Screen *>(ScreenHelper::instance()->opened_screen());
            return screen && screen->initialized() && manager && !manager->property("busy").toBool();
        });
        return screen && screen->initialized() ? screen : nullptr;
    }

    template <typename T = QQuickItem>
    T *item(const QString &name) const
    {
        if (T *found = window_->findChild<T *>(name))
            return found;
        return qobject_cast<T *>(shown_item(window_->contentItem(), name));
    }
    // The one live object of a type, wherever it is.
    template <typename T>
    T *only() const
    {
        const QList<T *> all = window_->findChildren<T *>();
        return all.size() == 1 ? all.front() : nullptr;
    }

    // A tap at the item's centre. The centre must be in sight there, inside the window and inside
    // every clipping item above the target: a finger aiming at a squeezed or scrolled-away item
    // would touch whatever lies there instead.
    void click(QQuickItem *target) const
    {
        QVERIFY(target);
        const QPointF centre = target->mapToScene({target->width() / 2, target->height() / 2});
        QVERIFY2(in_sight(target, centre),
                 qPrintable(QStringLiteral("%1 '%2' is tapped where it cannot be seen, at %3,%4")
                                .arg(QString::fromLatin1(target->metaObject()->className()), target->objectName())
                                .arg(centre.x())
                                .arg(centre.y())));
        QTest::mouseClick(window_, Qt::LeftButton, {}, centre.toPoint());
    }
    // A finger put down in the middle of `area`, moved by `distance` in small steps and lifted:
    // a list under it scrolls. Returns once the list has come to rest.
    void drag(QQuickItem *area, QPointF distance) const
    {
        QVERIFY(area);
        const QPointF from = area->mapToScene({area->width() / 2, area->height() / 2});
        QVERIFY(in_sight(area, from));
        constexpr int steps = 12;
        QTest::mousePress(window_, Qt::LeftButton, {}, from.toPoint());
        for (int step = 1; step <= steps; ++step)
            QTest::mouseMove(window_, (from + distance * step / steps).toPoint(), 16);
        QTest::mouseRelease(window_, Qt::LeftButton, {}, (from + distance).toPoint(), 16);
        QTRY_VERIFY(!area->property("moving").toBool());
    }
    // Whether the point of the scene lies inside the window and inside every clipping ancestor.
    bool in_sight(QQuickItem *target, QPointF point) const
    {
        if (!target->isVisible() || !QRectF(0, 0, window_->width(), window_->height()).contains(point))
            return false;
        for (QQuickItem *up = target; up; up = up->parentItem())
            if (up->clip() && !up->mapRectToScene(QRectF(0, 0, up->width(), up->height())).contains(point))
                return false;
        return true;
    }
    QString library_file() const { return dir_.filePath(QStringLiteral("zeltamar.db")); }
    void type_into(const QString &name, const QString &text) const
    {
        auto *field = item<FormInput>(name);
        QVERIFY(field);
        field->set_text(text);
    }

    // By objectName among the items shown inside `from`.
    template <typename T = QQuickItem>
    static T *item_in(QQuickItem *from, const QString &name)
    {
        return from ? qobject_cast<T *>(shown_item(from, name)) : nullptr;
    }

private:
    static QQuickItem *shown_item(QQuickItem *from, const QString &name)
    {
        for (QQuickItem *child : from->childItems()) {
            if (child->objectName() == name)
                return child;
            if (QQuickItem *found = shown_item(child, name))
                return found;
        }
        return nullptr;
    }

    QTemporaryDir dir_;
    std::unique_ptr<MainApp> app_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QQuickWindow *window_ = nullptr;
};
