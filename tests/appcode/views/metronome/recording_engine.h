#pragma once
// A click engine that writes every call, with its arguments, into a log.

#include "appcode/playing/click_engine.h"

#include <QStringList>

class RecordingEngine : public ClickEngine
{
public:
    // Writes into `sink` when given, so the calls can be read after the engine is gone.
    explicit RecordingEngine(QStringList *sink = nullptr) : sink_(sink ? sink : &log) {}
    QString name() const override { return QStringLiteral("recording"); }
    void start(int bpm, const QList<int> &clicks_params, int division) override
    {
        *sink_ << QStringLiteral("start %1 %2 %3").arg(bpm).arg(text(clicks_params)).arg(division);
    }
    void stop() override { *sink_ << QStringLiteral("stop"); }
    void destroy() override { *sink_ << QStringLiteral("destroy"); }
    void set_bpm(int value) override { *sink_ << QStringLiteral("set_bpm %1").arg(value); }
    void set_clicks(const QList<int> &clicks_params) override
    {
        *sink_ << QStringLiteral("set_clicks ") + text(clicks_params);
    }
    void set_division(int division) override { *sink_ << QStringLiteral("set_division %1").arg(division); }

    QStringList take()
    {
        QStringList out = log;
        log.clear();
        return out;
    }
    QStringList log;

private:
    QStringList *sink_;
    static QString text(const QList<int> &values)
    {
        QStringList parts;
        for (int v : values)
            parts << QString::number(v);
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
};
