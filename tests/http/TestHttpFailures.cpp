#include "HttpClient.h"
#include "HttpErrorMapping.h"

#include <QSslKey>
#include <QSslServer>

using namespace teskal::test;

namespace {

using Kind = HttpError::Kind;
const QString offlineText = u"You’re offline. Check your connection and try again."_qs;

/// A throw-away pair for 127.0.0.1 that nobody has signed but itself; valid until 2126.
const char* const certificatePem = R"(-----BEGIN CERTIFICATE-----
MIIBkDCCATagAwIBAgIUSJ/r6EvWTDS7Q5l+9cqGGT+GvncwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTEyMjIyMDA0NFoYDzIxMjYxMDI5
MjIwMDQ0WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAATYnnkc6w9hsy8XCre/wc6gh48yN9+Sf19q7ziPdR6TX8UTCwATg8j6
fdovmW9ID3XsKuF8IDFivBzNYBy/ESZmo2QwYjAdBgNVHQ4EFgQUaFYRBUI262if
cmdMBGp/EBEdnREwHwYDVR0jBBgwFoAUaFYRBUI262ifcmdMBGp/EBEdnREwDwYD
VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0gAMEUC
IC+OXPW4F588IyCt9PPwrjZfDO+AHR/vKaTvFJcwO58gAiEAqimybYB/ghnl1wPB
bzgqx1QZu4k3nLsTbnbDQsTLeDg=
-----END CERTIFICATE-----
)";
const char* const keyPem = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgTPsfWnu/oBLoA/wK
0mx1/eoFnMrs6Ol+RYevLZh9up2hRANCAATYnnkc6w9hsy8XCre/wc6gh48yN9+S
f19q7ziPdR6TX8UTCwATg8j6fdovmW9ID3XsKuF8IDFivBzNYBy/ESZm
-----END PRIVATE KEY-----
)";

QSslConfiguration selfSigned() {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(certificatePem));
    configuration.setPrivateKey(QSslKey(keyPem, QSsl::Ec));
    return configuration;
}

template<typename Call>
bool proceedUntil(RawHttpServer& server, const Call& isThrough) {
    return waitUntil([&] {
        server.proceed();
        return isThrough.isDone();
    });
}

} // namespace

