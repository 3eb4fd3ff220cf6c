#include "HttpClient.h"

#include <QSslKey>
#include <QSslServer>
#include <QTest>

using namespace teskal::test;

namespace {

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

} // namespace

class TestHttpTls final : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
        const auto error = client.fetch(request).error<HttpError>();
        QVERIFY(error);
        QCOMPARE(error->kind(), HttpError::Kind::Certificate);
        QCOMPARE(error->text(), HttpError::textFor(HttpError::Kind::Certificate));
        QVERIFY(!clientSpoke);
    }
};

QTEST_GUILESS_MAIN(TestHttpTls)
#include "TestHttpTls.moc"
