/*
 * Answers HTTPS requests with what the test's responder returns and keeps each complete request in
 * received. start() has openssl write the certificates, loads them into the server and opens a
 * port, so base_url() is of use only after it succeeds. From then on the event loop drives the
 * work: accept() ties each connection to read(), which gathers bytes until a request is whole,
 * asks the responder, writes the answer, and closes the connection or hands it to stream_tail(). A
 * caller that blocks this thread without running its event loop therefore gets no answer.
 */
#pragma once
// A stand-in for the web service: HTTPS on 127.0.0.1 in the test process, with a certificate
// authority and a server certificate made at test time by openssl. Only the test's own process
// trusts the authority (its default TLS configuration), and only while the stub lives.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>

#include <QTimer>

#include <functional>
#include <optional>

class HttpsStub
{
public:
    struct Received
    {
        QByteArray method, path, body;
        QList<QPair<QByteArray, QByteArray>> headers;  // in the order sent, names as sent
        // Returns the first match, and an empty array for an absent header as well as for an empty
        // one; has_header() tells the two apart.
        QByteArray header(const QByteArray &name) const
        {
            for (const auto &[key, value] : headers)
                if (key.compare(name, Qt::CaseInsensitive) == 0)
                    return value;
            return {};
        }
        bool has_header(const QByteArray &name) const
        {
            for (const auto &entry : headers)
                if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
                    return true;
            return false;
        }
    };
    struct Answer
    {
        Answer(int status_code = 200, QByteArray body_text = "{}", QByteArray type = "application/json")
            : status(status_code), body(std::move(body_text)), content_type(std::move(type))
        {
        }
        static Answer never()
        {
            Answer answer;
            answer.silent = true;
            return answer;
        }
        // `body`, then `tail` again and again; `tail_total` bytes of it in all, or -1 for ever.
        static Answer streamed(QByteArray start, QByteArray tail, qint64 tail_total, int drip_ms = 0)
        {
            Answer answer(200, std::move(start));
            answer.tail = std::move(tail);
            answer.tail_total = tail_total;
            answer.drip_ms = drip_ms;
            return answer;
        }
        int status = 200;
        QByteArray body = "{}";
        QByteArray content_type = "application/json";
        QList<QPair<QByteArray, QByteArray>> headers;
        bool silent = false;  // reads the request and never answers
        QByteArray tail;
        qint64 tail_total = 0;
        int drip_ms = 0;  // one piece of the tail per interval; 0: as fast as the client reads
        // Content-Length as announced; by default the true length, and none for an endless answer,
        // which then ends only when the connection closes.
        std::optional<qint64> declared_length;
    };
    using Responder = std::function<Answer(const Received &)>;

    // Makes the authority and a certificate for 127.0.0.1; `trusted` false leaves the authority
    // out of the trust store (an untrusted server).
    bool start(bool trusted = true)
    {
        if (!dir_.isValid() || !make_certificates())
            return false;
        const auto server_cert = QSslCertificate::fromPath(dir_.filePath("server.pem"));
        QFile key_file(dir_.filePath("server.key"));
        if (server_cert.isEmpty() || !key_file.open(QIODevice::ReadOnly))
            return false;
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(server_cert.first());
        config.setPrivateKey(QSslKey(key_file.readAll(), QSsl::Rsa));
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        server_.setSslConfiguration(config);
        // QSslServer queues a connection only after its TLS handshake, and this signal follows the
        // queueing, so accept() gets sockets that are already encrypted.
        QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, [this] { accept(); });
        if (!server_.listen(QHostAddress::LocalHost))
            return false;
        // Saved whether or not the authority is trusted, because the destructor puts it back in
        // either case; the default is shared by the whole process.
        saved_default_ = QSslConfiguration::defaultConfiguration();
        if (trusted) {
            QSslConfiguration client = saved_default_;
            client.addCaCertificates(QSslCertificate::fromPath(dir_.filePath("ca.pem")));
            QSslConfiguration::setDefaultConfiguration(client);
        }
        return true;
    }
    ~HttpsStub()
    {
        server_.close();
        QSslConfiguration::setDefaultConfiguration(saved_default_);
    }

    QString base_url() const { return QStringLiteral("https://127.0.0.1:%1").arg(server_.serverPort()); }
    // The authority's certificate, for a client in another process to trust.
    QString authority_path() const { return dir_.filePath(QStringLiteral("ca.pem")); }
    void respond(Responder responder) { responder_ = std::move(responder); }
    QList<Received> received;

