/*
 * Sends JSON requests to the web service over HTTPS and turns each answer into a popup text, a
 * callback or a change in the store. The send_* methods all go through send_request(), which
 * checks and builds the request on the window's thread and queues run_transfer() on the network
 * thread. There the answer is collected under a size and a time limit, a pool worker decodes it,
 * and a future brings the Outcome back to on_reply(), which leads through handle() to the method's
 * handler. The shared Transfer carries the cancel mark between the threads.
 */
#include "appcode/utils/network/server_api.h"

#include "appcode/log/log.h"
#include "appcode/models/stored_values.h"
#include "appcode/modules/crypto.h"
#include "appcode/outside_text.h"
#include "appcode/queries/user.h"
#include "appcode/utils/network/backup_document.h"
#include "appcode/utils/network/backups_list.h"
#include "kivy_translate/kvtranslate.h"

#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QQmlEngine>
#include <QSslConfiguration>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <atomic>

namespace {

using Answer = std::optional<nlohmann::ordered_json>;

// Shown as written: the service's own wording, never translated.
const QString unknown_text = QStringLiteral("UNKNOWN");
const QString no_response_text = QStringLiteral("NO RESPONSE FROM SERVER");
const char *const mask = "********";

// Containers are written by hand because dump() without indentation puts no blank after commas and
// colons: this gives {"a": [1, 2]}, not {"a":[1,2]}. Keys and plain values still go through dump()
// for their quoting and escapes. A text that is not valid UTF-8 makes dump() throw.
void write_json(const nlohmann::ordered_json &value, std::string &out)
{
    if (value.is_object()) {
        out += '{';
        bool first = true;
        for (const auto &[key, member] : value.items()) {
            if (!first)
                out += ", ";
            first = false;
            out += nlohmann::ordered_json(key).dump(-1, ' ', true);
            out += ": ";
            write_json(member, out);
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        bool first = true;
        for (const auto &member : value) {
            if (!first)
                out += ", ";
            first = false;
            write_json(member, out);
        }
        out += ']';
    } else {
        out += value.dump(-1, ' ', true);  // ensure_ascii: \u escapes, surrogate pairs beyond the BMP
    }
}

// A header value that could end the header line early is never sent.
bool has_control_character(const QByteArray &value)
{
    return std::any_of(value.cbegin(), value.cend(), [](char ch) {
        // The cast keeps UTF-8 bytes from 0x80 up out of the test; as signed chars they would be
        // negative and count as below 0x20.
        const auto byte = static_cast<unsigned char>(ch);
        return byte < 0x20 || byte == 0x7f;
    });
}

// A text the service names, as the program keeps it: a JSON text that keeps to the rule for names
// from outside (it is shown on one line, and goes into header and log lines), at most `longest`
// characters when given.
std::optional<QString> plain_text(const std::string &utf8, qsizetype longest = -1)
{
    const QString text = QString::fromStdString(utf8);
    // The length is counted in QChars, so a character beyond the BMP counts as two. The default of
    // -1 sets no limit.
    if (longest >= 0 && text.size() > longest)
        return std::nullopt;
    if (!outside_text::fits(text))
        return std::nullopt;
    return text;
}

std::optional<QString> plain_text(const nlohmann::ordered_json &value, qsizetype longest = -1)
{
    // Tested first because get_ref() throws when the value is of another type.
    if (!value.is_string())
        return std::nullopt;
    return plain_text(value.get_ref<const std::string &>(), longest);
}

// The account row's user name column holds at most this many characters.
constexpr qsizetype username_longest = 255;

// A null value reads as an empty text, which prepare_user_data() takes as "no login" when it is
// the token.
QString text_of(const QVariant &value)
{
    return value.isNull() || !value.isValid() ? QString() : value.toString();
}

}  // namespace

ServerRequest::ServerRequest(QObject *caller, QObject *parent)
    : QObject(parent), caller_(caller),
      // wording is fixed: catalogues are keyed by this exact text
      text_(Trans::_("Plase wait")), ok_text_(Trans::_("Abort"))
{
}

// All three fields change before the one signal, so a listener sees the ended state, the new
// button label and the text together.
void ServerRequest::show_outcome(const QString &text)
{
    busy_ = false;
    ok_text_ = Trans::_("ok");
    text_ = text;
    emit shown_changed();
}

void ServerRequest::cancel()
{
    if (cancelled_)
        return;
    // The mark counts without the abort: on_reply() reads it before a handler runs, so a cancel
    // works even when abort_ is empty or the answer has already arrived in full.
    cancelled_ = true;
    if (abort_)
        abort_();  // the transfer ends, and its outcome runs no handler
}

// State of one transfer, shared by the functions queued on both threads and alive until the last
// of them is dropped. Only the cancel mark is used from both sides, hence the atomic.
struct ServerApi::Transfer
{
    std::atomic<bool> cancelled{false};  // set by the window's thread
    // The network thread's alone:
    QPointer<QNetworkReply> reply;
    QByteArray answer;
    bool refused = false;
};

ServerApi::ServerApi(Host host, QObject *parent) : QObject(parent), host_(std::move(host)) {}

// The returned object does no work itself: it lives on the network thread and is the target
// through which queued calls get to run there.
QObject *ServerApi::network_context()
{
    // Started with the first request: most runs never go online. A large answer arrives in
    // thousands of small pieces; taken on the window's thread, they would hold it for hundreds of
    // milliseconds at a time, so the window's thread sees only the outcome.
    if (!network_thread_) {
        network_thread_ = new QThread(this);
        network_thread_->setObjectName(QStringLiteral("network"));
        // It has no parent, since moveToThread() refuses an object that has one; the destructor
        // therefore deletes it by hand.
        network_context_ = new QObject;
        network_context_->moveToThread(network_thread_);
        network_thread_->start();
    }
    return network_context_;
}

ServerApi::~ServerApi()
{
    // cancel() only marks the request and queues an abort. It does not take the request out of
    // requests_, so the list can be walked directly.
    for (const auto &request : requests_)
        request->cancel();
    if (network_thread_) {
        // The manager and its replies belong to the network thread: they go there, after the
        // aborts queued above.
        QMetaObject::invokeMethod(
            network_context_, [this] { delete std::exchange(network_, nullptr); }, Qt::BlockingQueuedConnection);
        // The order matters: the manager is gone first, then the event loop ends, and wait() makes
        // sure nothing runs there any more before the context object is deleted from this thread.
        network_thread_->quit();
        network_thread_->wait();
        delete network_context_;
    }
}

// The result is pure ASCII, so the debug log can read it as Latin-1 without loss.
QByteArray ServerApi::json_text(const nlohmann::ordered_json &body)
{
    std::string out;
    write_json(body, out);
    return QByteArray::fromStdString(out);
}

std::vector<std::pair<QByteArray, QByteArray>> ServerApi::prepare_user_data(const QVariantMap &user_data)
{
    std::vector<std::pair<QByteArray, QByteArray>> headers{{"Content-type", "application/json"}};
    const QString token = text_of(user_data.value(QStringLiteral("token")));
    // The three account headers go together: without a token none of them is sent, and the request
    // carries the content type alone.
    if (!token.isEmpty()) {
        headers.emplace_back("device-uuid", text_of(user_data.value(QStringLiteral("device_uuid"))).toUtf8());
        headers.emplace_back("token", token.toUtf8());
        headers.emplace_back("username", text_of(user_data.value(QStringLiteral("username"))).toUtf8());
    }
    return headers;
}

void ServerApi::open_popup(ServerRequest &request)
{
    // The order matters: a popup that connects to the request on the first signal would miss
    // open_requested if that came before it.
    emit popup_requested(&request);
    emit request.open_requested();
}

void ServerApi::show_in_popup(ServerRequest &request, const QString &text)
{
    request.show_outcome(text);
}

// `success` gets an answer with a status below 300 and returns false when it cannot use it, which
// handle() then reports. `reader`, when given, decodes such an answer in place of the JSON parser
// and leaves its result in Decoded::own. With `popup` false no popup opens for the wait.
void ServerApi::send_request(const QString &endpoint, const QByteArray &method, const nlohmann::ordered_json &body,
                             QObject *caller, Handler success, bool popup, Reader reader)
{
    auto request = std::make_shared<ServerRequest>(caller);
    // The shared pointer owns the request. Without this a QML engine that is handed the parentless
    // object could take it for its own and delete it.
    QQmlEngine::setObjectOwnership(request.get(), QQmlEngine::CppOwnership);

    // The host's hooks are optional: without this one the client counts as online. Being offline
    // opens the popup even where `popup` is false.
    if (host_.network_enabled && !host_.network_enabled()) {
        open_popup(*request);
        show_in_popup(*request, Trans::_("No network connection"));
        return;
    }

    // The account is read anew for each request, so the headers follow a login or a change of
    // account at once.
    const auto headers = prepare_user_data(host_.user_data ? host_.user_data() : QVariantMap());
    const QByteArray body_text = json_text(body);
    const QString url_text = base_url() + QLatin1Char('/') + endpoint + QLatin1Char('/');

    if (host_.debug && host_.debug()) {
        // The mask goes into a copy: body_text was made above and keeps the real password for the
        // transfer. The token is masked in the same way in the header lines.
        nlohmann::ordered_json shown = body;
        if (shown.is_object() && shown.contains("password"))
            shown["password"] = mask;
        QStringList header_lines;
        for (const auto &[name, value] : headers)
            header_lines << QStringLiteral("'%1': '%2'")
                                .arg(QString::fromLatin1(name),
                                     name == "token" ? QString::fromLatin1(mask) : QString::fromUtf8(value));
        debug_print(QStringLiteral("url"), url_text);
        debug_print(QStringLiteral("body"), QString::fromLatin1(json_text(shown)));
        debug_print(QStringLiteral("method"), QString::fromLatin1(method));
        debug_print(QStringLiteral("headers"), QStringLiteral("{%1}").arg(header_lines.join(QStringLiteral(", "))));
        debug_print(QStringLiteral("verify_ssl"), true);
    }

    // Opened before the checks below, because a refusal only changes the request's text and needs
    // a popup already there to show it.
    if (popup)
        open_popup(*request);
    if (host_.current_request)
        host_.current_request->record(request);

    // StrictMode makes an ill-formed address invalid instead of mending it, and bad_url then stops
    // the request.
    const QUrl url = QUrl::fromEncoded(url_text.toUtf8(), QUrl::StrictMode);
    const bool bad_header = std::any_of(headers.cbegin(), headers.cend(),
                                        [](const auto &header) { return has_control_character(header.second); });
    // A dot segment (an id of "..") would lead the path elsewhere; such a request is not sent.
    const bool bad_url = !url.isValid() || url.scheme() != QLatin1String("https")
                         || url.adjusted(QUrl::NormalizePathSegments) != url;
    // Refused before the request enters requests_, so the busy state does not change; finished is
    // emitted here because finish() would not find it in the list. With no status set, the popup
    // shows the unknown text.
    if (bad_header || bad_url) {
        show_error_in_popup(*request, std::nullopt);
        emit finished(request.get());
        return;
    }

    QNetworkRequest network_request(url);
    for (const auto &[name, value] : headers)
        network_request.setRawHeader(name, value);
    network_request.setRawHeader("User-Agent", USER_AGENT);
    network_request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    network_request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Seconds to milliseconds. This limit is on a standstill, with no bytes moving; the deadline
    // in run_transfer() ends even a transfer that keeps trickling.
    network_request.setTransferTimeout(TIMEOUT * 1000);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);  // always: the headers carry the login token
    network_request.setSslConfiguration(tls);

