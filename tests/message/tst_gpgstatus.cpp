/*
 * Checks parseGpgStatus, which turns gpg's status output into an error code, a description of a
 * signature and a hash number, and micalgForHash, which turns that number into a name. Each test
 * is a pair: the _data slot fills a table of raw output and expected values, and Qt Test calls the
 * partner slot once per row. The rows are independent, as each parses its own bytes into a fresh
 * result. Several of them settle which line wins when more than one matches, and that the status
 * prefix counts only at the start of a line.
 */
#include "message/gpgstatus.h"

#include <QtTest>

class TestGpgStatus : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name, and a slot ending in _data is not run as a test of its own.
    // Renaming one half of a pair leaves QFETCH without its columns.
    void errorCode_data();
    void errorCode();
    void signature_data();
    void signature();
    void signatureHash_data();
    void signatureHash();
};

void TestGpgStatus::errorCode_data()
{
    // Values streamed into a row must follow the columns in number, order and type; QTest checks
    // this while running, not while compiling.
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("code");

    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("no secret key")
        << QByteArray("[GNUPG:] NO_SECKEY 1234567890ABCDEF\n[GNUPG:] BEGIN_DECRYPTION\n") << 3;
    QTest::newRow("no public key")
        << QByteArray("[GNUPG:] ERRSIG 1234567890ABCDEF 22 8 00 1700000000 9 -\n"
                      "[GNUPG:] NO_PUBKEY 1234567890ABCDEF\n") << 7;
    QTest::newRow("bad passphrase word") << QByteArray("[GNUPG:] BAD_PASSPHRASE 1234\n") << 4;
    // The number at the end of the FAILURE line decides: 67108875 gives 4 here, while 33554433 in
    // the same kind of line gives 0 below.
    QTest::newRow("sign failure with bad passphrase code")
        << QByteArray("[GNUPG:] KEY_CONSIDERED ABCDEF 2\n[GNUPG:] FAILURE sign 67108875\n") << 4;
    // NO_SECKEY alone gives 3, but after a failure with 67108875 the code stays 4. The rule that a
    // later word wins does not hold for this pair.
    QTest::newRow("pkdecrypt failure then NO_SECKEY")
        << QByteArray("[GNUPG:] ENC_TO 1234567890ABCDEF 18 0\n"
                      "[GNUPG:] ERROR pkdecrypt_failed 67108875\n"
                      "[GNUPG:] NO_SECKEY 1234567890ABCDEF\n") << 4;
    QTest::newRow("other failure code") << QByteArray("[GNUPG:] FAILURE sign 33554433\n") << 0;
    // The 5 from INV_RECP must survive the FAILURE line after it, whose number 53 sets no code.
    QTest::newRow("invalid recipient")
        << QByteArray("[GNUPG:] INV_RECP 0 nobody@example.org\n[GNUPG:] FAILURE encrypt 53\n") << 5;
    QTest::newRow("bad signature")
        << QByteArray("[GNUPG:] BADSIG 1234567890ABCDEF Alice <alice@example.org>\n") << 6;
    // Both words set a code, first 7 and then 3, and the second replaces the first.
    QTest::newRow("later word wins")
        << QByteArray("[GNUPG:] NO_PUBKEY 11\n[GNUPG:] NO_SECKEY 22\n") << 3;
    QTest::newRow("CR LF lines")
        << QByteArray("[GNUPG:] NEWSIG\r\n[GNUPG:] NO_PUBKEY 11\r\n") << 7;
    QTest::newRow("without the status prefix")
        << QByteArray("gpg: NO_SECKEY\nx BADSIG y\n") << 0;
    QTest::newRow("prefix without a word") << QByteArray("[GNUPG:] \n[GNUPG:]\n") << 0;
    QTest::newRow("prefix only in mid line")
        << QByteArray("text [GNUPG:] BADSIG 11 x\n") << 0;
}

void TestGpgStatus::errorCode()
{
    QFETCH(QByteArray, output);
    QFETCH(int, code);
    QCOMPARE(parseGpgStatus(output).errorCode, code);
}