/// Everything that ends a request without a usable reply.
class TestHttpFailures final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bytesBeforeAFailureAreDelivered_data() {
        columns<QByteArray, RawReply>("method", "reply");
        const auto row = [](const char* name, const RawReply& reply) {
            for (const char* method : {"GET", "POST"})
                QTest::addRow("%s, %s", method, name) << QByteArray(method) << reply;
        };
        const QByteArray length("Content-Length: 100\r\n");
        const QByteArray chunked("Transfer-Encoding: chunked\r\n");
        row("length cut short", RawReply::head(200, length).send("begun").close());
        row("length cut later", RawReply::head(200, length).send("begun").pause().close());
        row("length cut by reset", RawReply::head(200, length).send("begun").pause().reset());
        row("chunks cut short", RawReply::head(200, chunked).chunk("begun").close());
        row("chunks cut later", RawReply::head(200, chunked).chunk("begun").pause().close());
        row("chunks cut by reset", RawReply::head(200, chunked).chunk("begun").pause().reset());
        row("cut inside a chunk", RawReply::head(200, chunked).send("9\r\nbegun").close());
        row("error status cut short", RawReply::head(500, length).send("begun").close());
    }
    void bytesBeforeAFailureAreDelivered() {
        FETCH(QByteArray, method, RawReply, reply);
        RawHttpServer server(reply);
        HttpClient client;
        const auto stream = client.open(HttpRequest(method, server.url())).result();
        auto reading = HttpClient::readToEnd(*stream);
        QVERIFY(proceedUntil(server, reading));
        const StreamOutcome outcome = reading.result();
        QCOMPARE(outcome.error.value().kind(), Kind::ConnectionLost);
        QCOMPARE(outcome.bytes, "begun");
        QCOMPARE(server.requests().size(), 1);

        // The whole body fails as the stream does.
        server.enqueue(reply);
        auto fetching = client.fetch(HttpRequest(method, server.url()));
        QVERIFY(proceedUntil(server, fetching));
        const HttpError error = errorOf(fetching);
        QCOMPARE(error.kind(), Kind::ConnectionLost);
        QCOMPARE(error.text(), offlineText);
        QVERIFY(!error.detail().contains(u"127.0.0.1"));
    }

    void replyThatIsNoHttpFails_data() {
        rows<QByteArray>("reply", {{"text", "hello there, this is not HTTP\r\n\r\n"},
                                   {"other protocol", "SSH-2.0-OpenSSH_9.2\r\n"},
                                   {"no status number", "HTTP/1.1 abc OK\r\nContent-Length: 0\r\n\r\n"},
                                   {"binary", QByteArray("\x00\x01\x02\xff\r\n\r\n", 8)}});
    }
    void replyThatIsNoHttpFails() {
        QFETCH(const QByteArray, reply);
        RawHttpServer server(RawReply().send(reply).close());
        HttpClient client;
        const HttpError error = errorOf(client.fetch(post(server.url(), "x")));
        QCOMPARE(error.kind(), Kind::ConnectionLost); // the network library tells no more
        QCOMPARE(server.requests().size(), 1);
    }

    void nothingIsSentTwice_data() {
        columns<QByteArray, bool, RawReply>("method", "onUsedConnection", "reply");
        const std::pair<const char*, RawReply> ends[] = {
            {"closed", RawReply().close()},
            {"reset", RawReply().reset()},
            {"status line cut", RawReply().send("HTTP/1.1 20").close()}};
        for (const char* method : {"POST", "PUT", "DELETE", "GET"})
            for (const bool used : {false, true})
                for (const auto& [name, reply] : ends)
                    QTest::addRow("%s, %s connection, %s", method, used ? "used" : "new", name)
                        << QByteArray(method) << used << reply;
    }
    void nothingIsSentTwice() {
        FETCH(QByteArray, method, bool, onUsedConnection, RawReply, reply);
        RawHttpServer server;
        HttpClient client;
        if (onUsedConnection) {
            server.enqueue(RawReply::complete(200, "warm"));
            client.fetch(get(server.url())).result();
        }
        const auto before = server.requests().size();
        server.setHandler([&](const RawRequest&) { return reply; });
        HttpRequest request(method, server.url());
        if (method == "POST" || method == "PUT")
            request.body = QByteArrayLiteral("grant_type=refresh_token");
        const HttpError error = errorOf(client.fetch(request));
        QCOMPARE(error.kind(), Kind::ConnectionLost);
        QCOMPARE(error.text(), offlineText);
        QCOMPARE(server.requests().size() - before, 1);
    }

    void refusedConnection() {
        QUrl url;
        {
            const RawHttpServer server;
            url = server.url();
        }
        HttpClient client;
        const HttpError error = errorOf(client.fetch(get(url)));
        QCOMPARE(error.kind(), Kind::Refused);
        QCOMPARE(error.text(), u"Teskal can’t be reached right now. Try again in a moment."_qs);
    }

    void unknownHost() {
        HttpClient client;
        // RFC 6761: names under .invalid never resolve.
        const HttpError error = errorOf(client.fetch(get(QUrl(u"http://teskal.invalid/"_qs))));
        QVERIFY(error.kind() == Kind::HostNotFound || error.kind() == Kind::Offline);
        QVERIFY(!error.text().contains(u"invalid"));
    }

    void untrustedCertificateIsRefused() {
        QSslServer server;
        server.setSslConfiguration(selfSigned());
        QVERIFY(server.listen(QHostAddress::LocalHost));
        bool clientSpoke = false;
        connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [&] {
            QTcpSocket* socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, &server, [&] { clientSpoke = true; });
        });
        HttpClient client;
        HttpRequest request = post(QUrl(u"https://127.0.0.1:%1/"_qs.arg(server.serverPort())), "secret");
        const HttpError error = errorOf(client.fetch(request));
        QCOMPARE(error.kind(), Kind::Certificate);
        QCOMPARE(error.text(), HttpError::textFor(Kind::Certificate));
        QVERIFY(!clientSpoke);
    }

    void tooLargeBodyIsGivenUp_data() {
        const auto row = columns<RawReply, bool>("reply", "fits");
        const QByteArray chunked("Transfer-Encoding: chunked\r\n");
        row("announced", RawReply::head(200, "Content-Length: 1001\r\n"), false);
        row("not announced", RawReply::head(200, chunked).chunk(QByteArray(1001, 'x')), false);
        row("just fits", RawReply::complete(200, QByteArray(1000, 'x')), true);
    }
    void tooLargeBodyIsGivenUp() {
        FETCH(RawReply, reply, bool, fits);
        RawHttpServer server(reply);
        HttpClient client;
        HttpRequest request = get(server.url());
        request.maxBodySize = 1000;
        const auto error = client.fetch(request).error<HttpError>();
        QCOMPARE(!error, fits);
        if (error) {
            QCOMPARE(error->kind(), Kind::TooLarge);
            QVERIFY(waitUntil([&] { return server.openConnections() == 0; }));
        }
    }
};

QTEST_GUILESS_MAIN(TestHttpFailures)
#include "TestHttpFailures.moc"
