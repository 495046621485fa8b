/*
 * Turns bytes into RSA blocks and back, with Base64 as the printable outer layer. Text to encrypt
 * goes through the byte overload, then Encrypt, then ToBase64; decryption runs FromBase64, Decrypt
 * and DecodeUtf8 in that order, and the first step that yields none ends the call. Block sizes are
 * taken from the loaded key, not from a constant. The only state shared between calls here is the
 * key file path, guarded by a mutex.
 */
#include "app/core/encryption_tips.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <mutex>

#include "app/core/codec_key.h"
#include "engine/platform/application.h"
#include "engine/text/utf8.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// PKCS#1 v1.5 encryption padding takes 11 bytes of every block.
constexpr std::size_t kPaddingBytes = 11;

// Guards keyFile, where an empty path means that the default location applies.
std::mutex keyFileMutex;
std::filesystem::path keyFile;

// Empty input gives zero blocks and so an empty result, but still needs a loadable key. The
// padding is random, so encrypting the same bytes twice gives different output.
std::optional<Bytes> Encrypt(const Bytes& data) {
    const auto key = CodecKey::LoadPublicKey(EncryptionTips::KeyFile());
    if (!key) return std::nullopt;
    const auto ctx = CodecKey::CipherContext(key.get(), true);
    if (!ctx) return std::nullopt;
    const std::size_t k = static_cast<std::size_t>(EVP_PKEY_get_bits(key.get())) / 8;
    if (k <= kPaddingBytes) return std::nullopt;
    const std::size_t chunk = k - kPaddingBytes;
    const std::size_t length = data.size();
    // Rounds up. With a 2048-bit key, k is 256 and chunk is 245, so 500 bytes become blocks of
    // 245, 245 and 10 bytes, and 768 bytes of output.
    const std::size_t blocks = length / chunk + (length % chunk != 0 ? 1 : 0);

    Bytes out(blocks * k);
    for (std::size_t i = 0; i < blocks; ++i) {
        const std::size_t offset = i * chunk;
        const std::size_t size = std::min(chunk, length - offset);
        // Holds the room available on entry and the length produced on return, so it is set again
        // for each block.
        std::size_t written = k;
        if (EVP_PKEY_encrypt(ctx.get(), out.data() + i * k, &written, data.data() + offset, size) <=
                0 ||
            written != k) {
            return std::nullopt;
        }
    }
    return out;
}

std::optional<Bytes> Decrypt(const Bytes& data) {
    const auto key = CodecKey::LoadPrivateKey(EncryptionTips::KeyFile());
    if (!key) return std::nullopt;
    const auto ctx = CodecKey::CipherContext(key.get(), false);
    if (!ctx) return std::nullopt;
    const std::size_t k = static_cast<std::size_t>(EVP_PKEY_get_bits(key.get())) / 8;
    // A short last block can never decrypt.
    if (k == 0 || data.size() % k != 0) return std::nullopt;

    Bytes out(data.size());
    std::size_t offset = 0;
    for (std::size_t i = 0; i < data.size() / k; ++i) {
        std::size_t written = k;
        // Each plaintext is shorter than its block, so offset never passes i * k and at least k
        // bytes of room remain at the write position.
        if (EVP_PKEY_decrypt(ctx.get(), out.data() + offset, &written, data.data() + i * k, k) <=
            0) {
            return std::nullopt;
        }
        offset += written;
    }
    out.resize(offset);
    return out;
}

// FromBase64 uses only the sign of the result. '=' gives -1, which rejects padding anywhere but at
// the very end.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::optional<std::string> EncryptionTips::EncryptBigData(const std::string& str) {
    const auto encrypted = EncryptBigData(Bytes(str.begin(), str.end()));
    if (!encrypted) return std::nullopt;
    return ToBase64(*encrypted);
}

std::optional<Bytes> EncryptionTips::EncryptBigData(const Bytes& targetData) {
    auto result = Encrypt(targetData);
    // Leave no failure behind in this thread's OpenSSL error queue for others to trip on.
    if (!result) ERR_clear_error();
    return result;
}

std::optional<std::string> EncryptionTips::DecryptBigData(const std::string& str) {
    const auto bytes = FromBase64(str);
    if (!bytes) return std::nullopt;
    const auto decrypted = DecryptBigData(*bytes);
    if (!decrypted) return std::nullopt;
    return DecodeUtf8(*decrypted);
}

std::optional<Bytes> EncryptionTips::DecryptBigData(const Bytes& targetData) {
    auto result = Decrypt(targetData);
    // Empties the thread's whole error queue, including entries from before this call.
    if (!result) ERR_clear_error();
    return result;
}

void EncryptionTips::SetKeyFile(std::filesystem::path file) {
    const std::lock_guard lock(keyFileMutex);
    keyFile = std::move(file);
}

std::filesystem::path EncryptionTips::KeyFile() {
    {
        const std::lock_guard lock(keyFileMutex);
        // Returns a copy made under the lock; the inner scope releases it before the config
        // directory is looked up.
        if (!keyFile.empty()) return keyFile;
    }
    return engine::Application::configDir() / "codec-key.xml";
}

std::string EncryptionTips::ToBase64(const Bytes& bytes) {
    // EVP_EncodeBlock takes an int length: feed it whole 3-byte groups a slice at a time.
    constexpr std::size_t kSlice = 3 * 16 * 1024;
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    // The extra byte is for the terminating NUL that EVP_EncodeBlock writes after the characters.
    std::vector<unsigned char> buffer(kSlice / 3 * 4 + 1);
    for (std::size_t offset = 0; offset < bytes.size(); offset += kSlice) {
        const std::size_t size = std::min(kSlice, bytes.size() - offset);
        const int written =
            EVP_EncodeBlock(buffer.data(), bytes.data() + offset, static_cast<int>(size));
        out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(written));
    }
    return out;
}

std::optional<Bytes> EncryptionTips::FromBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    // A non-empty text has at least 4 characters here, so looking two from the end stays in range.
    // For "====" padding is 2, and the alphabet loop then rejects the first '='.
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    const std::size_t dataChars = text.size() - padding;
    for (std::size_t i = 0; i < dataChars; ++i) {
        if (Base64Value(text[i]) < 0) return std::nullopt;
    }
    // The alphabet is checked above, so OpenSSL's lenient decoder sees only clean quads;
    // it counts padding as zero bytes, which are cut off at the end.
    constexpr std::size_t kSlice = 4 * 16 * 1024;
    Bytes out(text.size() / 4 * 3);
    std::size_t written = 0;
    for (std::size_t offset = 0; offset < text.size(); offset += kSlice) {
        const std::size_t size = std::min(kSlice, text.size() - offset);
        const int got = EVP_DecodeBlock(
            out.data() + written, reinterpret_cast<const unsigned char*>(text.data() + offset),
            static_cast<int>(size));
        if (got < 0 || static_cast<std::size_t>(got) != size / 4 * 3) return std::nullopt;
        written += static_cast<std::size_t>(got);
    }
    // "QQ==" decodes to 3 bytes with padding 2, leaving the single byte 'A'.
    out.resize(written - padding);
    return out;
}

std::string EncryptionTips::DecodeUtf8(const Bytes& bytes) {
    return engine::SanitizeUtf8(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
