// Credential encoding: values survive a round trip, encode differently each time, never contain a
// quote, and anything tampered with, malformed, or encoded under another key fails to decode. The
// key file is made on first use with mode 0600, then reused; a key file of the wrong size is a
// failure and is left alone.

#include "TestHome.h"

#include <Base/Encrypt.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <thread>

namespace
{

// A file that can't be opened and an empty one both come back as an empty array, so a test that
// relies on having read a real key compares the size with 32 first.
QByteArray ReadFile(const QString& strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An existing file is truncated in place rather than replaced, so it keeps its permission bits. A
// short write counts as failure.
bool WriteFile(const QString& strPath, const QByteArray& data)
{
    QFile file(strPath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// On failure the result is a marker containing '<', which is outside the Base64 alphabet, so it
// can't pass for an encoded value. No QtTest macro is used here, which lets worker threads call it
// as well.
std::string Encode(const std::string& strPlain)
{
    std::string strEncoded;
    return Base::Encrypt::Base64AndAESEncode(strEncoded, strPlain) ? strEncoded : std::string("<failed>");
}

} // namespace

// Each test makes its own CTestHome before it first touches Base::Encrypt, so the key it works
// with is the credential.key of that home and no test depends on another's key. Slots ending in
// _data fill the table for the slot of the same name, which then runs once per row.
class tst_Encrypt : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and every data row. A variable inherited from the caller's
    // environment would otherwise redirect the key away from the test's home.
    void init() { qunsetenv("NOLVEK_KEY_FILE"); }
    // Runs even when a failed check returns early from a test, so the variable set in
    // otherKeyFailsToDecode can't leak past it.
    void cleanup() { qunsetenv("NOLVEK_KEY_FILE"); }

    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("user code") << QByteArray("1234");
        QTest::newRow("quotes and separators") << QByteArray("a'b\"c;--,\\");
        QTest::newRow("utf-8") << QByteArray("Pässwörd ✓");
        // The explicit length is needed: without it the array would end at the nul and hold only
        // "ab".
        QTest::newRow("embedded nul") << QByteArray("ab\0cd", 5);
        QTest::newRow("long") << QByteArray(100000, 'x');
    }
    void roundTrip()
    {
        QFETCH(QByteArray, plain);
        CTestHome home;
        // Built from pointer and size, not from a C string, so the row with the embedded nul keeps
        // all its 5 bytes.
        const std::string strPlain(plain.constData(), size_t(plain.size()));
        std::string strFirst;
        std::string strSecond;
        QVERIFY(Base::Encrypt::Base64AndAESEncode(strFirst, strPlain));
        QVERIFY(Base::Encrypt::Base64AndAESEncode(strSecond, strPlain));
        QVERIFY(strFirst != strSecond); // fresh nonce each time
        for (const std::string& strEncoded : {strFirst, strSecond})
        {
            QVERIFY(strEncoded.find('\'') == std::string::npos);
            QVERIFY(strEncoded.find('"') == std::string::npos);
            // Starts out non-empty so that decoding has to replace the old content; for the empty
            // row, text left over would show up in the comparison.
            std::string strDecoded = "previous";
            QVERIFY(Base::Encrypt::AESBase64Decode(strDecoded, strEncoded));
            QCOMPARE(strDecoded, strPlain);
        }
    }

    void tamperedTextFailsToDecode()
    {
        CTestHome home;
        const std::string strEncoded = Encode("secret code");
        const QByteArray blob = QByteArray::fromBase64(QByteArray::fromStdString(strEncoded));
        // The cipher text is as long as the plain text, 11 bytes for "secret code", which makes 40
        // bytes in all.
        QCOMPARE(blob.size(), 1 + 12 + 11 + 16);
        // Every byte counts: version, nonce, cipher text and tag.
        for (int i = 0; i < blob.size(); ++i)
        {
            QByteArray changed = blob;
            // Flipping the lowest bit always yields a different byte while the length stays the
            // same, so a length check alone can't explain the failure.
            changed[i] = char(changed[i] ^ 0x01);
            std::string strPlain = "untouched";
            QVERIFY2(!Base::Encrypt::AESBase64Decode(strPlain, changed.toBase64().toStdString()),
                     qPrintable(QString("byte %1").arg(i)));
            QCOMPARE(strPlain, std::string("untouched"));
        }
        // One byte less (39) and one byte more (41) are encoded to Base64 again, so the text
        // itself is well formed and only the content is wrong.
        std::string strPlain;
        QVERIFY(
            !Base::Encrypt::AESBase64Decode(strPlain, blob.left(blob.size() - 1).toBase64().toStdString()));
        QVERIFY(!Base::Encrypt::AESBase64Decode(strPlain, (blob + 'x').toBase64().toStdString()));
    }

    void malformedTextFailsToDecode_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        // These four characters are valid Base64 but stand for just 3 bytes, fewer than the 29
        // that version, nonce and tag take up.
        QTest::newRow("plain text from an older version") << QByteArray("1234");
        QTest::newRow("not base64") << QByteArray("!!!!????");
        QTest::newRow("length not a multiple of four") << QByteArray("QUJDRA");
        // 24 characters with two of padding give 16 bytes, again below 29.
        QTest::newRow("too short to hold nonce and tag") << QByteArray("AQIDBAUGBwgJCgsMDQ4PEA==");
        // Eight characters are a multiple of four, so the length is fine and only the position of
        // the padding is wrong.
        QTest::newRow("padding in the middle") << QByteArray("QQ==QUJD");
        // A lenient decoder that skips line breaks would see eight good characters here.
        QTest::newRow("line break") << QByteArray("QUJD\nQUJD");
        // 29 bytes is the length of an encoded empty value, so the length gives no reason to
        // refuse this row.
        QTest::newRow("wrong version") << QByteArray(1 + 12 + 16, '\x02').toBase64();
    }
    void malformedTextFailsToDecode()
    {
        QFETCH(QByteArray, text);
        CTestHome home;
        std::string strPlain = "untouched";
        QVERIFY(!Base::Encrypt::AESBase64Decode(strPlain, text.toStdString()));
        QCOMPARE(strPlain, std::string("untouched"));
    }

