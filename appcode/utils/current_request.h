#pragma once
// The request to the web service started last, as the waiting popup's Abort stops it. The client
// owns its requests; this only remembers the last one, weakly, so a finished request that the
// client has let go is simply gone and stopping it changes nothing.

#include <QObject>

#include <memory>

class CancellableRequest
{
public:
    virtual ~CancellableRequest() = default;
    // After this none of the request's answer handlers runs; on a finished or already stopped
    // request it changes nothing.
    virtual void cancel() = 0;
};

class CurrentRequest : public QObject
{
    Q_OBJECT
public:
    explicit CurrentRequest(QObject *parent = nullptr) : QObject(parent) {}

    // Every request the client starts is recorded here; nothing clears it.
    void record(const std::shared_ptr<CancellableRequest> &request) { request_ = request; }
    std::shared_ptr<CancellableRequest> get() const { return request_.lock(); }
    // Stops the recorded request, if it is still there.
    Q_INVOKABLE void cancel();

private:
    std::weak_ptr<CancellableRequest> request_;
};
