#include "app/core/codec_key.h"

#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <pugixml.hpp>
#include <system_error>
#include <thread>
#include <vector>

#include "app/core/encryption_tips.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kModulusBytes = CodecKey::KeyBits / 8;
constexpr std::size_t kFactorBytes = kModulusBytes / 2;
// A key file is about 1.7 kB; anything far larger is not one.
constexpr std::size_t kMaxFileBytes = 64 * 1024;
constexpr std::string_view kClosingTag = "</RSAKeyValue>";

struct BnDeleter {
    void operator()(BIGNUM* bn) const { BN_clear_free(bn); }
};
using BnPtr = std::unique_ptr<BIGNUM, BnDeleter>;

struct CtxDeleter {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct BldDeleter {
    void operator()(OSSL_PARAM_BLD* bld) const { OSSL_PARAM_BLD_free(bld); }
};
struct ParamDeleter {
    void operator()(OSSL_PARAM* params) const { OSSL_PARAM_free(params); }
};

// The integers of a key text, most significant byte first.
struct KeyValues {
    Bytes modulus, exponent, p, q, dp, dq, inverseQ, d;
};

std::string ErrnoText(int error) {
    return std::generic_category().message(error);
}

bool ReadInteger(const pugi::xml_node& root, const char* name, std::size_t maxBytes, Bytes& out,
                 std::string& error) {
    const pugi::xml_node node = root.child(name);
    if (!node) {
        error = std::string("no ") + name + " element";
        return false;
    }
    auto decoded = EncryptionTips::FromBase64(node.child_value());
    if (!decoded) {
        error = std::string(name) + " is not Base64";
        return false;
    }
    if (decoded->empty() || decoded->size() > maxBytes) {
        error = std::string(name) + " has " + std::to_string(decoded->size()) + " bytes (1 to " +
                std::to_string(maxBytes) + " expected)";
        return false;
    }
    out = std::move(*decoded);
    return true;
}

BnPtr ToBn(const Bytes& bytes) {
    return BnPtr(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
}

// A cheap consistency test of a private key's integers; a full key check costs tens of
// milliseconds.
bool FactorsMatch(const KeyValues& values, std::string& error) {
    const BnPtr n = ToBn(values.modulus), p = ToBn(values.p), q = ToBn(values.q);
    const BnPtr product(BN_new());
    std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> bnCtx(BN_CTX_new(), BN_CTX_free);
    if (!n || !p || !q || !product || !bnCtx ||
        !BN_mul(product.get(), p.get(), q.get(), bnCtx.get())) {
        error = "out of memory";
        return false;
    }
    if (BN_cmp(product.get(), n.get()) != 0) {
        error = "P times Q is not the Modulus";
        return false;
    }
    return true;
}

std::optional<KeyValues> ParseKeyText(std::string_view text, bool withPrivate, std::string& error) {
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
    if (!parsed) {
        error = std::string("malformed XML: ") + parsed.description();
        return std::nullopt;
    }
    const pugi::xml_node root = document.document_element();
    if (std::strcmp(root.name(), "RSAKeyValue") != 0) {
        error = "root element is not RSAKeyValue";
        return std::nullopt;
    }
    KeyValues values;
    if (!ReadInteger(root, "Modulus", kModulusBytes, values.modulus, error) ||
        !ReadInteger(root, "Exponent", 8, values.exponent, error)) {
        return std::nullopt;
    }
    if (values.modulus.size() != kModulusBytes || values.modulus.front() == 0) {
        error = "Modulus is not a " + std::to_string(CodecKey::KeyBits) + "-bit integer";
        return std::nullopt;
    }
    if (!withPrivate) return values;
    if (!ReadInteger(root, "P", kFactorBytes, values.p, error) ||
        !ReadInteger(root, "Q", kFactorBytes, values.q, error) ||
        !ReadInteger(root, "DP", kFactorBytes, values.dp, error) ||
        !ReadInteger(root, "DQ", kFactorBytes, values.dq, error) ||
        !ReadInteger(root, "InverseQ", kFactorBytes, values.inverseQ, error) ||
        !ReadInteger(root, "D", kModulusBytes, values.d, error)) {
        return std::nullopt;
    }
    if (!FactorsMatch(values, error)) return std::nullopt;
    return values;
}

CodecKey::Imported BuildKey(const KeyValues& values, bool withPrivate) {
    CodecKey::Imported result;
    const BnPtr n = ToBn(values.modulus), e = ToBn(values.exponent);
    BnPtr d, p, q, dp, dq, qinv;
    if (withPrivate) {
        d = ToBn(values.d), p = ToBn(values.p), q = ToBn(values.q);
        dp = ToBn(values.dp), dq = ToBn(values.dq), qinv = ToBn(values.inverseQ);
    }
    std::unique_ptr<OSSL_PARAM_BLD, BldDeleter> bld(OSSL_PARAM_BLD_new());
    bool pushed = bld && n && e &&
                  OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) &&
                  OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, e.get());
    if (pushed && withPrivate) {
        pushed = d && p && q && dp && dq && qinv &&
                 OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_D, d.get()) &&
                 OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_FACTOR1, p.get()) &&
                 OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_FACTOR2, q.get()) &&
                 OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_EXPONENT1, dp.get()) &&
                 OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_EXPONENT2, dq.get()) &&
                 OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_COEFFICIENT1, qinv.get());
    }
    std::unique_ptr<OSSL_PARAM, ParamDeleter> params(pushed ? OSSL_PARAM_BLD_to_param(bld.get())
                                                            : nullptr);
    std::unique_ptr<EVP_PKEY_CTX, CtxDeleter> ctx(
        EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0 ||
        EVP_PKEY_fromdata(ctx.get(), &key, withPrivate ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY,
                          params.get()) <= 0) {
        ERR_clear_error();
        result.error = "OpenSSL does not accept the key's integers";
        return result;
    }
    result.key.reset(key);
    return result;
}

