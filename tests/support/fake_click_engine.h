#pragma once
// A click engine that only writes its start, stop and destroy calls into a log.

#include "appcode/playing/click_engine.h"

#include <QStringList>

class FakeEngine : public ClickEngine
{
public:
    explicit FakeEngine(QStringList *log) : log_(log) {}
    QString name() const override { return "fake"; }
    void start(int, const QList<int> &, int) override { *log_ << "start"; }
    void stop() override { *log_ << "stop"; }
    void destroy() override { *log_ << "destroy"; }
    void set_bpm(int) override {}
    void set_clicks(const QList<int> &) override {}
    void set_division(int) override {}

private:
    QStringList *log_;
};
