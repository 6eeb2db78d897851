#pragma once
// Encoding of stored credentials (passwords and codes in the database): encrypted with AES-256-GCM
// under the host's key and written as base64 text, which holds no quote and fits a text column.
//
//   std::string strStored;
//   if (Base::Encrypt::Base64AndAESEncode(strStored, strPassword)) ...
//   std::string strPassword;
//   if (!Base::Encrypt::AESBase64Decode(strPassword, strStored)) ... // tampered, wrong key, garbage
//
// Each value gets a fresh random nonce, so equal values encode differently. A text that does not
// parse or does not authenticate under the key is a decode failure.
//
// Stored format, for any program that reads or writes these columns: the text is standard base64
// (RFC 4648 alphabet with '+' and '/', '=' padding, no line breaks) of the bytes
//   version (1 byte, value 1) | nonce (12 bytes) | cipher text (as long as the value) | tag (16 bytes)
// where the cipher text and tag come from AES-256-GCM under the 32-byte key with that nonce (the
// 96-bit GCM IV), the single version byte as the associated data, and the UTF-8 bytes of the value
// as the plain text. The empty value therefore encodes to 29 bytes (40 base64 characters).
//
// The 32-byte key is a setting of the host, never built in: the file named by the environment
// variable NOLVEK_KEY_FILE, else "credential.key" in the host's data folder
// (FileUtil::GetCurExeDirUtf8); the file holds the raw key and nothing else. Encoding with a key file
// that does not exist creates it, with random bytes and mode 0600, atomically (concurrent first uses
// agree on one key); decoding never creates one. A key file of another size is a failure. Whether a
// key file can be used (present, a regular file, exactly 32 bytes, readable, private to its owner)
// is answered by CheckKeyFile, which a component runs at start before it trusts the key. Neither
// keys nor values are ever logged.
//
// Thread rules: all functions may be called from any thread.

#include <Base/BaseExport.h>

#include <string>

namespace Base
{
namespace Encrypt
{

// False (strEncoded unchanged) when no key could be read or made, or the cipher failed.
BASE_EXPORT bool Base64AndAESEncode(std::string& strEncoded, const std::string& strPlain);
// False (strPlain unchanged) when the text is not a value encoded under the current key.
BASE_EXPORT bool AESBase64Decode(std::string& strPlain, const std::string& strEncoded);
// The same with a key file named by the caller (an import reads the older installation's key).
BASE_EXPORT bool Base64AndAESEncode(std::string& strEncoded, const std::string& strPlain,
                                    const std::string& strKeyFile);
BASE_EXPORT bool AESBase64Decode(std::string& strPlain, const std::string& strEncoded,
                                 const std::string& strKeyFile);
// The key file in use now (it may not exist yet).
BASE_EXPORT std::string KeyFilePath();

enum class EKeyFileState
{
    kUsable,
    kMissing,
    kNotARegularFile,
    kUnreadable,
    kWrongSize,
    kOpenToOthers, // group or others have any access: a fix is chmod 600
};

struct CKeyFileStatus
{
    EKeyFileState eState = EKeyFileState::kUsable;
    // Empty when usable; else one sentence naming the file, the fault and, for the mode, the fix.
    std::string strProblem;
};

// Whether the key file strPath can be used; it is neither created nor changed.
BASE_EXPORT CKeyFileStatus CheckKeyFile(const std::string& strPath);

} // namespace Encrypt
} // namespace Base