std::string Element(const char* name, const Bytes& bytes) {
    return std::string("<") + name + ">" + EncryptionTips::ToBase64(bytes) + "</" + name + ">";
}

// Big-endian bytes of a key parameter: at `width` bytes, left-padded with zeros, or at
// its minimal length when `width` is 0.
std::optional<Bytes> KeyParam(const EVP_PKEY* key, const char* name, int width) {
    BIGNUM* raw = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &raw) <= 0) return std::nullopt;
    const BnPtr bn(raw);
    const int size = width > 0 ? width : BN_num_bytes(bn.get());
    Bytes bytes(static_cast<std::size_t>(size));
    if (BN_bn2binpad(bn.get(), bytes.data(), size) != size) return std::nullopt;
    return bytes;
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

enum class ReadStatus { Ok, Missing, Failed };

ReadStatus ReadFile(const std::filesystem::path& file, std::string& text, std::string& error) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return ReadStatus::Missing;
        error = "cannot read: " + ErrnoText(errno);
        return ReadStatus::Failed;
    }
    text.clear();
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            error = "cannot read: " + ErrnoText(errno);
            ::close(fd);
            return ReadStatus::Failed;
        }
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        if (text.size() > kMaxFileBytes) {
            error = "larger than a key file can be";
            ::close(fd);
            return ReadStatus::Failed;
        }
    }
    ::close(fd);
    return ReadStatus::Ok;
}

// Creates `file` holding `text`. Returns false with errno EEXIST when another process
// created it first.
bool CreateFile(const std::filesystem::path& file, std::string_view text, std::string& error) {
    const std::filesystem::path parent = file.parent_path();
    if (!parent.empty() && !engine::Application::CreatePrivateDirectory(parent, &error)) {
        error = "cannot create the directory " + error;
        errno = ENOENT;
        return false;
    }
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int openError = errno;
        error = "cannot create: " + ErrnoText(openError);
        errno = openError;
        return false;
    }
    // The umask may have narrowed the mode further, never widened it; fchmod makes it exact.
    const bool ok = ::fchmod(fd, 0600) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
    const int writeError = errno;
    ::close(fd);
    if (!ok) {
        error = "cannot write: " + ErrnoText(writeError);
        errno = writeError;
        return false;
    }
    // Make the new directory entry durable too; a failure here only costs durability.
    if (!parent.empty()) {
        const int dirFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
    }
    return true;
}

CodecKey::KeyPtr Load(const std::filesystem::path& file, bool withPrivate, const char* caller) {
    std::string error;
    if (file.empty()) {
        engine::LogError(std::string(caller) + ": no key file set");
        return nullptr;
    }
    const auto text = CodecKey::ReadOrCreateFile(file, &error);
    if (!text) {
        engine::LogError(std::string(caller) + ": " + file.string() + ": " + error);
        return nullptr;
    }
    CodecKey::Imported imported;
    if (withPrivate) {
        imported = CodecKey::ImportPrivateKeyText(*text);
    } else {
        const auto publicText = CodecKey::PublicKeyText(*text);
        // PublicKeyText fails only on a text that does not parse: get the reason from there.
        imported = publicText ? CodecKey::ImportPublicKeyText(*publicText)
                              : CodecKey::ImportPrivateKeyText(*text);
    }
    if (!imported.key) {
        engine::LogError(std::string(caller) + ": " + file.string() + ": " + imported.error);
        return nullptr;
    }
    return std::move(imported.key);
}

}  // namespace