    auto transfer = std::make_shared<Transfer>();
    // The list keeps the request alive until finish() and also serves as the busy state:
    // busy_changed is emitted when it goes from 0 to 1 and, in finish(), from 1 to 0, but not for
    // requests in between.
    requests_.push_back(request);
    if (requests_.size() == 1)
        emit busy_changed();
    QObject *context = network_context();
    // Captures the transfer but not the request: the request holds this function, and a shared
    // pointer back to it would keep it alive for good.
    request->abort_ = [context, transfer] {
        transfer->cancelled = true;
        // Queued, since a reply may be touched only on its own thread. The pointer in the transfer
        // is null while no reply has been made yet and again once it is deleted, so a late abort
        // finds nothing to do.
        QMetaObject::invokeMethod(
            context,
            [transfer] {
                if (transfer->reply)
                    transfer->reply->abort();  // its finished handler sees the mark and decodes nothing
            },
            Qt::QueuedConnection);
    };
    // The outcome comes back through a future, so a worker may hand it over even after this
    // client is gone.
    auto promise = std::make_shared<QPromise<Outcome>>();
    auto *outcome = new QFutureWatcher<Outcome>(this);
    connect(outcome, &QFutureWatcherBase::finished, this, [this, request, outcome, success = std::move(success)] {
        outcome->deleteLater();
        QFuture<Outcome> future = outcome->future();
        // A transfer cancelled before it began finishes without a result; the default Outcome then
        // stands in, and on_reply() stops at the cancel mark. takeResult() moves a large answer
        // out instead of copying it.
        Outcome result = future.resultCount() ? future.takeResult() : Outcome();
        on_reply(request, result, success);
    });
    // Set only after the signal is connected, so that the end of a quick transfer cannot be
    // missed.
    outcome->setFuture(promise->future());
    promise->start();
    // A weak pointer cannot make the network thread the last owner, which would destroy a QObject
    // of the window's thread over there.
    std::weak_ptr<ServerRequest> shown = request;
    // `this` stays valid inside the queued call because the destructor waits for the network
    // thread to end.
    QMetaObject::invokeMethod(
        context,
        [this, transfer, network_request, method, body_text, shown, reader = std::move(reader), promise,
         limits = Limits{MAX_ANSWER_BYTES, DEADLINE * 1000}] {
            run_transfer(transfer, network_request, method, body_text, limits, shown, reader, promise);
        },
        Qt::QueuedConnection);
}