    void otherKeyFailsToDecode()
    {
        CTestHome home;
        const std::string strEncoded = Encode("secret");
        const QString strKeyFile = home.FilePath("credential.key");
        QByteArray otherKey = ReadFile(strKeyFile);
        QCOMPARE(otherKey.size(), 32);
        // One flipped bit is enough for a different key, and the file still has a valid size, so
        // the failure below comes from the key's content.
        otherKey[0] = char(otherKey[0] ^ 0x80);
        QVERIFY(WriteFile(strKeyFile, otherKey)); // rewritten in place, same size
        std::string strPlain;
        QVERIFY(!Base::Encrypt::AESBase64Decode(strPlain, strEncoded));

        // A key named by the environment takes over from the data folder's. Decoding never makes
        // the missing key: values encoded under a lost key must not meet a fresh one.
        qputenv("NOLVEK_KEY_FILE", home.FilePath("elsewhere.key").toUtf8());
        QVERIFY(!Base::Encrypt::AESBase64Decode(strPlain, strEncoded));
        QVERIFY(!QFile::exists(home.FilePath("elsewhere.key")));
        // The path follows the environment at the time of the call; it is not fixed at first use.
        QCOMPARE(Base::Encrypt::KeyFilePath(), home.FilePath("elsewhere.key").toStdString());
        // Encoding, unlike the decoding just tried, creates the missing key, so from here on
        // elsewhere.key exists and the round trip works.
        const std::string strUnderOther = Encode("secret");
        QVERIFY(Base::Encrypt::AESBase64Decode(strPlain, strUnderOther));
        QCOMPARE(strPlain, std::string("secret"));
    }

