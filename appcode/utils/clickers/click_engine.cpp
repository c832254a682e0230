/*
 * Looks up the user's sound set in the app preferences and builds sound file paths from it.
 */
#include "appcode/utils/clickers/click_engine.h"

#include "main_app.h"

QString current_sample_name()
{
    // Without an app instance the name comes back empty.
    const MainApp *app = MainApp::instance();
    return app ? app->audio_preferences.value(QStringLiteral("sample_name")).toString() : QString();
}

QString sound_path(const QString &pattern, const QString &sample_name)
{
    QString path = pattern;
    return path.replace(QStringLiteral("{}"), sample_name);
}