// Runs on the network thread: sends the request, connects the reply's signals and returns. The
// promise is finished once on each path: here for an early cancel, in the finished handler for a
// cancelled, failed or non-JSON answer, or on the worker after decoding.
void ServerApi::run_transfer(const std::shared_ptr<Transfer> &transfer, const QNetworkRequest &request,
                             const QByteArray &method, const QByteArray &body, Limits limits,
                             const std::weak_ptr<ServerRequest> &shown, const Reader &reader,
                             const std::shared_ptr<QPromise<Outcome>> &promise)
{
    // The mark is set directly and not through the queue, so a cancel made while this call was
    // still waiting is seen before anything is sent.
    if (transfer->cancelled) {
        promise->finish();
        return;
    }
    // Made here on first use and not in the constructor, because a manager works only on the
    // thread that created it.
    if (!network_) {
        network_ = new QNetworkAccessManager;
        // Credentials travel in headers: a redirect must never carry them to another host.
        network_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    QNetworkReply *reply = network_->sendCustomRequest(request, method, body);
    transfer->reply = reply;
    // The transfer waits while this much is unread, so memory follows what the answer may hold.
    reply->setReadBufferSize(1024 * 1024);
    const qint64 most = limits.most_bytes;
    // Ends the transfer as a failure: too large, or past the deadline.
    const auto refuse = [transfer, reply] {
        if (transfer->refused || transfer->cancelled)
            return;
        // Marked and emptied before the abort, since abort() can emit finished before it returns
        // and that handler reads both.
        transfer->refused = true;
        transfer->answer = QByteArray();
        reply->abort();  // its finished handler sees the mark and shows the failure
    };
    // Takes what the reply holds, straight into the answer; past the size limit the transfer ends.
    const auto read_some = [transfer, reply, most, refuse] {
        if (transfer->refused)
            return;
        QByteArray &answer = transfer->answer;
        // Asks for one byte more than allowed so that an overrun shows: with a limit of 100 and 90
        // held, up to 11 are read. Exactly 100 passes, 101 is refused.
        const qint64 wanted = std::min(reply->bytesAvailable(), most - answer.size() + 1);
        if (wanted <= 0)
            return;
        const qsizetype had = answer.size();
        answer.resize(had + qsizetype(wanted));
        const qint64 got = reply->read(answer.data() + had, wanted);
        // Cut back to what really came; read() returns -1 on an error, which counts as nothing.
        answer.resize(had + qsizetype(std::max<qint64>(got, 0)));
        if (answer.size() > most)
            refuse();
    };
    // A length announced as too large ends the transfer before the body is taken. An answer that
    // announces none is left to the count in read_some().
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, most, refuse] {
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && length > most)
            refuse();
    });
    connect(reply, &QNetworkReply::readyRead, reply, read_some);
    // Counts from the start of the transfer whatever its progress. With the reply as context, the
    // timer does nothing once the reply is gone.
    QTimer::singleShot(limits.deadline_ms, reply, refuse);
    connect(reply, &QNetworkReply::finished, reply, [this, transfer, reply, read_some, shown, reader, promise] {
        reply->deleteLater();
        Outcome outcome;
        if (transfer->cancelled) {
            promise->addResult(std::move(outcome));
            promise->finish();
            return;
        }
        // Bytes can still be unread when the reply finishes. They are taken first, and since that
        // may pass the limit, the refused mark is read only afterwards.
        read_some();
        outcome.refused = transfer->refused;
        const QVariant status_attribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status_attribute.isValid())
            outcome.status = status_attribute.toInt();
        // "Application/JSON; charset=utf-8" is cut at the semicolon, trimmed and lowered to
        // application/json before the comparison below.
        const QByteArray content_type =
            reply->header(QNetworkRequest::ContentTypeHeader).toByteArray().split(';').value(0).trimmed().toLower();
        if (outcome.refused || !outcome.status || content_type != "application/json") {
            // The body is dropped but the status travels on, so a 502 with an HTML page still gets
            // the text for server errors.
            transfer->answer = QByteArray();
            promise->addResult(std::move(outcome));
            promise->finish();
            return;
        }
        // The whole answer is in. A large one takes a while to decode, and as long to free: both
        // happen on a worker, and an Abort pressed meanwhile still stops the handler.
        QMetaObject::invokeMethod(this, [this, shown] {
            // Runs on the client's thread, where the request may have ended in the meantime.
            if (const auto waiting = shown.lock())
                emit answer_read(waiting.get());
        });
        // An error answer goes to the JSON parser even when the request has its own reader,
        // because show_error_in_popup() looks for "msg" in it.
        const Reader own_reader = *outcome.status < 300 ? reader : Reader();
        QThreadPool::globalInstance()->start(
            [promise, data = std::exchange(transfer->answer, {}), own_reader, outcome = std::move(outcome)]() mutable {
                const std::string_view text(data.constData(), size_t(data.size()));
                if (own_reader)
                    outcome.decoded.own = own_reader(text);
                else
                    outcome.decoded.json = store_values::read_json(text);
                // Freed on the worker before the result is handed over. `text` only views these
                // bytes, so what a reader returns must not point into them.
                data = QByteArray();
                promise->addResult(std::move(outcome));
                promise->finish();
            });
    });
}

