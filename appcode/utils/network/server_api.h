#pragma once
// The client of the maker's web service: the five requests of the online account over HTTPS, each
// with its own waiting popup and caller. An answer acts only on the caller and popup of its own
// request, and only while they exist; the work that does not depend on a screen (the token, the
// restore, the partner cache) is done here, whether or not the screen is still shown.

#include "appcode/utils/current_request.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class QNetworkAccessManager;
class QNetworkRequest;
class QThread;
template <class T>
class QPromise;

// One request: its caller, what the waiting popup shows of it, and its reply. Abort marks it
// cancelled; no handler runs after.
class ServerRequest : public QObject, public CancellableRequest
{
    Q_OBJECT
    // True while the answer is awaited: the popup shows its loader. False once an outcome is shown.
    Q_PROPERTY(bool busy READ busy NOTIFY shown_changed)
    Q_PROPERTY(QString text READ text NOTIFY shown_changed)
    Q_PROPERTY(QString ok_text READ ok_text NOTIFY shown_changed)
public:
    explicit ServerRequest(QObject *caller, QObject *parent = nullptr);

    QObject *caller() const { return caller_; }
    bool cancelled() const { return cancelled_; }
    void cancel() override;
    // The answer's status; none when no answer came.
    std::optional<int> status;

    bool busy() const { return busy_; }
    QString text() const { return text_; }
    QString ok_text() const { return ok_text_; }

signals:
    void shown_changed();
    // The window's popup for this request opens, or closes without a message.
    void open_requested();
    void dismiss_requested();

private:
    friend class ServerApi;
    // The outcome replaces the wait: the loader goes and the button says "ok".
    void show_outcome(const QString &text);
    QPointer<QObject> caller_;
    // Stops the transfer on the network thread; none once the request has ended.
    std::function<void()> abort_;
    bool cancelled_ = false;
    bool busy_ = true;
    QString text_;
    QString ok_text_;
};

class ServerApi : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busy_changed)
public:
    // What the client needs of the running application.
    struct Host
    {
        std::function<QVariantMap()> user_data;                    // the account row: username, device_uuid, token
        std::function<void()> reload_account;                      // _init_online_account
        std::function<void(const QVariantList &)> store_partners;  // partners_cached, when not empty
        std::function<QVariantList()> cached_partners;
        std::function<bool()> network_enabled;
        std::function<bool()> debug;
        CurrentRequest *current_request = nullptr;
    };

    // Placeholders: the real hosts are a setting of the deployment; tests point these at their own.
    static inline QString BASE_URL_PROD = QStringLiteral("https://api.zeltamar.example");
    static inline QString BASE_URL_DEV = QStringLiteral("https://dev-api.zeltamar.example");
    static inline bool DEV = false;
    static inline int TIMEOUT = 2;  // seconds, for connecting and for each wait for data
    // Seconds for the whole request, however steadily its bytes come. A backup of a large library
    // (a few MB) crosses even a slow stage connection well within it.
    static inline int DEADLINE = 60;
    // The largest answer read, in bytes. A backup of 10,000 songs and 500 playlists is about 3 MB
    // with ordinary names, and about 12.5 MB with every name at its 64-character limit in
    // characters that travel escaped; past this limit an answer is no backup of ours. Kept at that,
    // not more: a hostile text of tiny values decodes to several times its size.
    static inline qint64 MAX_ANSWER_BYTES = 32 * 1024 * 1024;
    static inline const char *USER_AGENT = "Zeltamar_http";

    explicit ServerApi(Host host, QObject *parent = nullptr);
    ~ServerApi() override;

    void send_onboard_device(const QString &username, const QString &password, QObject *caller,
                             std::function<void()> logged_in);
    // show_list gets the backups in the service's order, each a two-entry list [label, id], at most
    // backups_list::max_rows of them; the popup then closes, or says that the list was cut.
    void send_list_backups(QObject *caller, std::function<void(const QVariantList &)> show_list);
    void send_get_backup(const QString &backup_uuid, QObject *caller);
    void send_save_backup(const nlohmann::ordered_json &body, QObject *caller);
    // show_partners gets the entries in the service's order, each a map holding "name" and the
    // entry's own members, unchecked.
    void send_list_partners(QObject *caller, std::function<void(const QVariantList &)> show_partners);
    void send_delete_backup(const nlohmann::ordered_json &body);

    // The request's JSON text: ", " and ": " between members, members in order, pure ASCII.
    static QByteArray json_text(const nlohmann::ordered_json &body);
    // The header table for the account row, in the order it is sent.
    static std::vector<std::pair<QByteArray, QByteArray>> prepare_user_data(const QVariantMap &user_data);
    QString base_url() const { return DEV ? BASE_URL_DEV : BASE_URL_PROD; }

    // The account row as the application holds it, and its reload from the store (after a logout).
    QVariantMap user_data() const { return host_.user_data ? host_.user_data() : QVariantMap(); }
    void reload_account()
    {
        if (host_.reload_account)
            host_.reload_account();
    }

    // The partner list kept for the rest of the run; an empty one counts as none.
    QVariantList partners_cached() const { return host_.cached_partners ? host_.cached_partners() : QVariantList(); }
    void store_partners(const QVariantList &partners)
    {
        if (host_.store_partners)
            host_.store_partners(partners);
    }

    // Live requests; a test waits on these.
    int pending() const { return int(requests_.size()); }
    // Whether any request awaits its answer.
    bool busy() const { return !requests_.empty(); }

