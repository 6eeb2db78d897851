/*
 * Makes a throwaway certificate authority and a server certificate signed by it with OpenSSL, and
 * writes both certificates and the server key as PEM files into a temporary folder. Make runs the
 * steps in order: the authority comes first, since the server certificate takes its issuer name
 * and signature from it, and the PEM text is complete in memory before a folder is made. The
 * helpers signal failure by null, false or empty bytes, which Make passes on as one line of text.
 * The members are filled only after the last file is written.
 */
#include "DemoCertificates.h"

#include <QDir>
#include <QFile>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace NolvekHost
{

namespace
{

constexpr long kValidBeforeSeconds = 3600;
constexpr long kValidDays = 30;

// The three deleters let unique_ptr release OpenSSL's objects on every early return.
struct SKeyFree
{
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct SCertFree
{
    void operator()(X509* p) const { X509_free(p); }
};
struct SBioFree
{
    void operator()(BIO* p) const { BIO_free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, SKeyFree>;
using CertPtr = std::unique_ptr<X509, SCertFree>;
using BioPtr = std::unique_ptr<BIO, SBioFree>;

QString OpenSslError(const char* szStep)
{
    const unsigned long uError = ERR_get_error();
    char aText[256] = {};
    ERR_error_string_n(uError, aText, sizeof aText);
    // ERR_get_error took the oldest entry of this thread's error queue; the others are dropped so
    // that a later failure does not report them.
    ERR_clear_error();
    return QStringLiteral("cannot make the demo certificates (%1): %2")
        .arg(QLatin1String(szStep), QLatin1String(aText));
}

bool Fail(QString& strError, const QString& strReason)
{
    strError = strReason;
    return false;
}

bool AddExtension(X509* pCert, X509* pIssuer, int iNid, const char* szValue)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The context is where "hash" finds the subject's public key and "keyid,issuer" the issuer's
    // certificate, so the key and names must be set on the certificate before this runs.
    X509V3_set_ctx(&context, pIssuer, pCert, nullptr, nullptr, 0);
    X509_EXTENSION* pExtension = X509V3_EXT_conf_nid(nullptr, &context, iNid, szValue);
    if (!pExtension)
        return false;
    // X509_add_ext appends (-1) a copy, so our extension is freed whether or not it was added.
    const bool bAdded = X509_add_ext(pCert, pExtension, -1) == 1;
    X509_EXTENSION_free(pExtension);
    return bAdded;
}

// A certificate for pKey with the common name strName, signed by pIssuerKey as pIssuer (itself
// when pIssuer is null).
CertPtr MakeCertificate(EVP_PKEY* pKey, const char* szName, X509* pIssuer, EVP_PKEY* pIssuerKey,
                        bool bAuthority)
{
    // The version field counts from zero: 2 means X.509 v3, which extensions need.
    CertPtr pCert(X509_new());
    if (!pCert || X509_set_version(pCert.get(), 2) != 1)
        return nullptr;
    // A random positive serial: two runs never issue the same one.
    unsigned char aSerial[16];
    if (RAND_bytes(aSerial, sizeof aSerial) != 1)
        return nullptr;
    // Clearing the top bit (0xC3 becomes 0x43) keeps the encoded serial within 16 bytes, with no
    // leading zero byte to mark it positive.
    aSerial[0] &= 0x7f;
    BIGNUM* pSerial = BN_bin2bn(aSerial, sizeof aSerial, nullptr);
    // The number is written straight into the certificate's own serial field, so only the BIGNUM
    // is left to free.
    const bool bSerial = pSerial && BN_to_ASN1_INTEGER(pSerial, X509_get_serialNumber(pCert.get()));
    BN_free(pSerial);
    if (!bSerial)
        return nullptr;
    if (!X509_gmtime_adj(X509_getm_notBefore(pCert.get()), -kValidBeforeSeconds) ||
        !X509_gmtime_adj(X509_getm_notAfter(pCert.get()), kValidDays * 24 * 3600))
        return nullptr;
    X509_NAME* pName = X509_get_subject_name(pCert.get());
    if (X509_NAME_add_entry_by_txt(pName, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(szName),
                                   -1, -1, 0) != 1)
        return nullptr;
    // Without an issuer the certificate signs itself; its subject name must already be set here,
    // as it is copied to the issuer name next.
    X509* pSigner = pIssuer ? pIssuer : pCert.get();
    if (X509_set_issuer_name(pCert.get(), X509_get_subject_name(pSigner)) != 1 ||
        X509_set_pubkey(pCert.get(), pKey) != 1)
        return nullptr;
    // The authority's subject key identifier is also what the server certificate's authority key
    // identifier is taken from.
    const bool bExtensions =
        bAuthority
            ? AddExtension(pCert.get(), pSigner, NID_basic_constraints, "critical,CA:TRUE") &&
                  AddExtension(pCert.get(), pSigner, NID_key_usage, "critical,keyCertSign,cRLSign") &&
                  AddExtension(pCert.get(), pSigner, NID_subject_key_identifier, "hash")
            : AddExtension(pCert.get(), pSigner, NID_basic_constraints, "critical,CA:FALSE") &&
                  AddExtension(pCert.get(), pSigner, NID_key_usage, "critical,digitalSignature") &&
                  AddExtension(pCert.get(), pSigner, NID_ext_key_usage, "serverAuth") &&
                  AddExtension(pCert.get(), pSigner, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1") &&
                  AddExtension(pCert.get(), pSigner, NID_subject_key_identifier, "hash") &&
                  AddExtension(pCert.get(), pSigner, NID_authority_key_identifier, "keyid,issuer");
    // Signing comes last because the signature covers every field above; X509_sign answers the
    // signature's size, or 0 on failure.
    if (!bExtensions || X509_sign(pCert.get(), pIssuerKey, EVP_sha256()) <= 0)
        return nullptr;
    return pCert;
}

// The PEM text the write function puts into a memory buffer.
template <class F> QByteArray Pem(F fnWrite)
{
    BioPtr pBio(BIO_new(BIO_s_mem()));
    if (!pBio || fnWrite(pBio.get()) != 1)
        return QByteArray();
    char* pData = nullptr;
    const long iSize = BIO_get_mem_data(pBio.get(), &pData);
    // pData points into the BIO's own memory, so the bytes are copied before pBio frees it.
    return QByteArray(pData, static_cast<int>(iSize));
}

// Written with the mode from the start: a key file is never readable by others, not even for a
// moment.
bool WriteFile(const QString& strPath, const QByteArray& content, mode_t mode, QString& strError)
{
    // O_EXCL refuses an existing file, so the mode, which counts only at creation, applies to
    // whatever is opened here.
    const int iFd =
        ::open(QFile::encodeName(strPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    bool bWritten = iFd >= 0;
    // A write may take only part: of 1000 bytes it may accept 600, and the next round starts at
    // offset 600 with 400 left.
    for (qint64 iDone = 0; bWritten && iDone < content.size();)
    {
        const ssize_t iStep =
            ::write(iFd, content.constData() + iDone, static_cast<size_t>(content.size() - iDone));
        // Interrupted before any byte was written: try again from the same offset.
        if (iStep < 0 && errno == EINTR)
            continue;
        bWritten = iStep > 0;
        iDone += iStep;
    }
    // The reason is read before close, which could change errno.
    if (!bWritten)
        strError =
            QStringLiteral("cannot write %1: %2").arg(strPath, QString::fromLocal8Bit(std::strerror(errno)));
    // close can still report a failed write; it counts only when no earlier error is already in
    // strError.
    if (iFd >= 0 && ::close(iFd) != 0 && bWritten)
    {
        strError =
            QStringLiteral("cannot write %1: %2").arg(strPath, QString::fromLocal8Bit(std::strerror(errno)));
        bWritten = false;
    }
    return bWritten;
}

} // namespace

CDemoCertificates::CDemoCertificates() = default;

CDemoCertificates::~CDemoCertificates() = default;

bool CDemoCertificates::Make(QString& strError)
{
    m_strCaFile.clear();
    m_strServerCertFile.clear();
    m_strServerKeyFile.clear();

    KeyPtr pCaKey(EVP_EC_gen("P-256"));
    if (!pCaKey)
        return Fail(strError, OpenSslError("authority key"));
    CertPtr pCaCert = MakeCertificate(pCaKey.get(), "nolvek-host demo CA", nullptr, pCaKey.get(), true);
    if (!pCaCert)
        return Fail(strError, OpenSslError("authority certificate"));
    KeyPtr pServerKey(EVP_EC_gen("P-256"));
    if (!pServerKey)
        return Fail(strError, OpenSslError("server key"));
    CertPtr pServerCert = MakeCertificate(pServerKey.get(), "localhost", pCaCert.get(), pCaKey.get(), false);
    if (!pServerCert)
        return Fail(strError, OpenSslError("server certificate"));

    const QByteArray caPem = Pem([&](BIO* pBio) { return PEM_write_bio_X509(pBio, pCaCert.get()); });
    const QByteArray certPem = Pem([&](BIO* pBio) { return PEM_write_bio_X509(pBio, pServerCert.get()); });
    const QByteArray keyPem = Pem(
        [&](BIO* pBio)
        { return PEM_write_bio_PrivateKey(pBio, pServerKey.get(), nullptr, nullptr, 0, nullptr, nullptr); });
    if (caPem.isEmpty() || certPem.isEmpty() || keyPem.isEmpty())
        return Fail(strError, OpenSslError("PEM"));

    // QTemporaryDir makes its folder with mode 0700.
    auto pFolder =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/nolvek-host-tls-XXXXXX"));
    if (!pFolder->isValid())
        return Fail(
            strError,
            QStringLiteral("cannot make a folder for the demo certificates: %1").arg(pFolder->errorString()));
    const QString strCa = pFolder->filePath(QStringLiteral("ca.pem"));
    const QString strCert = pFolder->filePath(QStringLiteral("server.pem"));
    const QString strKey = pFolder->filePath(QStringLiteral("server.key"));
    // On failure the local pFolder goes out of scope and removes the folder with whatever was
    // written to it.
    if (!WriteFile(strKey, keyPem, 0600, strError) || !WriteFile(strCert, certPem, 0644, strError) ||
        !WriteFile(strCa, caPem, 0644, strError))
        return false;
    // Taking over the new folder destroys the one from an earlier successful call, and its files
    // with it.
    m_pFolder = std::move(pFolder);
    m_strCaFile = strCa;
    m_strServerCertFile = strCert;
    m_strServerKeyFile = strKey;
    return true;
}

} // namespace NolvekHost
