// The encrypted text codec: turns a text of any length into printable Base64 of RSA
// blocks (PKCS#1 v1.5, one block per 245 bytes) and back. Stateless apart from the
// location of the key file; every call reads the key file, whose checked keys are kept
// while its text stays the same.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class EncryptionTips {
public:
    /// Key size in bits the codec works with.
    static constexpr int KeySize = 2048;

    /// The Base64 text of the encrypted bytes of `str` (taken as UTF-8), or none on failure.
    static std::optional<std::string> EncryptBigData(const std::string& str);
    /// The bytes cut into chunks of key bytes - 11 and encrypted block by block with the
    /// public key: ceil(L / 245) blocks of 256 bytes; none on failure.
    static std::optional<std::vector<std::uint8_t>> EncryptBigData(
        const std::vector<std::uint8_t>& targetData);
    /// The text of a Base64 text made by EncryptBigData; invalid UTF-8 in the plaintext
    /// becomes U+FFFD. None when the text is not Base64 or any block fails.
    static std::optional<std::string> DecryptBigData(const std::string& str);
    /// The plaintext of whole 256-byte blocks decrypted with the private key; none when the
    /// length is no multiple of the block size or any block fails (no partial result).
    static std::optional<std::vector<std::uint8_t>> DecryptBigData(
        const std::vector<std::uint8_t>& targetData);

    /// Where the key pair is kept; read again on every call. An empty path goes back to
    /// the default, codec-key.xml in the application's config directory.
    static void SetKeyFile(std::filesystem::path file);
    /// The key file in use.
    static std::filesystem::path KeyFile();

    /// Standard Base64 ('+', '/', '=' padding) without line breaks.
    static std::string ToBase64(const std::vector<std::uint8_t>& bytes);
    /// Strict Base64 decoding: none for characters outside the alphabet (whitespace
    /// included), a length that is no multiple of 4, or misplaced padding.
    static std::optional<std::vector<std::uint8_t>> FromBase64(std::string_view text);
    /// UTF-8 bytes as text, each maximal invalid subsequence replaced by U+FFFD.
    static std::string DecodeUtf8(const std::vector<std::uint8_t>& bytes);
};