signals:
    // The window makes a waiting popup that shows the request (its text, button and loader), opens
    // on its open_requested and closes on its dismiss_requested.
    void popup_requested(ServerRequest *request);
    void busy_changed();
    // A request's outcome has been handled (or the request dropped): for tests and the log.
    void finished(ServerRequest *request);
    // The whole answer is in; it is decoded away from the GUI thread, and its handler follows.
    void answer_read(ServerRequest *request);
    // A downloaded backup has replaced every song and playlist in the store.
    void library_restored();

private:
    // What a handler gets: the answer decoded as JSON (none when it was not JSON) or, for a request
    // that reads its answer its own way, what its reader made of the text (empty when refused).
    struct Decoded
    {
        std::optional<nlohmann::ordered_json> json;
        std::any own;
    };
    // A handler returns false when the answer lacks what it needs: nothing is then stored, and the
    // popup shows "UNKNOWN".
    using Handler = std::function<bool(ServerRequest &, const Decoded &)>;
    // Reads the text of a successful answer in place of the JSON decoding, on a worker thread.
    using Reader = std::function<std::any(std::string_view)>;
    // What the network thread hands back: the answer's status (none when no answer came), whether
    // it was refused (too large, or past the deadline), and a JSON answer decoded.
    struct Outcome
    {
        std::optional<int> status;
        bool refused = false;
        Decoded decoded;
    };
    // One transfer as the network thread holds it.
    struct Transfer;
    // The answer limit and deadline as they were when the request was made.
    struct Limits
    {
        qint64 most_bytes;
        int deadline_ms;
    };
    void send_request(const QString &endpoint, const QByteArray &method, const nlohmann::ordered_json &body, QObject *caller,
                      Handler success, bool popup = true, Reader reader = {});
    // On the network thread: sends the request, reads its answer there and decodes it on a worker;
    // the window's thread only gets the outcome.
    void run_transfer(const std::shared_ptr<Transfer> &transfer, const QNetworkRequest &request, const QByteArray &method,
                      const QByteArray &body, Limits limits, const std::weak_ptr<ServerRequest> &shown, const Reader &reader,
                      const std::shared_ptr<QPromise<Outcome>> &promise);
    void on_reply(const std::shared_ptr<ServerRequest> &request, Outcome &outcome, const Handler &success);
    void handle(const std::shared_ptr<ServerRequest> &request, const Decoded &answer, const Handler &success);
    void show_error_in_popup(ServerRequest &request, const std::optional<nlohmann::ordered_json> &result);
    static void show_in_popup(ServerRequest &request, const QString &text);
    void finish(const std::shared_ptr<ServerRequest> &request);
    void open_popup(ServerRequest &request);

    // An object living on the network thread, which is started with the first request.
    QObject *network_context();

    Host host_;
    QThread *network_thread_ = nullptr;
    QObject *network_context_ = nullptr;
    QNetworkAccessManager *network_ = nullptr;  // the network thread's alone
    std::vector<std::shared_ptr<ServerRequest>> requests_;
};