// Runs on the window's thread when the future finishes; each branch ends in finish(), which is
// what clears the busy state.
void ServerApi::on_reply(const std::shared_ptr<ServerRequest> &request, Outcome &outcome, const Handler &success)
{
    request->abort_ = nullptr;  // the transfer has ended
    if (request->cancelled()) {
        finish(request);
        return;
    }
    // Tested before the status, because an answer that grew too large may well have come with a
    // 200 and would reach the handler with nothing decoded.
    if (outcome.refused) {
        show_in_popup(*request, unknown_text);
        finish(request);
        return;
    }
    request->status = outcome.status;
    // A decoded answer can be large: it is freed on a worker, once handled.
    auto answer = std::make_shared<Decoded>(std::move(outcome.decoded));
    handle(request, *answer, success);
    QThreadPool::globalInstance()->start([answer = std::move(answer)]() mutable { answer.reset(); });
}

void ServerApi::handle(const std::shared_ptr<ServerRequest> &request, const Decoded &answer, const Handler &success)
{
    if (request->cancelled()) {
        finish(request);
        return;
    }
    const std::optional<int> status = request->status;
    if (status && *status < 300) {
        // A handler that returns true has dealt with the popup itself; false leaves the text to
        // this line.
        if (!success(*request, answer))
            show_in_popup(*request, unknown_text);
    } else {
        // A redirect is an error too: it is never followed, and the wait must end.
        show_error_in_popup(*request, answer.json);
    }
    finish(request);
}

