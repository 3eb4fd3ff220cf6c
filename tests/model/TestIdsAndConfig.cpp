#include "Columns.h"
#include "Config.h"
#include "IDs.h"

#include <QHash>
#include <QSet>
#include <QTest>

using namespace teskal;
using namespace teskal::test;

class TestIdsAndConfig : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void identifiersAreUniform() {
        constexpr int count = 5'000;
        QHash<QChar, int> seen;
        QSet<QString> ids;
        for (int i = 0; i < count; ++i) {
            const QString id = IDs::make();
            QCOMPARE(id.size(), 12);
            ids.insert(id);
            for (const QChar c : id)
                ++seen[c];
        }
        QCOMPARE(ids.size(), count);
        const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
        constexpr double expected = count * 12 / 36.0;
        double chiSquare = 0;
        int total = 0;
        for (const QChar c : alphabet) {
            const int found = seen.value(c);
            total += found;
            chiSquare += (found - expected) * (found - expected) / expected;
        }
        QCOMPARE(total, count * 12); // nothing outside of the alphabet
        // 35 degrees of freedom: above 100 once in ten million runs. Without rejecting bytes it would be 180.
        QVERIFY2(chiSquare < 100, qPrintable(QString::number(chiSquare)));
    }

    void isSyncable_data() {
        const auto row = columns<QString, bool>("id", "syncable");
        row("none", "", false);
        row("3", QStringLiteral("abc"), false);
        row("4", QStringLiteral("abcd"), true);
        row("64", QString(64, QLatin1Char('z')), true);
        row("65", QString(65, QLatin1Char('z')), false);
        row("all kinds", QStringLiteral("aZ09-_"), true);
        row("é", QStringLiteral("abcé"), false);
        row("space", QStringLiteral("ab cd"), false);
        row("dots", QStringLiteral("a/../b"), false);
        row("percent", QStringLiteral("ab%2e"), false);
        row("other digits", QStringLiteral("abc٣"), false);
        row("full width", QStringLiteral("abcａ"), false);
        row("zero byte", QStringLiteral("abcd") + QChar(0), false);
        row("around the ranges", QStringLiteral("@[`{/:"), false);
        row("made", IDs::make(), true);
    }
    void isSyncable() {
        QFETCH(const QString, id);
        QFETCH(const bool, syncable);
        QCOMPARE(IDs::isSyncable(id), syncable);
    }

    void builtInEndpoints() {
        const Config config = Config::builtIn();
        for (const QUrl& url : {config.baseURL, config.issuer, config.authorizeURL}) {
            QVERIFY(url.isValid());
            QCOMPARE(url.scheme(), QStringLiteral("https"));
        }
        QCOMPARE(config.baseURL.path(), QString());
        QCOMPARE(config.issuer.path(), QStringLiteral("/functions/v1/oauth"));
        QCOMPARE(config.authorizeURL.path(), QStringLiteral("/oauth/authorize"));
        QVERIFY(config.storageSuffix.isEmpty());
        QCOMPARE(Config::attachmentTypes().size(), 5);
    }

    void localService_data() {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("baseURL"); // null: refused
        const auto row = [](const QString& origin, const QString& baseURL = {}) {
            QTest::newRow(qPrintable(origin)) << origin << baseURL;
        };
        row(QStringLiteral("http://127.0.0.1:8080"), QStringLiteral("http://127.0.0.1:8080"));
        row(QStringLiteral("http://127.0.0.1:8080/"), QStringLiteral("http://127.0.0.1:8080"));
        row(QStringLiteral("http://localhost:1"), QStringLiteral("http://localhost:1"));
        row(QStringLiteral("http://[::1]:65535"), QStringLiteral("http://[::1]:65535"));
        row(QStringLiteral("HTTP://LocalHost"), QStringLiteral("http://localhost"));
        row(QStringLiteral("http://@127.0.0.1"), QStringLiteral("http://127.0.0.1"));
        for (const char* hostile : {"https://127.0.0.1:8080",
                                    "ftp://127.0.0.1",
                                    "file:///etc",
                                    "127.0.0.1:8080",
                                    "//127.0.0.1",
                                    "http://",
                                    "http://:8080",
                                    "http://example.org",
                                    "http://0.0.0.0",
                                    "http://10.0.0.1",
                                    "http://127.0.0.1.example.org",
                                    "http://localhost.example.org",
                                    "http://localhost.",
                                    "http://127.0.0.1@example.org",
                                    "http://user:secret@127.0.0.1",
                                    "http://user@localhost",
                                    "http://127.0.0.1:80@example.org",
                                    "http://127.0.0.1\\@example.org",
                                    "http://example.org#@127.0.0.1",
                                    "http://example.org/127.0.0.1",
                                    "http://example.org?127.0.0.1",
                                    "http://127.0.0.1/api",
                                    "http://127.0.0.1//",
                                    "http://127.0.0.1?x",
                                    "http://127.0.0.1#x",
                                    "http://127.0.0.1:0",
                                    "http://127.0.0.1:65536",
                                    "http://127.0.0.1:-1",
                                    "http://127.0.0.1:80x",
                                    "http://[::2]",
                                    "http://[::ffff:8.8.8.8]",
                                    "http://[::1",
                                    "http://127.0.0.1%00.example.org",
                                    "http://127.0.0.1 .example.org",
                                    "http://127.0.0.1\n",
                                    "javascript://127.0.0.1",
                                    ""})
            row(QString::fromLatin1(hostile));
    }
    void localService() {
        QFETCH(const QString, origin);
        QFETCH(const QString, baseURL);
        const std::optional<Config> config = Config::forLocalService(origin);
        QCOMPARE(config.has_value(), !baseURL.isNull());
        if (!config)
            return;
        QCOMPARE(config->baseURL.toString(), baseURL);
        QCOMPARE(config->issuer.toString(), baseURL + QStringLiteral("/functions/v1/oauth"));
        QCOMPARE(config->authorizeURL.toString(), baseURL + QStringLiteral("/oauth/authorize"));
        QVERIFY(!config->storageSuffix.isEmpty());
        QVERIFY(!config->storageSuffix.contains(QLatin1Char('/')) &&
                !config->storageSuffix.contains(QLatin1Char(':')));
    }

    void localServicesAreKeptApart() {
        QSet<QString> suffixes{Config::builtIn().storageSuffix};
        for (const QString& origin :
             {QStringLiteral("http://127.0.0.1:1"), QStringLiteral("http://127.0.0.1:2"),
              QStringLiteral("http://localhost:1"), QStringLiteral("http://[::1]:1")})
            suffixes.insert(Config::forLocalService(origin)->storageSuffix);
        QCOMPARE(suffixes.size(), 5);
    }
};

QTEST_GUILESS_MAIN(TestIdsAndConfig)
#include "TestIdsAndConfig.moc"
