#pragma once
// Encoding of stored credentials (passwords and codes in the database): encrypted with AES-256-GCM
// under the host's key and written as base64 text, which holds no quote and fits a text column.
//
//   std::string strStored;
//   if (Base::Encrypt::Base64AndAESEncode(strStored, strPassword)) ...
//   std::string strPassword;
//   if (!Base::Encrypt::AESBase64Decode(strPassword, strStored)) ... // tampered, wrong key, garbage
//
// Each value gets a fresh random 12-byte nonce, so equal values encode differently. The stored text
// is base64 of: version byte 1, nonce, cipher text, 16-byte authentication tag. A text that does not
// parse or does not authenticate under the key is a decode failure.
//
// The 32-byte key is a setting of the host, never built in: the file named by the environment
// variable NOLVEK_KEY_FILE, else "credential.key" in the host's data folder
// (FileUtil::GetCurExeDirUtf8). When the file does not exist it is created, with random bytes and
// mode 0600, atomically (concurrent first uses agree on one key); it is reused afterwards. A key
// file of another size is a failure. Neither keys nor values are ever logged.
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
// The key file in use now (it may not exist yet).
BASE_EXPORT std::string KeyFilePath();

} // namespace Encrypt
} // namespace Base