void ServerApi::finish(const std::shared_ptr<ServerRequest> &request)
{
    const auto it = std::find(requests_.begin(), requests_.end(), request);
    // A request that is no longer in the list ends quietly, so finished is not emitted a second
    // time for it.
    if (it == requests_.end())
        return;
    // Removed before the signals, so a slot already sees the list without it. The caller's pointer
    // keeps the object alive while finished is emitted.
    requests_.erase(it);
    if (requests_.empty())
        emit busy_changed();
    emit finished(request.get());
}

void ServerApi::show_error_in_popup(ServerRequest &request, const std::optional<nlohmann::ordered_json> &result)
{
    QString text = unknown_text;
    // Only a 403 shows the service's own "msg", and only when that is a text. A 5xx gets the fixed
    // text; a 404, a redirect or no status at all stays with the unknown text.
    if (request.status == 403) {
        if (result && result->is_object() && result->contains("msg") && (*result)["msg"].is_string())
            text = QString::fromStdString((*result)["msg"].get<std::string>());
    } else if (request.status && *request.status >= 500 && *request.status <= 599) {
        text = no_response_text;
    }
    show_in_popup(request, text);
}

void ServerApi::send_onboard_device(const QString &username, const QString &password, QObject *caller,
                                    std::function<void()> logged_in)
{
    const QVariantMap user_data = host_.user_data ? host_.user_data() : QVariantMap();
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["username"] = username.toStdString();
    body["password"] = password.toStdString();
    body["device_uuid"] = text_of(user_data.value(QStringLiteral("device_uuid"))).toStdString();
    send_request(QStringLiteral("login"), "POST", body, caller,
                 [this, logged_in = std::move(logged_in)](ServerRequest &request, const Decoded &answer) {
                     const Answer &result = answer.json;
                     if (!result || !result->is_object() || !result->contains("device"))
                         return false;
                     const auto &device = (*result)["device"];
                     if (!device.is_object() || !device.contains("owner") || !device.contains("token"))
                         return false;
                     // Stored, then sent in every request's headers: refused unless fit for both.
                     const std::optional<QString> owner = plain_text(device["owner"], username_longest);
                     const std::optional<QString> token_text = plain_text(device["token"]);
                     // An empty token needs no test here: it is no UUID, and the next step refuses
                     // it.
                     if (!owner || owner->isEmpty() || !token_text)
                         return false;
                     const QUuid token = QUuid::fromString(*token_text);
                     if (token.isNull())
                         return false;
                     // The token is kept sealed: without the sealing module nothing is stored,
                     // and the user reads why rather than an empty login.
                     if (!program_modules::load<CryptoModuleTable>()) {
                         show_in_popup(request, Trans::_("Not installed") + QStringLiteral(": ")
                                                    + QString::fromLatin1(CryptoModuleTable::file_name));
                         // True, because the popup already names the reason; false would replace
                         // it with the unknown text.
                         return true;
                     }
                     try {
                         UserQueries().update_token(*owner, token);
                     } catch (const std::exception &error) {
                         debug_print(QStringLiteral("storing the login failed:"), QString::fromUtf8(error.what()));
                         return false;
                     }
                     // Reloaded after the row is stored and before the account is read below, so
                     // the popup names the user the host now holds and not merely the one in the
                     // answer.
                     if (host_.reload_account)
                         host_.reload_account();
                     const QVariantMap account = host_.user_data ? host_.user_data() : QVariantMap();
                     show_in_popup(request, Trans::_("Logged in as") + QStringLiteral(": ")
                                                + text_of(account.value(QStringLiteral("username"))));
                     // The login is stored whether or not there is a caller to tell.
                     if (request.caller() && logged_in)
                         logged_in();
                     return true;
                 });
}