private:
    // Blocks for up to 30 seconds and gives false if openssl cannot be started, takes longer or
    // exits with an error. File names in the arguments are relative to dir_.
    bool run(const QStringList &arguments)
    {
        QProcess openssl;
        openssl.setWorkingDirectory(dir_.path());
        openssl.start(QStringLiteral("openssl"), arguments);
        return openssl.waitForFinished(30000) && openssl.exitCode() == 0;
    }
    bool make_certificates()
    {
        QFile ext(dir_.filePath("ext.cnf"));
        if (!ext.open(QIODevice::WriteOnly))
            return false;
        // Names the address as an IP entry, the form in which TLS clients look for a host given as
        // a number. The close() below writes it out before openssl reads the file.
        ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
        ext.close();
        // The steps build on each other: the authority, the server's request, then the authority's
        // signature on it; && stops at the first failure. -nodes leaves the keys without a
        // passphrase, so start() can load server.key directly.
        return run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
                    "-subj", "/CN=Zeltamar test authority"})
               && run({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr", "-subj",
                       "/CN=127.0.0.1"})
               && run({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
                       "server.pem", "-days", "2", "-extfile", "ext.cnf"});
    }
    void accept()
    {
        while (QTcpSocket *socket = server_.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }
    void read(QTcpSocket *socket)
    {
        // One call may bring only part of a request, so the bytes are kept per socket until the
        // rest arrives. The remove() below ends this reference, which is why the body is copied
        // out first.
        QByteArray &buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Received request;
        // Splitting at the line feed leaves a carriage return on each line, which trimmed() takes
        // off. "GET /a?b=1 HTTP/1.1" gives the method GET and the path /a?b=1, query included.
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon), value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("content-length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
        }
        // With the blank line found at 100 and a Content-Length of 20, the request is whole at 124
        // bytes; until then each readyRead parses it again. Without that header the length is 0.
        if (buffer.size() < end + 4 + length)
            return;
        request.body = buffer.mid(end + 4, length);
        buffers_.remove(socket);
        received.append(request);
        const Answer answer = responder_ ? responder_(request) : Answer{};
        if (answer.silent)
            return;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + " Answer\r\n";
        out += "Content-Type: " + answer.content_type + "\r\n";
        for (const auto &[name, value] : answer.headers)
            out += name + ": " + value + "\r\n";
        const bool endless = !answer.tail.isEmpty() && answer.tail_total < 0;
        // A 2-byte body with 25 bytes of tail makes 27. A declared length replaces this sum as
        // given, even where it differs from the bytes sent.
        const qint64 answer_length = answer.body.size() + (answer.tail.isEmpty() ? 0 : answer.tail_total);
        if (answer.declared_length || !endless)
            out += "Content-Length: " + QByteArray::number(answer.declared_length.value_or(answer_length)) + "\r\n";
        out += "Connection: close\r\n\r\n";
        out += answer.body;
        socket->write(out);
        if (answer.tail.isEmpty() || answer.tail_total == 0)
            socket->disconnectFromHost();
        else
            stream_tail(qobject_cast<QSslSocket *>(socket), answer);
    }
    // Writes the tail piece by piece while the client takes it; stops when the client goes.
    static void stream_tail(QSslSocket *socket, const Answer &answer)
    {
        // Shared because write_more is copied into the connections below and outlives this call;
        // the copies have to count down the same number.
        auto left = std::make_shared<qint64>(answer.tail_total);
        const QByteArray piece = answer.tail;
        auto write_more = [socket, left, piece](int pieces) {
            for (int i = 0; i < pieces && *left != 0; ++i) {
                // With a 10-byte piece, 25 bytes go out as 10, 10 and 5. A negative count stays as
                // it is, so that tail goes on until the client leaves.
                const qint64 size = *left < 0 ? piece.size() : std::min<qint64>(*left, piece.size());
                socket->write(piece.constData(), size);
                if (*left > 0)
                    *left -= size;
            }
            if (*left == 0)
                socket->disconnectFromHost();
        };
        if (answer.drip_ms > 0) {
            // A child of the socket, so the timer ends when the socket is deleted.
            auto *timer = new QTimer(socket);
            QObject::connect(timer, &QTimer::timeout, socket, [write_more] { write_more(1); });
            timer->start(answer.drip_ms);
            return;
        }
        // Keep a little queued, so the client's reading speed sets the pace.
        QObject::connect(socket, &QSslSocket::encryptedBytesWritten, socket, [socket, write_more, piece] {
            // Adds up the plain bytes still to be encrypted and the encrypted ones still to be
            // sent; with 1000-byte pieces, four more follow once fewer than 4000 are queued.
            if (socket->bytesToWrite() + socket->encryptedBytesToWrite() < 4 * piece.size())
                write_more(4);
        });
        write_more(4);
    }

    // Deletes the directory when destroyed, so authority_path() names a file only while this
    // object lives.
    QTemporaryDir dir_;
    QSslServer server_;
    Responder responder_;
    QHash<QTcpSocket *, QByteArray> buffers_;
    QSslConfiguration saved_default_;
};