void TestGpgStatus::signature_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<bool>("good");
    QTest::addColumn<bool>("bad");
    QTest::addColumn<bool>("expired");
    QTest::addColumn<bool>("revoked");
    QTest::addColumn<int>("trust");
    QTest::addColumn<QString>("primary");
    QTest::addColumn<QString>("userId");

    // The first field after VALIDSIG is the fingerprint of 2s, the last one that of 1s. The rows
    // using this line expect the 1s, so taking the first field would fail them.
    const QByteArray valid = "[GNUPG:] VALIDSIG 2222222222222222222222222222222222222222 2026-12-15 "
                             "1765770000 0 4 0 22 8 01 1111111111111111111111111111111111111111\n";
    QTest::newRow("good, ultimate")
        << QByteArray("[GNUPG:] NEWSIG\n[GNUPG:] GOODSIG 2222222222222222 Alice <alice@example.org>\n")
               + valid + "[GNUPG:] TRUST_ULTIMATE 0 pgp\n"
        << true << false << false << false << int(GpgSignature::TrustUltimate)
        << "1111111111111111111111111111111111111111" << "Alice <alice@example.org>";
    QTest::newRow("good, untrusted")
        << QByteArray("[GNUPG:] GOODSIG 2222222222222222 Bob <bob@example.org>\n") + valid
               + "[GNUPG:] TRUST_UNDEFINED 0 pgp\n"
        << true << false << false << false << int(GpgSignature::TrustUndefined)
        << "1111111111111111111111111111111111111111" << "Bob <bob@example.org>";
    // An expired key sets expired and still leaves good true, and the revoked row does the same
    // with its own flag. A caller has to look at these flags beside good.
    QTest::newRow("expired key")
        << QByteArray("[GNUPG:] EXPKEYSIG 2222222222222222 Old <old@example.org>\n")
        << true << false << true << false << int(GpgSignature::TrustUnknown) << "" << "Old <old@example.org>";
    QTest::newRow("revoked key")
        << QByteArray("[GNUPG:] REVKEYSIG 2222222222222222 Gone <gone@example.org>\n"
                      "[GNUPG:] TRUST_NEVER 0 pgp\n")
        << true << false << false << true << int(GpgSignature::TrustNever) << "" << "Gone <gone@example.org>";
    QTest::newRow("bad")
        << QByteArray("[GNUPG:] BADSIG 2222222222222222 Alice <alice@example.org>\n")
        << false << true << false << false << int(GpgSignature::TrustUnknown) << "" << "Alice <alice@example.org>";
    // Two decodings meet here: %25 becomes a percent sign, and the bytes c3 a9 are read as one
    // UTF-8 character.
    QTest::newRow("escaped user id, UTF-8")
        << QByteArray("[GNUPG:] GOODSIG 22 Ren\xc3\xa9 %25 <r@example.org>\n")
        << true << false << false << false << int(GpgSignature::TrustUnknown) << ""
        << QString::fromUtf8("Ren\xc3\xa9 % <r@example.org>");
    // With no last field to take, the first fingerprint, 3333, serves as the primary one. VALIDSIG
    // by itself does not make the signature good.
    QTest::newRow("VALIDSIG without primary field")
        << QByteArray("[GNUPG:] VALIDSIG 3333 2026-12-15 1765770000 0\n")
        << false << false << false << false << int(GpgSignature::TrustUnknown) << "3333" << "";
    // The two blanks before the prefix turn the first line into plain text. Were it accepted, good
    // would be true along with bad.
    QTest::newRow("forged line in signed text is ignored")
        << QByteArray("  [GNUPG:] GOODSIG 22 Alice\n[GNUPG:] BADSIG 22 Alice\n")
        << false << true << false << false << int(GpgSignature::TrustUnknown) << "" << "Alice";
}

void TestGpgStatus::signature()
{
    QFETCH(QByteArray, output);
    const GpgSignature signature = parseGpgStatus(output).signature;
    QTEST(signature.good, "good");
    QTEST(signature.bad, "bad");
    QTEST(signature.keyExpired, "expired");
    QTEST(signature.keyRevoked, "revoked");
    // QTEST fetches the column by name and needs its exact type, hence the cast to int, as in the
    // rows.
    QTEST(int(signature.trust), "trust");
    QTEST(signature.primaryFingerprint, "primary");
    QTEST(signature.userId, "userId");
}

void TestGpgStatus::signatureHash_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("hash");
    QTest::addColumn<QString>("micalg");
    QTest::newRow("none") << QByteArray("[GNUPG:] KEY_CONSIDERED 1234 0\n") << 0 << "";
    // The hash is the third field after SIG_CREATED: D, 1, 2 gives 2.
    QTest::newRow("sha1") << QByteArray("[GNUPG:] SIG_CREATED D 1 2 00 1765770000 ABCD\n") << 2 << "pgp-sha1";
    QTest::newRow("sha256, CR LF")
        << QByteArray("[GNUPG:] BEGIN_SIGNING H8\r\n[GNUPG:] SIG_CREATED D 22 8 00 1765770000 ABCD\r\n")
        << 8 << "pgp-sha256";
    QTest::newRow("sha384") << QByteArray("[GNUPG:] SIG_CREATED D 1 9 00 1 A\n") << 9 << "pgp-sha384";
    QTest::newRow("sha512") << QByteArray("[GNUPG:] SIG_CREATED D 1 10 00 1 A\n") << 10 << "pgp-sha512";
    QTest::newRow("sha224") << QByteArray("[GNUPG:] SIG_CREATED D 1 11 00 1 A\n") << 11 << "pgp-sha224";
    // A number without a name is still reported as 1; just the name comes back empty.
    QTest::newRow("md5 has no name") << QByteArray("[GNUPG:] SIG_CREATED D 1 1 00 1 A\n") << 1 << "";
    QTest::newRow("truncated line") << QByteArray("[GNUPG:] SIG_CREATED D 1\n") << 0 << "";
    QTest::newRow("not a status line") << QByteArray("SIG_CREATED D 1 8 00 1 A\n") << 0 << "";
}

void TestGpgStatus::signatureHash()
{
    QFETCH(QByteArray, output);
    const GpgStatus status = parseGpgStatus(output);
    QTEST(status.signatureHash, "hash");
    // The name is looked up from the parsed number, not from the hash column, so the two functions
    // are tested as a chain.
    QTEST(micalgForHash(status.signatureHash), "micalg");
}

QTEST_GUILESS_MAIN(TestGpgStatus)
#include "tst_gpgstatus.moc"
