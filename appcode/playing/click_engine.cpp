/*
 * Replaces every "{}", so "a/{}/{}.wav" with "x" gives "a/x/x.wav".
 */
#include "appcode/playing/click_engine.h"

QString sound_path(const QString &pattern, const QString &sample_name)
{
    QString path = pattern;
    return path.replace(QStringLiteral("{}"), sample_name);
}
