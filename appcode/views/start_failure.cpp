/*
 * Shows a small QML window with the reason a start failed and holds the caller until it is closed.
 * The newest object registers itself in a file-level pointer, through which the QML singleton and
 * close_shown() find it, so it must exist before the window is loaded. show_and_wait() runs a
 * local event loop that closed_changed ends.
 */
#include "appcode/views/start_failure.h"

#include "kivy_translate/kvtranslate.h"
#include "kivy_translate/mo_catalogue.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace {
StartFailure *current = nullptr;
}

StartFailure::StartFailure(const QString &path, const QString &reason, const QString &language)
    : path_(path), reason_(reason)
{
    current = this;
    try {
        // The language comes first: the title and the button text are translated once, below.
        Trans::switch_language(language);
    } catch (const MoError &) {
        Trans::use_keys();  // the keys are the English texts
    }
    title_ = Trans::_("The library cannot be opened");
    close_text_ = Trans::_("Close");
}

StartFailure::~StartFailure()
{
    engine_.reset();  // the window goes before the object it reads
    // A newer object may have taken the slot and must keep it.
    if (current == this)
        current = nullptr;
}

StartFailure *StartFailure::create(QQmlEngine *, QJSEngine *)
{
    // The object belongs to C++ code, so the engine must not delete it.
    QJSEngine::setObjectOwnership(current, QJSEngine::CppOwnership);
    return current;
}

QString StartFailure::reason_of(const QString &error_text, const QString &path)
{
    // For path a.db the text "a.db: locked" gives "locked". Without that prefix, or with an empty
    // path, the text is returned whole.
    const QString prefix = path + QStringLiteral(": ");
    return !path.isEmpty() && error_text.startsWith(prefix) ? error_text.mid(prefix.size()) : error_text;
}

QQuickWindow *StartFailure::show()
{
    // Kept as a member because the engine owns the window.
    engine_ = std::make_unique<QQmlApplicationEngine>();
    engine_->addImportPath(QStringLiteral("qrc:/"));
    engine_->load(QUrl(QStringLiteral("qrc:/Zeltamar/appcode/views/StartFailureWindow.qml")));
    auto *window = engine_->rootObjects().isEmpty() ? nullptr
                                                    : qobject_cast<QQuickWindow *>(engine_->rootObjects().constFirst());
    if (window)
        window->show();
    return window;
}

void StartFailure::show_and_wait()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    if (!show())
        return;
    QEventLoop loop;
    connect(this, &StartFailure::closed_changed, &loop, &QEventLoop::quit);
    // If the close came during show(), its signal has already passed and the loop would wait for
    // it in vain.
    if (!closed_)
        loop.exec();
}

void StartFailure::close_shown()
{
    if (current)
        current->close();
}

void StartFailure::close()
{
    if (closed_)
        return;
    closed_ = true;
    emit closed_changed();
}
