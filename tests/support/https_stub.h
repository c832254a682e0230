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

#include <functional>

class HttpsStub
{
public:
    struct Received
    {
        QByteArray method, path, body;
        QList<QPair<QByteArray, QByteArray>> headers;  // in the order sent, names as sent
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
            : status(status_code), body(std::move(body_text)), content_type(std::move(type)) {}
        static Answer never()
        {
            Answer answer;
            answer.silent = true;
            return answer;
        }
        int status = 200;
        QByteArray body = "{}";
        QByteArray content_type = "application/json";
        QList<QPair<QByteArray, QByteArray>> headers;
        bool silent = false;  // reads the request and never answers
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
        QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, [this] { accept(); });
        if (!server_.listen(QHostAddress::LocalHost))
            return false;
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
    void respond(Responder responder) { responder_ = std::move(responder); }
    QList<Received> received;

private:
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
        ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
        ext.close();
        return run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
                    "-days", "2", "-subj", "/CN=Zeltamar test authority"})
               && run({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
                       "-subj", "/CN=127.0.0.1"})
               && run({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                       "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "ext.cnf"});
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
        QByteArray &buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Received request;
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
        out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
        out += answer.body;
        socket->write(out);
        socket->disconnectFromHost();
    }

    QTemporaryDir dir_;
    QSslServer server_;
    Responder responder_;
    QHash<QTcpSocket *, QByteArray> buffers_;
    QSslConfiguration saved_default_;
};