void CodecKey::KeyDeleter::operator()(EVP_PKEY* key) const {
    EVP_PKEY_free(key);
}

CodecKey::KeyPtr CodecKey::LoadPublicKey(const std::filesystem::path& file) {
    return Load(file, false, "CodecKey::LoadPublicKey()");
}

CodecKey::KeyPtr CodecKey::LoadPrivateKey(const std::filesystem::path& file) {
    return Load(file, true, "CodecKey::LoadPrivateKey()");
}

std::optional<std::string> CodecKey::ReadOrCreateFile(const std::filesystem::path& file,
                                                      std::string* error) {
    std::string reason, text;
    switch (ReadFile(file, text, reason)) {
        case ReadStatus::Ok:
            return text;
        case ReadStatus::Failed:
            if (error) *error = reason;
            return std::nullopt;
        case ReadStatus::Missing:
            break;
    }
    const auto generated = GeneratePrivateKeyText();
    if (!generated) {
        if (error) *error = "key generation failed";
        return std::nullopt;
    }
    bool lostRace = false;
    if (!CreateFile(file, *generated, reason)) {
        if (errno != EEXIST) {
            if (error) *error = reason;
            return std::nullopt;
        }
        lostRace = true;
    }
    // Read back as on every other call. The winner of a creation race may still be writing:
    // give it a moment to finish its one short write.
    for (int attempt = 0;; ++attempt) {
        if (ReadFile(file, text, reason) != ReadStatus::Ok) {
            if (error) *error = reason.empty() ? "vanished after creation" : reason;
            return std::nullopt;
        }
        const bool complete = text.find(kClosingTag) != std::string::npos;
        if (complete || !lostRace || attempt >= 50) return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::optional<std::string> CodecKey::GeneratePrivateKeyText() {
    KeyPtr key(EVP_RSA_gen(static_cast<unsigned int>(KeyBits)));
    if (!key) {
        ERR_clear_error();
        return std::nullopt;
    }
    const int modulus = static_cast<int>(kModulusBytes), factor = static_cast<int>(kFactorBytes);
    const auto n = KeyParam(key.get(), OSSL_PKEY_PARAM_RSA_N, modulus);
    const auto e = KeyParam(key.get(), OSSL_PKEY_PARAM_RSA_E, 0);
    const auto p = KeyParam(key.get(), OSSL_PKEY_PARAM_RSA_FACTOR1, factor);
    const auto q = KeyParam(key.get(), OSSL_PKEY_PARAM_RSA_FACTOR2, factor);
    const auto dp = KeyParam(key.get(), OSSL_PKEY_PARAM_RSA_EXPONENT1, factor);
    const auto dq = KeyParam(key.get(), OSSL_PKEY_PARAM_RSA_EXPONENT2, factor);
    const auto qinv = KeyParam(key.get(), OSSL_PKEY_PARAM_RSA_COEFFICIENT1, factor);
    const auto d = KeyParam(key.get(), OSSL_PKEY_PARAM_RSA_D, modulus);
    if (!n || !e || !p || !q || !dp || !dq || !qinv || !d) {
        ERR_clear_error();
        return std::nullopt;
    }
    return "<RSAKeyValue>" + Element("Modulus", *n) + Element("Exponent", *e) + Element("P", *p) +
           Element("Q", *q) + Element("DP", *dp) + Element("DQ", *dq) + Element("InverseQ", *qinv) +
           Element("D", *d) + "</RSAKeyValue>";
}

std::optional<std::string> CodecKey::PublicKeyText(std::string_view privateKeyText) {
    std::string error;
    const auto values = ParseKeyText(privateKeyText, true, error);
    if (!values) return std::nullopt;
    return "<RSAKeyValue>" + Element("Modulus", values->modulus) +
           Element("Exponent", values->exponent) + "</RSAKeyValue>";
}

CodecKey::Imported CodecKey::ImportPublicKeyText(std::string_view text) {
    Imported result;
    const auto values = ParseKeyText(text, false, result.error);
    if (!values) return result;
    return BuildKey(*values, false);
}

CodecKey::Imported CodecKey::ImportPrivateKeyText(std::string_view text) {
    Imported result;
    const auto values = ParseKeyText(text, true, result.error);
    if (!values) return result;
    return BuildKey(*values, true);
}
