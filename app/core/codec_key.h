// The text codec's RSA key pair. It is a setting, not code: a key file in the XML
// key-value form (codec-key.xml), generated on first use; the codec builds its keys from
// it on every call.
#pragma once

#include <openssl/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CodecKey {
public:
    /// Key size in bits of a generated pair, and the only size a key file may hold.
    static constexpr int KeyBits = 2048;

    struct KeyDeleter {
        void operator()(EVP_PKEY* key) const;
    };
    /// An OpenSSL key that frees itself.
    using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;

    /// A built key, or the reason there is none.
    struct Imported {
        KeyPtr key;
        std::string error;
    };

    /// The public key of the pair in `file` (built from the public-key text derived from
    /// the file's text). A missing file is generated first. On any problem with the file
    /// logs one line naming it and returns null.
    static KeyPtr LoadPublicKey(const std::filesystem::path& file);
    /// The private key of the pair in `file`; as LoadPublicKey otherwise.
    static KeyPtr LoadPrivateKey(const std::filesystem::path& file);

    /// The text of `file`; when the file is absent, a fresh pair is written there first
    /// (exclusive create, mode 0600, synced). If another process creates it at the same
    /// time, its pair is read. None, with the reason, when it cannot be read or written.
    static std::optional<std::string> ReadOrCreateFile(const std::filesystem::path& file,
                                                       std::string* error = nullptr);

    /// A fresh 2048-bit pair (exponent 65537) as private-key text: Modulus, Exponent, P, Q,
    /// DP, DQ, InverseQ, D, integers at fixed widths (1679 characters, no whitespace).
    static std::optional<std::string> GeneratePrivateKeyText();
    /// The public-key text (Modulus and Exponent, 415 characters for 2048 bits and 65537)
    /// of a private-key text, or none when that text does not parse.
    static std::optional<std::string> PublicKeyText(std::string_view privateKeyText);

    /// Builds the public key of a public- or private-key text.
    static Imported ImportPublicKeyText(std::string_view text);
    /// Builds the private key of a private-key text.
    static Imported ImportPrivateKeyText(std::string_view text);
};