void ServerApi::send_list_backups(QObject *caller, std::function<void(const QVariantList &)> show_list)
{
    send_request(
        QStringLiteral("backups/list"), "GET", nlohmann::ordered_json::object(), caller,
        [show_list = std::move(show_list)](ServerRequest &request, const Decoded &answer) {
            // Two ways to have no list: the cast gives null when the reader did not run, as for an
            // answer that is not JSON, and the optional inside is empty when the reader refused
            // the text.
            const auto *list = std::any_cast<std::optional<backups_list::Rows>>(&answer.own);
            if (!list || !*list)
                return false;
            if (request.caller() && show_list)
                show_list((*list)->rows);
            // A cut list keeps the popup open to say so; a complete one closes it.
            if ((*list)->cut)
                // the number is backups_list::max_rows
                show_in_popup(request, Trans::_("The list is too long: only its first 1000 backups are shown"));
            else
                emit request.dismiss_requested();
            return true;
        },
        true, [](std::string_view text) { return std::any(backups_list::read(text)); });
}

void ServerApi::send_get_backup(const QString &backup_uuid, QObject *caller)
{
    // One path segment whatever the id holds: "/", "?", "#" and dots are all encoded.
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(backup_uuid, {}, "."));
    // An id of a/b? asks for backups/get/a%2Fb%3F, so its slash and question mark do not split the
    // path or start a query.
    send_request(QStringLiteral("backups/get/") + segment, "GET", nlohmann::ordered_json::object(), caller,
                 [this](ServerRequest &request, const Decoded &answer) {
                     const Answer &result = answer.json;
                     if (!result || !result->is_object())
                         return false;
                     // A missing "backup" becomes JSON null, which load_backup() refuses by
                     // throwing, so the user reads that the restore failed and not just the
                     // unknown text.
                     const nlohmann::ordered_json data = result->contains("backup") ? (*result)["backup"]
                                                                                    : nlohmann::ordered_json();
                     QString text;
                     try {
                         backup_document::load_backup(data);
                         text = Trans::_("Songs and playlists restored");
                         // Reached only when the load did not throw, so listeners are not told of
                         // a restore that was refused.
                         emit library_restored();
                     } catch (const std::exception &error) {
                         debug_print(QStringLiteral("restore refused:"), QString::fromUtf8(error.what()));
                         text = Trans::_("Cannot restore backup, something went wrong");
                     }
                     show_in_popup(request, text);
                     return true;
                 });
}