    void keyFileIsMadePrivateAndReused()
    {
        CTestHome home;
        const QString strKeyFile = home.FilePath("credential.key");
        QCOMPARE(Base::Encrypt::KeyFilePath(), strKeyFile.toStdString());
        // Asking for the path must not create the file.
        QVERIFY(!QFile::exists(strKeyFile));

        const std::string strEncoded = Encode("1234");
        struct stat info;
        QCOMPARE(::stat(strKeyFile.toLocal8Bit().constData(), &info), 0);
        // The mask drops the file type bits but keeps setuid, setgid and sticky, so the mode must
        // be exactly 0600.
        QCOMPARE(int(info.st_mode & 07777), 0600);
        const QByteArray key = ReadFile(strKeyFile);
        QCOMPARE(key.size(), 32);

        // The result is ignored; the call only gives a second encoding the chance to replace the
        // key.
        Encode("5678");
        QCOMPARE(ReadFile(strKeyFile), key);
        // Only the leftovers of creation would show up here.
        QCOMPARE(QDir(home.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{"credential.key"});
    }

    void keyOfWrongSizeIsAFailure_data()
    {
        QTest::addColumn<QByteArray>("key");
        // A file of zero bytes counts as a wrong key, not as a missing one, so encoding must not
        // fill it in.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("16 bytes") << QByteArray(16, 'k');
        QTest::newRow("33 bytes") << QByteArray(33, 'k');
    }
    void keyOfWrongSizeIsAFailure()
    {
        QFETCH(QByteArray, key);
        CTestHome home;
        const QString strKeyFile = home.FilePath("credential.key");
        QVERIFY(WriteFile(strKeyFile, key));
        std::string strEncoded = "untouched";
        QVERIFY(!Base::Encrypt::Base64AndAESEncode(strEncoded, "1234"));
        QCOMPARE(strEncoded, std::string("untouched"));
        QCOMPARE(ReadFile(strKeyFile), key);
    }

    // A value moves between installations by decoding under one key file and encoding under the
    // other; the default functions keep using the current key throughout.
    void namedKeyFiles()
    {
        CTestHome home;
        const std::string strOlderKey = home.FilePath("older.key").toStdString();
        std::string strEncoded;
        QVERIFY(Base::Encrypt::Base64AndAESEncode(strEncoded, "4321", strOlderKey));
        QVERIFY(QFile::exists(QString::fromStdString(strOlderKey)));
        std::string strPlain;
        QVERIFY(!Base::Encrypt::AESBase64Decode(strPlain, strEncoded)); // the current key is another
        QVERIFY(Base::Encrypt::AESBase64Decode(strPlain, strEncoded, strOlderKey));
        QCOMPARE(strPlain, std::string("4321"));
        // First encoding under the default key, so credential.key is created here. Both key files
        // now exist, and the failure that follows is due to the keys differing, not to one being
        // absent.
        const std::string strCurrent = Encode(strPlain);
        QVERIFY(!Base::Encrypt::AESBase64Decode(strPlain, strCurrent, strOlderKey));
        QVERIFY(Base::Encrypt::AESBase64Decode(strPlain, strCurrent));

        const std::string strMissing = home.FilePath("missing.key").toStdString();
        QVERIFY(!Base::Encrypt::AESBase64Decode(strPlain, strEncoded, strMissing));
        QVERIFY(!QFile::exists(QString::fromStdString(strMissing)));
    }

    void checkKeyFile_data()
    {
        // What stands at the key path: "key" (32 bytes), "short", "long", "empty", "directory",
        // "none"; and its mode.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("mode");
        // Stored as int, so the comparison needs no Qt registration of the enum.
        QTest::addColumn<int>("state");
        // A fragment the message must contain; an empty string means there must be no message at
        // all.
        QTest::addColumn<QString>("problem");

        using S = Base::Encrypt::EKeyFileState;
        QTest::newRow("private key") << "key" << 0600 << int(S::kUsable) << QString();
        // Only access for group and others makes a key too open; the owner's missing write
        // permission does no harm.
        QTest::newRow("read-only private key") << "key" << 0400 << int(S::kUsable) << QString();
        QTest::newRow("missing") << "none" << 0 << int(S::kMissing) << "is missing";
        QTest::newRow("directory") << "directory" << 0700 << int(S::kNotARegularFile)
                                   << "is not a regular file";
        QTest::newRow("16 bytes") << "short" << 0600 << int(S::kWrongSize)
                                  << "holds 16 bytes instead of the 32";
        QTest::newRow("33 bytes") << "long" << 0600 << int(S::kWrongSize)
                                  << "holds 33 bytes instead of the 32";
        QTest::newRow("empty") << "empty" << 0600 << int(S::kWrongSize) << "holds 0 bytes";
        // The fragment stops at the opening quote because the path after it differs from run to
        // run.
        QTest::newRow("readable by group and others")
            << "key" << 0644 << int(S::kOpenToOthers) << "(mode 0644); make it private with: chmod 600 '";
        QTest::newRow("readable and writable by all")
            << "key" << 0666 << int(S::kOpenToOthers) << "(mode 0666)";
        QTest::newRow("readable by group") << "key" << 0640 << int(S::kOpenToOthers) << "(mode 0640)";
        QTest::newRow("writable by others") << "key" << 0602 << int(S::kOpenToOthers) << "(mode 0602)";
        QTest::newRow("unreadable") << "key" << 0200 << int(S::kUnreadable) << "cannot be read: ";
    }
    void checkKeyFile()
    {
        QFETCH(QString, kind);
        QFETCH(int, mode);
        QFETCH(int, state);
        QFETCH(QString, problem);
        // Of the "key" rows, only mode 0200 lacks the owner's read bit (0200 & 0400 is 0). Root
        // could read that file anyway, so the expected state would not occur.
        if (kind == QLatin1String("key") && (mode & 0400) == 0 && ::geteuid() == 0)
            QSKIP("file permissions do not bind the superuser");

        CTestHome home;
        const QString strKeyFile = home.FilePath("credential.key");
        if (kind == QLatin1String("directory"))
            QVERIFY(QDir().mkpath(strKeyFile));
        else if (kind != QLatin1String("none"))
        {
            const int iSize = kind == QLatin1String("key")     ? 32
                              : kind == QLatin1String("short") ? 16
                              : kind == QLatin1String("long")  ? 33
                                                               : 0;
            QVERIFY(WriteFile(strKeyFile, QByteArray(iSize, 'k')));
        }
        // Set after writing, because a mode such as 0400 would block the write, and with chmod,
        // because the umask does not alter its result.
        if (kind != QLatin1String("none"))
            QCOMPARE(::chmod(QFile::encodeName(strKeyFile).constData(), mode_t(mode)), 0);

        const Base::Encrypt::CKeyFileStatus status = Base::Encrypt::CheckKeyFile(strKeyFile.toStdString());
        QCOMPARE(int(status.eState), state);
        const QString strProblem = QString::fromStdString(status.strProblem);
        if (problem.isEmpty())
            QVERIFY2(strProblem.isEmpty(), qPrintable(strProblem));
        else
        {
            QVERIFY2(strProblem.startsWith("The credential key file '" + strKeyFile + "' "),
                     qPrintable(strProblem));
            QVERIFY2(strProblem.contains(problem), qPrintable(strProblem));
        }
        // Only looked at: nothing made, nothing changed.
        QCOMPARE(QFileInfo::exists(strKeyFile), kind != QLatin1String("none"));
        // stat needs no read permission on the file itself, so the check also works for mode 0200.
        struct stat info;
        if (kind != QLatin1String("none") && ::stat(QFile::encodeName(strKeyFile).constData(), &info) == 0)
            QCOMPARE(int(info.st_mode & 07777), mode);
        ::chmod(QFile::encodeName(strKeyFile).constData(), 0700);
    }

    // If two threads each kept a key of their own, values encoded under the one that did not end
    // up in the file would fail to decode afterwards.
    void concurrentFirstUseAgreesOnOneKey()
    {
        CTestHome home;
        const int kThreads = 8;
        std::vector<std::string> vecEncoded(kThreads);
        std::vector<std::thread> vecThreads;
        // The index is captured by value because the loop goes on changing it. Each thread writes
        // only its own element of a vector sized beforehand, so no lock is needed.
        for (int t = 0; t < kThreads; ++t)
            vecThreads.emplace_back([&, t] { vecEncoded[t] = Encode("value " + std::to_string(t)); });
        for (auto& thread : vecThreads)
            thread.join();
        // Decoding starts after all joins, when the key file is settled; an encoding that failed
        // shows up here too, as its marker does not decode.
        for (int t = 0; t < kThreads; ++t)
        {
            std::string strPlain;
            QVERIFY2(Base::Encrypt::AESBase64Decode(strPlain, vecEncoded[t]), qPrintable(QString::number(t)));
            QCOMPARE(strPlain, "value " + std::to_string(t));
        }
    }
};

// Provides a main with a QCoreApplication and no GUI, so the tests run without a display.
QTEST_GUILESS_MAIN(tst_Encrypt)
#include "tst_encrypt.moc"
