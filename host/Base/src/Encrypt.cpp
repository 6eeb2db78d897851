/*
 * Encrypts text with AES-256-GCM under a key read from a file and carries the result as base64.
 * Encoding takes the key from GetKey, builds a blob of version byte, nonce, ciphertext and tag,
 * and passes it to ToBase64; decoding undoes these steps and hands text out once the tag has
 * matched. Keys come through one process-wide cache guarded by a mutex, and a hit counts only
 * while the file still has the identity it was read with. CheckKeyFile stands apart: it describes
 * what is wrong with a key file without touching the cache.
 */
#include <Base/Encrypt.h>
#include <Base/FileUtil.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace Base
{
namespace Encrypt
{

namespace
{

constexpr unsigned char kVersion = 1;
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
// Bytes a blob holds besides the ciphertext: 1 + 12 + 16 = 29. A 5-byte text gives a 34-byte blob,
// which is 48 base64 characters.
constexpr std::size_t kOverhead = 1 + kNonceSize + kTagSize;

using Key = std::array<unsigned char, kKeySize>;

// Wipes the key bytes when a copy goes out of use.
struct CKeyHolder
{
    Key key{};
    ~CKeyHolder() { OPENSSL_cleanse(key.data(), key.size()); }
};

struct CCipherCtxDeleter
{
    void operator()(EVP_CIPHER_CTX* pCtx) const { EVP_CIPHER_CTX_free(pCtx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CCipherCtxDeleter>;

// ---- key file -------------------------------------------------------------------------------

// Which file the cached key came from: a key file replaced or rewritten is read again.
struct CFileIdentity
{
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime = {};
    // Setting mtime back by hand still moves ctime, so a rewrite that restores the old mtime is
    // noticed too.
    struct timespec ctime = {};

    static CFileIdentity From(const struct stat& info)
    {
        CFileIdentity id;
        id.dev = info.st_dev;
        id.ino = info.st_ino;
        id.size = info.st_size;
        id.mtime = info.st_mtim;
        id.ctime = info.st_ctim;
        return id;
    }
    bool operator==(const CFileIdentity& o) const
    {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
               ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

// One cached key per key file: an import reads the older installation's key beside the current one.
struct CKeyCacheEntry
{
    CFileIdentity identity;
    CKeyHolder holder;
};

struct CKeyCache
{
    // GetKey holds this for its whole run, file access included, so threads of one process load or
    // create keys one at a time.
    std::mutex mutex;
    std::map<std::string, CKeyCacheEntry> mapEntries;
};

CKeyCache& KeyCache()
{
    static CKeyCache s_cache;
    return s_cache;
}

// kMissing is kept apart from kBad because it alone lets GetKey create a file; an unreadable or
// wrongly sized key file is left as it is.
enum class EReadKey
{
    kOk,
    kMissing,
    kBad,
};

// A single read may deliver less than asked, say 20 of 32 bytes, so the loop asks for the
// remaining 12. End of file before iSize bytes counts as failure.
bool ReadAll(int iFd, unsigned char* pData, std::size_t iSize)
{
    std::size_t iDone = 0;
    while (iDone < iSize)
    {
        const ssize_t iRead = ::read(iFd, pData + iDone, iSize - iDone);
        if (iRead < 0 && errno == EINTR)
            continue;
        if (iRead <= 0)
            return false;
        iDone += static_cast<std::size_t>(iRead);
    }
    return true;
}

bool WriteAll(int iFd, const unsigned char* pData, std::size_t iSize)
{
    std::size_t iDone = 0;
    while (iDone < iSize)
    {
        const ssize_t iWritten = ::write(iFd, pData + iDone, iSize - iDone);
        if (iWritten < 0 && errno == EINTR)
            continue;
        if (iWritten <= 0)
            return false;
        iDone += static_cast<std::size_t>(iWritten);
    }
    return true;
}

// Checks and reads through one descriptor, so the identity belongs to the very file the bytes came
// from even if the path is replaced meanwhile. Use key only after kOk: a failed read may have
// filled part of it.
EReadKey ReadKeyFile(const std::string& strPath, Key& key, CFileIdentity& identity)
{
    const int iFd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (iFd < 0)
        return errno == ENOENT ? EReadKey::kMissing : EReadKey::kBad;
    struct stat info;
    bool bOk = ::fstat(iFd, &info) == 0 && S_ISREG(info.st_mode) &&
               info.st_size == static_cast<off_t>(kKeySize) && ReadAll(iFd, key.data(), key.size());
    if (bOk)
    {
        // Nothing may follow the key (the file could have grown since fstat).
        unsigned char extra = 0;
        bOk = ::read(iFd, &extra, 1) == 0;
        identity = CFileIdentity::From(info);
    }
    ::close(iFd);
    return bOk ? EReadKey::kOk : EReadKey::kBad;
}

// Writes a fresh key next to strPath and links it into place: link never replaces, so of several
// threads or processes creating the file at once exactly one wins and the others read its key.
// The key is never visible half written.
bool CreateKeyFile(const std::string& strPath)
{
    Key key{};
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1)
        return false;
    std::vector<char> tempName(strPath.begin(), strPath.end());
    const char kSuffix[] = ".tmp-XXXXXX";
    // sizeof counts the terminating zero, so the buffer ends up as a C string. It must be writable
    // because mkostemp puts the chosen name over the X characters.
    tempName.insert(tempName.end(), kSuffix, kSuffix + sizeof(kSuffix));
    const int iFd = ::mkostemp(tempName.data(), O_CLOEXEC);
    if (iFd < 0)
    {
        OPENSSL_cleanse(key.data(), key.size());
        return false;
    }
    // The data is synced before the link gives it its final name, so that name should not outlive
    // a crash without its key bytes.
    bool bOk =
        ::fchmod(iFd, S_IRUSR | S_IWUSR) == 0 && WriteAll(iFd, key.data(), key.size()) && ::fsync(iFd) == 0;
    OPENSSL_cleanse(key.data(), key.size());
    // close comes first in the expression so that the descriptor is released even when an earlier
    // step failed.
    bOk = ::close(iFd) == 0 && bOk;
    // EEXIST counts as success: another creator was faster, and the file at strPath holds its key
    // rather than this one.
    if (bOk && ::link(tempName.data(), strPath.c_str()) != 0 && errno != EEXIST)
        bOk = false;
    ::unlink(tempName.data());
    return bOk;
}

// The key of strPath; a missing file is made only when bCreate is true. Decoding never makes a
// key: a fresh key cannot decode anything, and a key file made beside values encoded under a lost
// key would hide that loss behind "wrong key" failures.
bool GetKey(const std::string& strPath, bool bCreate, CKeyHolder& out)
{
    CKeyCache& cache = KeyCache();
    std::lock_guard<std::mutex> lock(cache.mutex);

    struct stat info;
    auto it = cache.mapEntries.find(strPath);
    if (it != cache.mapEntries.end())
    {
        // The file is checked on each hit. If it was deleted or changed, the entry is dropped and
        // the path is treated as if it had never been loaded, so bCreate decides again.
        if (::stat(strPath.c_str(), &info) == 0 && CFileIdentity::From(info) == it->second.identity)
        {
            out.key = it->second.holder.key;
            return true;
        }
        cache.mapEntries.erase(it);
    }

    CKeyHolder loaded;
    CFileIdentity identity;
    EReadKey eRead = ReadKeyFile(strPath, loaded.key, identity);
    if (eRead == EReadKey::kMissing && bCreate)
    {
        if (!CreateKeyFile(strPath))
            return false;
        // Read back instead of reusing the generated bytes, because the file may hold the key of
        // another process that won the link.
        eRead = ReadKeyFile(strPath, loaded.key, identity);
    }
    if (eRead != EReadKey::kOk)
        return false;
    CKeyCacheEntry& entry = cache.mapEntries[strPath];
    entry.identity = identity;
    entry.holder.key = loaded.key;
    out.key = loaded.key;
    return true;
}

// ---- base64 -------------------------------------------------------------------------------

std::string ToBase64(const std::vector<unsigned char>& data)
{
    // The extra byte takes the terminating zero that EVP_EncodeBlock writes. For 34 bytes the
    // buffer is 4 * 12 + 1 = 49 long and is then cut to the returned length, 48.
    std::string strOut(4 * ((data.size() + 2) / 3) + 1, '\0');
    const int iLength = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&strOut[0]), data.data(),
                                        static_cast<int>(data.size()));
    strOut.resize(static_cast<std::size_t>(iLength));
    return strOut;
}

// Gives 0 to 63 for a base64 digit and -1 for anything else, '=' included; FromBase64 decides
// where padding is allowed.
int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Strict: whole groups of four, padding only at the end, no other characters; what the encoder
// above writes and nothing else.
bool FromBase64(const std::string& strText, std::vector<unsigned char>& data)
{
    // Also guarantees at least four characters, which the look at the last two below relies on.
    if (strText.empty() || strText.size() % 4 != 0)
        return false;
    std::size_t iPadding = 0;
    if (strText[strText.size() - 1] == '=')
        iPadding = strText[strText.size() - 2] == '=' ? 2 : 1;
    data.clear();
    data.reserve(strText.size() / 4 * 3);
    for (std::size_t i = 0; i < strText.size(); i += 4)
    {
        const bool bLast = i + 4 == strText.size();
        unsigned int iGroup = 0;
        for (std::size_t j = 0; j < 4; ++j)
        {
            const char c = strText[i + j];
            int iValue = Base64Value(c);
            if (iValue < 0)
            {
                // With one padding character only j = 3 of the last group may be '=', with two
                // also j = 2. "A=B=" counts as one, so its '=' at j = 1 is refused.
                if (!(bLast && c == '=' && j >= 4 - iPadding))
                    return false;
                iValue = 0;
            }
            // Four 6-bit values make 24 bits, the first one highest: "TWFu" becomes 0x4D616E,
            // pushed below as 4D, 61, 6E. "TQ==" becomes 0x4D0000, of which only the 4D is kept.
            iGroup = (iGroup << 6) | static_cast<unsigned int>(iValue);
        }
        data.push_back(static_cast<unsigned char>(iGroup >> 16));
        if (!bLast || iPadding < 2)
            data.push_back(static_cast<unsigned char>(iGroup >> 8));
        if (!bLast || iPadding < 1)
            data.push_back(static_cast<unsigned char>(iGroup));
    }
    return true;
}

std::string ErrorText(int iError)
{
    char szBuffer[256];
    // The GNU variant answers its text, which may or may not be the buffer.
    return ::strerror_r(iError, szBuffer, sizeof(szBuffer));
}

} // namespace

// A non-empty environment variable wins; unset and empty both fall back to the folder from
// FileUtil, which ends in a slash. Evaluated on each call, so a changed variable takes effect at
// once.
std::string KeyFilePath()
{
    const char* szKeyFile = std::getenv("NOLVEK_KEY_FILE");
    if (szKeyFile && *szKeyFile)
        return szKeyFile;
    return FileUtil::GetCurExeDirUtf8() + "credential.key";
}

bool Base64AndAESEncode(std::string& strEncoded, const std::string& strPlain)
{
    return Base64AndAESEncode(strEncoded, strPlain, KeyFilePath());
}

bool AESBase64Decode(std::string& strPlain, const std::string& strEncoded)
{
    return AESBase64Decode(strPlain, strEncoded, KeyFilePath());
}

// Creates the key file if it is missing. strEncoded is assigned only on success; on failure it
// keeps its old value.
bool Base64AndAESEncode(std::string& strEncoded, const std::string& strPlain, const std::string& strKeyFile)
{
    // Keeps the text and blob sizes within the int that the OpenSSL calls take.
    if (strPlain.size() > static_cast<std::size_t>(INT_MAX) - kOverhead)
        return false;
    CKeyHolder key;
    if (!GetKey(strKeyFile, true, key))
        return false;

    // Layout: version at 0, nonce at 1 to 12, ciphertext from 13, tag in the last 16 bytes. A
    // 5-byte text puts its ciphertext at 13 to 17 and the tag at 18 to 33. The decoder computes
    // the same offsets, so both must change together.
    std::vector<unsigned char> blob(kOverhead + strPlain.size());
    blob[0] = kVersion;
    unsigned char* pNonce = blob.data() + 1;
    unsigned char* pCipher = pNonce + kNonceSize;
    unsigned char* pTag = pCipher + strPlain.size();
    // GCM breaks down if a nonce repeats under one key, so each call draws a new one. Equal texts
    // therefore encode differently.
    if (RAND_bytes(pNonce, static_cast<int>(kNonceSize)) != 1)
        return false;

    CipherCtx pCtx(EVP_CIPHER_CTX_new());
    int iLength = 0;
    // The order matters: choose the cipher, set the nonce length, then supply key and nonce. An
    // update with a null output feeds authenticated data only and produces no ciphertext.
    bool bOk =
        pCtx && EVP_EncryptInit_ex(pCtx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(pCtx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
        EVP_EncryptInit_ex(pCtx.get(), nullptr, nullptr, key.key.data(), pNonce) == 1 &&
        // The version byte is authenticated too, so it cannot be changed unnoticed.
        EVP_EncryptUpdate(pCtx.get(), nullptr, &iLength, blob.data(), 1) == 1;
    if (bOk && !strPlain.empty())
        bOk = EVP_EncryptUpdate(pCtx.get(), pCipher, &iLength,
                                reinterpret_cast<const unsigned char*>(strPlain.data()),
                                static_cast<int>(strPlain.size())) == 1 &&
              static_cast<std::size_t>(iLength) == strPlain.size();
    // GCM has no final block, so pTag is merely a valid pointer for the Final call. The tag exists
    // only after that call and is fetched next.
    bOk = bOk && EVP_EncryptFinal_ex(pCtx.get(), pTag, &iLength) == 1 &&
          EVP_CIPHER_CTX_ctrl(pCtx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), pTag) == 1;
    if (!bOk)
    {
        OPENSSL_cleanse(blob.data(), blob.size());
        return false;
    }
    strEncoded = ToBase64(blob);
    return true;
}

bool AESBase64Decode(std::string& strPlain, const std::string& strEncoded, const std::string& strKeyFile)
{
    std::vector<unsigned char> blob;
    // The size is tested before blob[0] is read. Exactly 29 bytes is valid and decodes to an empty
    // text.
    if (!FromBase64(strEncoded, blob) || blob.size() < kOverhead || blob[0] != kVersion)
        return false;
    CKeyHolder key;
    if (!GetKey(strKeyFile, false, key))
        return false;

    const unsigned char* pNonce = blob.data() + 1;
    const unsigned char* pCipher = pNonce + kNonceSize;
    const std::size_t iCipherSize = blob.size() - kOverhead;
    unsigned char* pTag = blob.data() + blob.size() - kTagSize;
    // Decrypted bytes stay here until the tag is verified; strPlain must not receive them earlier.
    std::string strResult(iCipherSize, '\0');

    CipherCtx pCtx(EVP_CIPHER_CTX_new());
    int iLength = 0;
    bool bOk =
        pCtx && EVP_DecryptInit_ex(pCtx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(pCtx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
        EVP_DecryptInit_ex(pCtx.get(), nullptr, nullptr, key.key.data(), pNonce) == 1 &&
        EVP_DecryptUpdate(pCtx.get(), nullptr, &iLength, blob.data(), 1) == 1;
    if (bOk && iCipherSize > 0)
        bOk = EVP_DecryptUpdate(pCtx.get(), reinterpret_cast<unsigned char*>(&strResult[0]), &iLength,
                                pCipher, static_cast<int>(iCipherSize)) == 1 &&
              static_cast<std::size_t>(iLength) == iCipherSize;
    unsigned char finalBlock[16];
    // The expected tag has to be set before Final, which compares it. A changed nonce, ciphertext
    // or version byte, or another key, fails here.
    bOk = bOk &&
          EVP_CIPHER_CTX_ctrl(pCtx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), pTag) == 1 &&
          EVP_DecryptFinal_ex(pCtx.get(), finalBlock, &iLength) == 1;
    if (!bOk)
    {
        OPENSSL_cleanse(&strResult[0], strResult.size());
        return false;
    }
    // After the swap strResult holds the caller's former content, and that is what gets wiped.
    strPlain.swap(strResult);
    OPENSSL_cleanse(&strResult[0], strResult.size());
    return true;
}

// Reports the first problem found, in the order presence, type, mode, size, readability. It
// neither creates the file nor reads the key.
CKeyFileStatus CheckKeyFile(const std::string& strPath)
{
    CKeyFileStatus status;
    const std::string strFile = "The credential key file '" + strPath + "'";
    struct stat info;
    if (::stat(strPath.c_str(), &info) != 0)
    {
        // Saved at once, since building the strings below may change errno.
        const int iError = errno;
        status.eState = iError == ENOENT ? EKeyFileState::kMissing : EKeyFileState::kUnreadable;
        status.strProblem =
            strFile + (iError == ENOENT ? " is missing" : " cannot be read: " + ErrorText(iError));
        return status;
    }
    if (!S_ISREG(info.st_mode))
    {
        status.eState = EKeyFileState::kNotARegularFile;
        status.strProblem = strFile + " is not a regular file";
        return status;
    }
    // A key that others can read gives them every stored credential; one they can write lets
    // them choose the key that later credentials are encrypted under.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
    {
        // The mask leaves at most four octal digits, so the text fits: a file with rw-r----- shows
        // as 0640.
        char szMode[8];
        std::snprintf(szMode, sizeof(szMode), "%04o", static_cast<unsigned>(info.st_mode & 07777));
        status.eState = EKeyFileState::kOpenToOthers;
        status.strProblem = strFile + " is open to group or others (mode " + szMode +
                            "); make it private with: chmod 600 '" + strPath + "'";
        return status;
    }
    if (info.st_size != static_cast<off_t>(kKeySize))
    {
        status.eState = EKeyFileState::kWrongSize;
        status.strProblem = strFile + " holds " + std::to_string(static_cast<long long>(info.st_size)) +
                            " bytes instead of the " + std::to_string(kKeySize) + " bytes of a key";
        return status;
    }
    // stat needs no read permission on the file itself, so only opening it shows whether this
    // process can read it, for example when another user owns it with mode 0600.
    const int iFd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (iFd < 0)
    {
        status.eState = EKeyFileState::kUnreadable;
        status.strProblem = strFile + " cannot be read: " + ErrorText(errno);
        return status;
    }
    ::close(iFd);
    return status;
}

} // namespace Encrypt
} // namespace Base