void ServerApi::send_save_backup(const nlohmann::ordered_json &body, QObject *caller)
{
    // The content of the answer is not looked at: a status below 300 counts as saved.
    send_request(QStringLiteral("backups/save"), "POST", body, caller, [](ServerRequest &request, const Decoded &) {
        show_in_popup(request, Trans::_("Backup saved"));
        return true;
    });
}

void ServerApi::send_list_partners(QObject *caller, std::function<void(const QVariantList &)> show_partners)
{
    send_request(QStringLiteral("partners/list"), "GET", nlohmann::ordered_json::object(), caller,
                 [this, show_partners = std::move(show_partners)](ServerRequest &request, const Decoded &answer) {
                     const Answer &result = answer.json;
                     if (!result || !result->is_object() || !result->contains("result") || !(*result)["result"].is_object())
                         return false;
                     QVariantList partners;
                     for (const auto &[name, entry] : (*result)["result"].items()) {
                         // The member's key becomes the row's "name" and is inserted last, so it
                         // wins over a "name" inside the entry: {"A": {"x": 1}} gives a row with x
                         // 1 and name A. An entry that is not an object still gives a row with
                         // just its name.
                         QVariantMap row = entry.is_object() ? store_values::from_json(entry).toMap() : QVariantMap();
                         row.insert(QStringLiteral("name"), QString::fromStdString(name));
                         partners.append(row);
                     }
                     // An empty answer leaves the stored partners as they are, though the caller
                     // is still shown the empty list.
                     if (!partners.isEmpty() && host_.store_partners)
                         host_.store_partners(partners);
                     if (request.caller() && show_partners)
                         show_partners(partners);
                     emit request.dismiss_requested();
                     return true;
                 });
}

void ServerApi::send_delete_backup(const nlohmann::ordered_json &body)
{
    // There is no caller to call back, and success sets no text of its own; the end of the request
    // is told by the finished signal.
    send_request(QStringLiteral("backups/delete"), "DELETE", body, nullptr,
                 [](ServerRequest &, const Decoded &) { return true; });
}
