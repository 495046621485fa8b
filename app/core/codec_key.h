// The text codec's RSA key pair. It is a setting, not code: a key file in the XML
// key-value form (codec-key.xml), generated on first use or, when the program prepares it,
// on a worker thread at start. Every use reads the file; a text
// is checked in full once and its keys are kept while the file holds that text. A text that
// passed is recorded beside the file ("<file>.checked", a digest of its bytes), so that later
// runs build its keys without the full check while the file holds those bytes. A file that
// can never hold a key (damaged, tampered with, not a regular file) is kept aside and
// replaced by a new pair, so that settings can be saved again.
#pragma once

#include <openssl/types.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#ifndef OSTRELLE_CODEC_KEY_BITS
#define OSTRELLE_CODEC_KEY_BITS 2048
#endif

class CodecKey {
public:
    /// Key size in bits of a generated pair, and the only size a key file may hold. The fuzz
    /// build makes it 512 (OSTRELLE_CODEC_KEY_BITS), so that its RSA steps cost a fraction.
    static constexpr int KeyBits = OSTRELLE_CODEC_KEY_BITS;

    /// Makes the pair in a key file ready on a worker thread: generated and written when the
    /// file is missing, checked in full when it is not (unless recorded as checked), so that
    /// neither the start nor the first save waits for either. Meanwhile LoadPrivateKey of the same
    /// file takes the private key of an existing file at once (built with the cheap checks only:
    /// reading stored settings needs no more); every other use waits until the worker is done and
    /// then takes its pair. Destroying it stops a generation in progress (nothing is written)
    /// and waits for the worker.
    class Preparation {
    public:
        /// `whileHoldingTheFile` (tests) runs on the worker once it has the key file to
        /// itself, before its work.
        explicit Preparation(std::filesystem::path file,
                             std::function<void()> whileHoldingTheFile = {});
        ~Preparation();
        Preparation(const Preparation&) = delete;
        Preparation& operator=(const Preparation&) = delete;

        /// Whether the worker has finished (with a pair or without one).
        bool done() const { return done_.load(); }
        /// Waits for the worker; true when it left a checked pair.
        bool Wait();

    private:
        std::atomic<bool> cancel_{false}, done_{false}, ready_{false};
        std::thread worker_;
    };

    struct KeyDeleter {
        void operator()(EVP_PKEY* key) const;
    };
    /// An OpenSSL key that frees itself.
    using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;

    struct CipherContextDeleter {
        void operator()(EVP_PKEY_CTX* ctx) const;
    };
    using CipherContextPtr = std::unique_ptr<EVP_PKEY_CTX, CipherContextDeleter>;
    /// A PKCS#1 v1.5 encryption or decryption context for `key` that reports a bad block as
    /// an error (newer OpenSSL would otherwise answer it with random bytes); null on failure.
    static CipherContextPtr CipherContext(EVP_PKEY* key, bool encrypt);

    /// A built key, or the reason there is none.
    struct Imported {
        KeyPtr key;
        std::string error;
    };

    /// The public key of the pair in `file`. A missing file is generated first. A file that
    /// is no sound key pair (checked in full: OpenSSL's key check and a block through both
    /// halves) is moved to "<file>.corrupt-N", with one log line, and a new pair is made.
    /// Null, with one log line naming the file, when no key can be had.
    static KeyPtr LoadPublicKey(const std::filesystem::path& file);
    /// The private key of the pair in `file`; as LoadPublicKey otherwise, but while a
    /// Preparation of the file runs, see there.
    static KeyPtr LoadPrivateKey(const std::filesystem::path& file);

    /// The text of `file` (a regular file only: a FIFO never blocks the call); when the
    /// file is absent, a fresh pair is written there first (mode 0600, whole or not at all).
    /// If another process creates it at the same time, its pair is read. None, with the
    /// reason, when it cannot be read or written. The text is not checked.
    static std::optional<std::string> ReadOrCreateFile(const std::filesystem::path& file,
                                                       std::string* error = nullptr);

    /// Makes an existing key file that others may read private (0600), with one log line;
    /// reads no key and makes none.
    static void TightenFileMode(const std::filesystem::path& file);

    /// A fresh 2048-bit pair (exponent 65537) as private-key text: Modulus, Exponent, P, Q,
    /// DP, DQ, InverseQ, D, integers at fixed widths (1679 characters, no whitespace).
    /// Stops early, giving none, once `cancel` is set.
    static std::optional<std::string> GeneratePrivateKeyText(
        const std::atomic<bool>* cancel = nullptr);
    /// The public-key text (Modulus and Exponent, 415 characters for 2048 bits and 65537)
    /// of a private-key text, or none when that text does not parse.
    static std::optional<std::string> PublicKeyText(std::string_view privateKeyText);

    /// Builds the public key of a public- or private-key text.
    static Imported ImportPublicKeyText(std::string_view text);
    /// Builds the private key of a private-key text.
    static Imported ImportPrivateKeyText(std::string_view text);
    /// Builds the private key of a private-key text after the whole check that key files
    /// get: OpenSSL's key check (tens of milliseconds) and a block through both halves.
    static Imported ImportCheckedPrivateKeyText(std::string_view text);

    /// Forgets every checked pair, so that the next use reads its file and check record
    /// again, as a new start of the program does (a run's start and end). Waits for a load in
    /// progress.
    static void ForgetCheckedPairs();
};
